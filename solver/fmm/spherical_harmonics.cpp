/*
 * Evaluates the spherical harmonics in the expansion layout from a per-thread table of square-root
 * factors. compute_harmonics_of_direction steps along the sectoral diagonal in m, climbs each
 * column in n with a three-term recurrence, and fills negative m by conjugate symmetry;
 * compute_spherical_harmonics adds the |v|^n scaling on top.
 */
#include "solver/fmm/spherical_harmonics.h"

#include <algorithm>
#include <cmath>

#include "solver/fmm/expansion_layout.h"

namespace orvanta {

const HarmonicFactors& harmonic_factors(std::int64_t p) {
  // Each thread keeps its own table, so no locking is needed; a call for a larger p reassigns the
  // vectors, which can move data read through references taken earlier.
  thread_local HarmonicFactors factors;
  if (factors.order >= p) return factors;
  factors.order = p;
  // Entries with n <= p number (p+1)(p+2)/2; e.g. p = 2 gives 6.
  const auto triangle = HarmonicFactors::at(p + 1, 0);
  factors.sectoral.assign(static_cast<std::size_t>(p + 1), 0.0);
  factors.first.assign(static_cast<std::size_t>(p + 1), 0.0);
  for (auto* values : {&factors.along_z, &factors.raising, &factors.lowering}) {
    values->assign(triangle, 0.0);
  }
  const auto root = [](std::int64_t x) { return std::sqrt(static_cast<double>(x)); };
  for (std::int64_t m = 0; m <= p; ++m) {
    if (m > 0) factors.sectoral[m] = std::sqrt(static_cast<double>(2 * m - 1) / static_cast<double>(2 * m));
    factors.first[m] = root(2 * m + 1);
  }
  for (std::int64_t n = 0; n <= p; ++n) {
    for (std::int64_t m = 0; m <= n; ++m) {
      const std::size_t i = HarmonicFactors::at(n, m);
      // Zero at m = n, but it only divides in the recurrence for n >= m + 2, so it is never used
      // as a divisor.
      factors.along_z[i] = root((n - m) * (n + m));
      factors.raising[i] = root((n + m) * (n + m - 1));
      factors.lowering[i] = root((n - m) * (n - m - 1));
    }
  }
  return factors;
}

void compute_harmonics_of_direction(std::int64_t p, const Point3& v, std::span<Complex> Y) {
  Y[0] = 1.0;
  if (p == 0) return;
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector has no direction; only Y_0^0 = 1 is set.
  if (length == 0.0) {
    std::fill(Y.begin() + 1, Y.begin() + expansion_size(p), Complex{});
    return;
  }
  const HarmonicFactors& factors = harmonic_factors(p);
  const double inverse = 1.0 / length;
  const double cos_theta = v[2] * inverse;
  const Complex sin_theta_phase(v[0] * inverse, v[1] * inverse);  // sin(theta) e^(i phi)

  Complex sectoral = 1.0;  // Y_m^m
  for (std::int64_t m = 0; m <= p; ++m) {
    if (m > 0) sectoral *= factors.sectoral[m] * sin_theta_phase;
    Y[expansion_index(m, m)] = sectoral;
    if (m == p) break;
    // Y_(m+1)^m needs only the sectoral value, since Y_(m-1)^m is zero.
    Y[expansion_index(m + 1, m)] = factors.first[m] * cos_theta * sectoral;
    for (std::int64_t n = m + 2; n <= p; ++n) {
      Y[expansion_index(n, m)] = (static_cast<double>(2 * n - 1) * cos_theta * Y[expansion_index(n - 1, m)] -
                                  factors.along_z[HarmonicFactors::at(n - 1, m)] * Y[expansion_index(n - 2, m)]) /
                                 factors.along_z[HarmonicFactors::at(n, m)];
    }
  }
  for (std::int64_t n = 1; n <= p; ++n) {
    for (std::int64_t m = 1; m <= n; ++m) Y[expansion_index(n, -m)] = parity(m) * std::conj(Y[expansion_index(n, m)]);
  }
}

void compute_spherical_harmonics(std::int64_t p, std::span<Complex> Y, const Point3& v) {
  compute_harmonics_of_direction(p, v, Y);
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Unit vectors need no scaling, and a zero vector already has zeros beyond Y_0^0.
  if (length == 1.0 || length == 0.0) return;
  double power = 1.0;
  for (std::int64_t n = 1; n <= p; ++n) {
    power *= length;
    for (std::int64_t m = -n; m <= n; ++m) Y[expansion_index(n, m)] *= power;
  }
}

}  // namespace orvanta
