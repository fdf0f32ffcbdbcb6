#include "solver/fmm/regular_wave_functions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/scratch_buffer.h"
#include "solver/fmm/spherical_bessel.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {
namespace {

double length_of(const Point3& r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); }

}  // namespace

void compute_regular_wave_functions(std::int64_t p, const Point3& r, std::span<Complex> R, Complex k, Complex c) {
  const double rho = length_of(r);
  if (rho == 0.0) {
    R[0] = c;
    std::fill(R.begin() + 1, R.begin() + expansion_size(p), Complex{});
    return;
  }
  thread_local std::vector<Complex> bessel_buffer;
  const auto bessel = scratch(bessel_buffer, p + 1);
  compute_spherical_bessel(p, k * rho, bessel);
  compute_harmonics_of_direction(p, r, R);
  for (std::int64_t n = 0; n <= p; ++n) {
    const Complex radial = bessel[n] * c;
    for (std::int64_t m = -n; m <= n; ++m) {
      Complex& value = R[expansion_index(n, m)];
      value = radial * std::conj(value);
    }
  }
}

void compute_regular_wave_function_derivatives(std::int64_t p, const Point3& r, std::span<Complex> dR, Complex k,
                                               Complex c, const Point3& normal) {
  std::fill(dR.begin(), dR.begin() + expansion_size(p), Complex{});
  const Complex normal_xy(normal[0], normal[1]);
  const double rho = length_of(r);
  if (rho == 0.0) {
    // R_1m is (k/3) conj of a linear function near the centre; every other order is flat there.
    if (p >= 1) {
      const Complex scale = c * k / 3.0;
      const double half_root2 = std::sqrt(0.5);
      dR[expansion_index(1, 0)] = scale * normal[2];
      dR[expansion_index(1, 1)] = scale * half_root2 * std::conj(normal_xy);
      dR[expansion_index(1, -1)] = -scale * half_root2 * normal_xy;
    }
    return;
  }

  thread_local std::vector<Complex> bessel_buffer;
  thread_local std::vector<Complex> derivative_buffer;
  thread_local std::vector<Complex> harmonics_buffer;
  const auto bessel = scratch(bessel_buffer, p + 1);
  const auto bessel_derivative = scratch(derivative_buffer, p + 1);
  const auto Y = scratch(harmonics_buffer, expansion_size(p));
  compute_spherical_bessel_with_derivatives(p, k * rho, bessel, bessel_derivative);
  compute_harmonics_of_direction(p, r, Y);

  const double inverse_rho = 1.0 / rho;
  const double s = (normal[0] * r[0] + normal[1] * r[1] + normal[2] * r[2]) * inverse_rho;
  const Complex raise = 0.5 * Complex(normal[0], normal[1]);   // (N_x + i N_y) / 2
  const Complex lower = 0.5 * Complex(-normal[0], normal[1]);  // (-N_x + i N_y) / 2

  // d/dN of j_n(k|r|) conj(Y_n^m(r^)) = k s j_n' conj(Y_n^m) + (j_n / rho) conj(Gamma_n^m), where
  // Gamma_n^m = (N . grad Yhat_n^m)(r^) - n s Y_n^m(r^) and Yhat_n^m(r) = |r|^n Y_n^m(r^) is the
  // solid harmonic, whose gradient is a combination of the solid harmonics of order n-1.
  for (std::int64_t n = 0; n <= p; ++n) {
    const Complex radial_part = c * k * s * bessel_derivative[n];
    const Complex angular_part = c * bessel[n] * inverse_rho;
    for (std::int64_t m = 0; m <= n; ++m) {
      Complex gradient = 0.0;
      if (m <= n - 1) gradient += normal[2] * std::sqrt(static_cast<double>((n - m) * (n + m))) * Y[expansion_index(n - 1, m)];
      if (n >= 1 && m - 1 >= -(n - 1))
        gradient += raise * std::sqrt(static_cast<double>((n + m) * (n + m - 1))) * Y[expansion_index(n - 1, m - 1)];
      if (m + 1 <= n - 1)
        gradient += lower * std::sqrt(static_cast<double>((n - m) * (n - m - 1))) * Y[expansion_index(n - 1, m + 1)];
      const Complex harmonic = Y[expansion_index(n, m)];
      const Complex gamma = gradient - static_cast<double>(n) * s * harmonic;
      dR[expansion_index(n, m)] = radial_part * std::conj(harmonic) + angular_part * std::conj(gamma);
      if (m > 0) {
        // Y_n^(-m) = (-1)^m conj(Y_n^m), and the same for Gamma.
        dR[expansion_index(n, -m)] = parity(m) * (radial_part * harmonic + angular_part * gamma);
      }
    }
  }
}

void fmm_set_coaxial_seeds(std::int64_t p, const Point3& t, std::span<Complex> A, std::span<Complex> B, Complex k) {
  thread_local std::vector<Complex> bessel_buffer;
  const auto bessel = scratch(bessel_buffer, p + 1);
  compute_spherical_bessel(p, k * length_of(t), bessel);
  std::fill(A.begin(), A.begin() + expansion_size(p), Complex{});
  std::fill(B.begin(), B.begin() + expansion_size(p), Complex{});
  for (std::int64_t n = 0; n <= p; ++n) {
    A[expansion_index(n, 0)] = std::sqrt(static_cast<double>(2 * n + 1)) * bessel[n];
    B[expansion_index(n, 0)] = parity(n) * A[expansion_index(n, 0)];
  }
}

}  // namespace orvanta
