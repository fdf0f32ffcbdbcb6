#pragma once
// Spherical harmonics without any normalising constant beyond the factorial one:
// Y_n^m = sqrt((n-m)!/(n+m)!) P_n^m(cos theta) e^(i m phi) for m >= 0 (P_n^m without the
// Condon-Shortley factor) and Y_n^(-m) = (-1)^m conj(Y_n^m), so that
// P_n(a . b) = sum over m of Y_n^m(a) conj(Y_n^m(b)) for unit vectors a and b.
// Outputs use the expansion layout (expansion_layout.h), (p+1)^2 values.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta {

// The square-root factors of the harmonic recurrences and of the harmonics' gradients,
// for 0 <= m <= n <= order, entry (n, m) at n(n+1)/2 + m. The per-point kernels read them
// instead of taking square roots at every point.
struct HarmonicFactors {
  std::int64_t order = -1;
  std::vector<double> sectoral;  // sqrt((2m-1)/(2m)) at m (m >= 1): Y_m^m from Y_(m-1)^(m-1)
  std::vector<double> first;     // sqrt(2m+1) at m: Y_(m+1)^m from Y_m^m
  // sqrt((n-m)(n+m)), which also divides the recurrence of Y_n^m in n, sqrt((n+m)(n+m-1))
  // and sqrt((n-m)(n-m-1)): the weights of the solid harmonics of order n-1 in the gradient.
  std::vector<double> along_z, raising, lowering;

  static std::size_t at(std::int64_t n, std::int64_t m) { return static_cast<std::size_t>(n * (n + 1) / 2 + m); }
};

// The factors for orders up to at least p, kept per thread and widened when a larger order
// is asked for (entries never depend on the order they were built for).
const HarmonicFactors& harmonic_factors(std::int64_t p);

// Y_n^m(v) for n = 0..p, scaled by |v|^n (the callers pass unit vectors).
void compute_spherical_harmonics(std::int64_t p, std::span<Complex> Y, const Point3& v);

// Y_n^m of the direction v / |v|, whatever the length of v; v = 0 gives Y_0^0 = 1 and
// zeros. Computed by the normalised Legendre recurrences, which neither overflow nor
// underflow at high orders.
void compute_harmonics_of_direction(std::int64_t p, const Point3& v, std::span<Complex> Y);

}  // namespace orvanta
