#include "solver/fmm/spherical_harmonics.h"

#include <algorithm>
#include <cmath>

#include "solver/fmm/expansion_layout.h"

namespace orvanta {

void compute_harmonics_of_direction(std::int64_t p, const Point3& v, std::span<Complex> Y) {
  Y[0] = 1.0;
  if (p == 0) return;
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) {
    std::fill(Y.begin() + 1, Y.begin() + expansion_size(p), Complex{});
    return;
  }
  const double inverse = 1.0 / length;
  const double cos_theta = v[2] * inverse;
  const Complex sin_theta_phase(v[0] * inverse, v[1] * inverse);  // sin(theta) e^(i phi)

  Complex sectoral = 1.0;  // Y_m^m
  for (std::int64_t m = 0; m <= p; ++m) {
    if (m > 0) sectoral *= std::sqrt(static_cast<double>(2 * m - 1) / static_cast<double>(2 * m)) * sin_theta_phase;
    Y[expansion_index(m, m)] = sectoral;
    if (m == p) break;
    Y[expansion_index(m + 1, m)] = std::sqrt(static_cast<double>(2 * m + 1)) * cos_theta * sectoral;
    double root_before = std::sqrt(static_cast<double>(2 * m + 1));  // sqrt((n-1-m)(n-1+m)) at n = m+2
    for (std::int64_t n = m + 2; n <= p; ++n) {
      const double root = std::sqrt(static_cast<double>((n - m) * (n + m)));
      Y[expansion_index(n, m)] = (static_cast<double>(2 * n - 1) * cos_theta * Y[expansion_index(n - 1, m)] -
                                  root_before * Y[expansion_index(n - 2, m)]) /
                                 root;
      root_before = root;
    }
  }
  for (std::int64_t n = 1; n <= p; ++n) {
    for (std::int64_t m = 1; m <= n; ++m) Y[expansion_index(n, -m)] = parity(m) * std::conj(Y[expansion_index(n, m)]);
  }
}

void compute_spherical_harmonics(std::int64_t p, std::span<Complex> Y, const Point3& v) {
  compute_harmonics_of_direction(p, v, Y);
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 1.0 || length == 0.0) return;
  double power = 1.0;
  for (std::int64_t n = 1; n <= p; ++n) {
    power *= length;
    for (std::int64_t m = -n; m <= n; ++m) Y[expansion_index(n, m)] *= power;
  }
}

}  // namespace orvanta
