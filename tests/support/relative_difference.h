#pragma once
// How far one solution lies from a reference, for the tests and the benchmarks that compare
// two solvers (or a solver and a direct solve) on one model.
#include <cmath>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta::test {

// ||a - b|| / ||b|| in the Euclidean norm.
inline double relative_difference(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double d = 0.0, s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d += std::norm(a[i] - b[i]);
    s += std::norm(b[i]);
  }
  return std::sqrt(d / s);
}

}  // namespace orvanta::test
