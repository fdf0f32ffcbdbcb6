#pragma once
// What every regular wave function R_nm(r) = j_n(k|r|) conj(Y_n^m(r^)) and its derivative
// along a unit normal are built from at one point r /= 0: the Bessel values (and their
// derivatives), the harmonics of the direction and the angular gradients. The wave-function
// routines, the moments and the evaluation of local expansions share it, so a point that
// needs both the values and the derivatives computes these parts once.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {

struct RegularWaveTerms {
  std::int64_t order = 0;
  double inverse_rho = 0.0;  // 1 / |r|
  double s = 0.0;            // normal . r / |r| (0 without derivatives)
  Point3 normal{};
  std::span<const Complex> j;   // j_n(k|r|), n = 0..p
  std::span<const Complex> dj;  // j_n'(k|r|), only with derivatives
  std::span<const Complex> Y;   // Y_n^m(r^), the expansion layout
  const HarmonicFactors* factors = nullptr;

  // Gamma_n^m = (N . grad Yhat_n^m)(r^) - n s Y_n^m(r^) for m >= 0, with Yhat_n^m(r) = |r|^n Y_n^m(r^)
  // the solid harmonic, whose gradient combines the solid harmonics of order n-1; then
  // d/dN of j_n(k|r|) conj(Y_n^m(r^)) = k s j_n' conj(Y_n^m) + (j_n / |r|) conj(Gamma_n^m), and
  // Gamma_n^(-m) = (-1)^m conj(Gamma_n^m).
  Complex gamma(std::int64_t n, std::int64_t m) const {
    const Complex raise = 0.5 * Complex(normal[0], normal[1]);   // (N_x + i N_y) / 2
    const Complex lower = 0.5 * Complex(-normal[0], normal[1]);  // (-N_x + i N_y) / 2
    const std::size_t i = HarmonicFactors::at(n, m);
    Complex gradient = 0.0;
    if (m <= n - 1) gradient += normal[2] * factors->along_z[i] * Y[expansion_index(n - 1, m)];
    if (n >= 1 && m - 1 >= -(n - 1)) gradient += raise * factors->raising[i] * Y[expansion_index(n - 1, m - 1)];
    if (m + 1 <= n - 1) gradient += lower * factors->lowering[i] * Y[expansion_index(n - 1, m + 1)];
    return gradient - static_cast<double>(n) * s * Y[expansion_index(n, m)];
  }
};

// The terms at r /= 0 for order p, with the derivative parts when `normal` is given. The
// spans point into per-thread storage that the next call on the same thread overwrites.
RegularWaveTerms compute_regular_wave_terms(std::int64_t p, const Point3& r, Complex k, const Point3* normal);

}  // namespace orvanta
