#pragma once
// The moments of every element about the centre of its leaf, for the columns of the
// system matrix, kept for the whole solve. The GMRES products apply the same columns to a
// new x each time, and forming the moments from the rule points (Bessel functions and
// harmonics of every point) is most of the far field's work; kept, each product only
// weighs them with x. Single precision holds them to about 1e-7 of their size, far below
// the accuracy of 1e-6 or coarser they are kept for (fmm_system.h). The moments of degree
// n fall like (k r)^n / (2n+1)!!, out of single precision's range at low frequencies, so
// each leaf keeps them divided by the largest of their degree.
#include <complex>
#include <cstdint>
#include <vector>

#include "solver/common/uninitialized_allocator.h"

namespace orvanta {

struct KeptElementMoments {
  // Leaf j's elements, in tree order, one block of (p+1)^2 values each (p the leaf level's
  // order), from values[leaf_offset[j]] on.
  std::vector<std::int64_t> leaf_offset;
  std::vector<std::complex<float>, UninitializedAllocator<std::complex<float>>> values;  // filled by the leaves in parallel
  // Leaf j's scale of degree n at degree_scale[j * (p_max + 1) + n], p_max the largest order.
  std::vector<double> degree_scale;
  std::int64_t p_max = 0;

  bool kept() const { return !leaf_offset.empty(); }
};

}  // namespace orvanta
