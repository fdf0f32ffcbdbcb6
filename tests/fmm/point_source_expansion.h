#pragma once
// The local expansion of a point source in closed form: the reference that evaluations
// and translations of local expansions are checked against.
#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_bessel.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {

// L_nm = h_n(k|y - c|) Y_n^m((y - c)^): the local expansion about c of h_0(k|x - y|).
inline std::vector<Complex> point_source_local(std::int64_t p, const Point3& y, const Point3& c, Complex k) {
  const Point3 d{y[0] - c[0], y[1] - c[1], y[2] - c[2]};
  std::vector<Complex> L(expansion_size(p)), h(p + 1);
  compute_harmonics_of_direction(p, d, L);
  compute_spherical_hankel(p, k * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), h);
  for (std::int64_t n = 0; n <= p; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) L[expansion_index(n, m)] *= h[n];
  }
  return L;
}

}  // namespace orvanta
