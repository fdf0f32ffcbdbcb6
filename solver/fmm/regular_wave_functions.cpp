/*
 * Fills expansion-layout arrays with regular wave functions and their normal derivatives, adds
 * single- and double-layer moments, and builds the coaxial-shift seeds. Every point away from the
 * centre goes through compute_regular_wave_terms, whose Bessel values, harmonics and Gamma
 * gradients are computed once and used for both parts. Only degrees m >= 0 are evaluated; negative
 * degrees follow from the conjugate symmetry. The centre r = 0 is handled separately, because the
 * terms divide by |r|.
 */
#include "solver/fmm/regular_wave_functions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_terms.h"
#include "solver/fmm/scratch_buffer.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

double length_of(const Point3& r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); }

// R_1m is (k/3) conj of a linear function near the centre; every other order is flat there.
void add_derivative_limit_at_centre(std::int64_t p, std::span<Complex> dR, Complex k, Complex c,
                                    const Point3& normal) {
  // With p = 0 there is no order-1 entry to write, and the array may hold only one value.
  if (p < 1) return;
  const Complex normal_xy(normal[0], normal[1]);
  // Adds rather than stores: one caller zeroes the array first, the other accumulates moments. For
  // normal (0,0,1), only dR_10 gains c k / 3.
  const Complex scale = c * k / 3.0;
  const double half_root2 = std::sqrt(0.5);
  dR[expansion_index(1, 0)] += scale * normal[2];
  dR[expansion_index(1, 1)] += scale * half_root2 * std::conj(normal_xy);
  dR[expansion_index(1, -1)] += -scale * half_root2 * normal_xy;
}

}  // namespace

void compute_regular_wave_functions(std::int64_t p, const Point3& r, std::span<Complex> R, Complex k, Complex c) {
  // This test is exact; any nonzero r, however small, takes the general path.
  if (length_of(r) == 0.0) {
    R[0] = c;
    // Only the first (p+1)^2 entries are written, so a longer span keeps its tail.
    std::fill(R.begin() + 1, R.begin() + expansion_size(p), Complex{});
    return;
  }
  // Without a normal, the terms skip the Bessel derivatives and s.
  const RegularWaveTerms terms = compute_regular_wave_terms(p, r, k, nullptr);
  for (std::int64_t n = 0; n <= p; ++n) {
    const Complex radial = terms.j[n] * c;
    for (std::int64_t m = -n; m <= n; ++m) {
      const std::int64_t i = expansion_index(n, m);
      R[i] = radial * std::conj(terms.Y[i]);
    }
  }
}

void compute_regular_wave_function_derivatives(std::int64_t p, const Point3& r, std::span<Complex> dR, Complex k,
                                               Complex c, const Point3& normal) {
  if (length_of(r) == 0.0) {
    std::fill(dR.begin(), dR.begin() + expansion_size(p), Complex{});
    add_derivative_limit_at_centre(p, dR, k, c, normal);
    return;
  }
  const RegularWaveTerms terms = compute_regular_wave_terms(p, r, k, &normal);
  for (std::int64_t n = 0; n <= p; ++n) {
    // d/dN j_n(k|r|) = k j_n'(k|r|) (N . r/|r|) = k s j_n'; the angular change comes through Gamma
    // scaled by j_n / |r|.
    const Complex radial_part = c * k * terms.s * terms.dj[n];
    const Complex angular_part = c * terms.j[n] * terms.inverse_rho;
    for (std::int64_t m = 0; m <= n; ++m) {
      const Complex harmonic = terms.Y[expansion_index(n, m)];
      const Complex gamma = terms.gamma(n, m);
      dR[expansion_index(n, m)] = radial_part * std::conj(harmonic) + angular_part * std::conj(gamma);
      // Y_n^(-m) = (-1)^m conj(Y_n^m), and the same for Gamma.
      if (m > 0) dR[expansion_index(n, -m)] = parity(m) * (radial_part * harmonic + angular_part * gamma);
    }
  }
}

void add_regular_wave_functions_and_derivatives(std::int64_t p, const Point3& r, std::span<Complex> M, Complex k,
                                                Complex value_factor, Complex derivative_factor,
                                                const Point3& normal) {
  // Exact zero tests: a factor of exactly 0 drops its part, and the normal is then never read.
  const bool with_values = value_factor != 0.0;
  const bool with_derivatives = derivative_factor != 0.0;
  if (length_of(r) == 0.0) {
    // At the centre only R_00 = 1 is nonzero, so the value part reduces to a single addition.
    if (with_values) M[0] += value_factor;
    if (with_derivatives) add_derivative_limit_at_centre(p, M, k, derivative_factor, normal);
    return;
  }
  // With both factors zero nothing is added, and the Bessel and harmonic work is skipped.
  if (!with_values && !with_derivatives) return;
  const RegularWaveTerms terms = compute_regular_wave_terms(p, r, k, with_derivatives ? &normal : nullptr);
  for (std::int64_t n = 0; n <= p; ++n) {
    // M_nm += (a j_n + b k s j_n') conj(Y_n^m) + b (j_n / |r|) conj(Gamma_n^m)
    Complex radial = with_values ? value_factor * terms.j[n] : Complex{};
    Complex angular = 0.0;
    if (with_derivatives) {
      radial += derivative_factor * k * terms.s * terms.dj[n];
      angular = derivative_factor * terms.j[n] * terms.inverse_rho;
    }
    for (std::int64_t m = 0; m <= n; ++m) {
      const Complex harmonic = terms.Y[expansion_index(n, m)];
      // Gamma is not evaluated without derivatives, since the terms then carry no normal; angular
      // is also 0.
      const Complex gamma = with_derivatives ? terms.gamma(n, m) : Complex{};
      M[expansion_index(n, m)] += radial * std::conj(harmonic) + angular * std::conj(gamma);
      if (m > 0) M[expansion_index(n, -m)] += parity(m) * (radial * harmonic + angular * gamma);
    }
  }
}

void fmm_set_coaxial_seeds(std::int64_t p, const Point3& t, std::span<Complex> A, std::span<Complex> B, Complex k) {
  thread_local std::vector<Complex> bessel_buffer;
  // The thread-local buffer keeps one seed call per thread free of allocation after the first call
  // at this order.
  const auto bessel = scratch(bessel_buffer, p + 1);
  compute_spherical_bessel(p, k * length_of(t), bessel);
  // Only the m = 0 entries are set below, so the rest must be zeroed first.
  std::fill(A.begin(), A.begin() + expansion_size(p), Complex{});
  std::fill(B.begin(), B.begin() + expansion_size(p), Complex{});
  for (std::int64_t n = 0; n <= p; ++n) {
    // For n = 1: A = sqrt(3) j_1(kd) and B = -sqrt(3) j_1(kd); the sign flips with odd n.
    A[expansion_index(n, 0)] = std::sqrt(static_cast<double>(2 * n + 1)) * bessel[n];
    B[expansion_index(n, 0)] = parity(n) * A[expansion_index(n, 0)];
  }
}

}  // namespace orvanta
