#include "solver/fmm/rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {

Complex RotationCoefficients::value(std::int64_t s, std::int64_t n, std::int64_t m) const {
  const auto phase_of = [this](std::int64_t k) { return k >= 0 ? phase[k] : std::conj(phase[-k]); };
  if (s >= 0) return phase_of(s) * phase_of(-m) * real_part(s, n, m);
  return phase_of(s) * phase_of(-m) * real_part(-s, n, -m);
}

void compute_rotation_coefficients(const Point3& u, std::int64_t q, const ExpansionTables& tables,
                                   RotationCoefficients& rotation) {
  rotation.order = q;
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double planar = std::hypot(u[0], u[1]);
  const double cos_theta = u[2] / length;
  const double sin_theta = planar / length;
  const Complex phase_step = planar > 0.0 ? Complex(u[0] / planar, u[1] / planar) : Complex(1.0, 0.0);
  rotation.phase.resize(static_cast<std::size_t>(q + 1));
  rotation.phase[0] = 1.0;
  for (std::int64_t m = 1; m <= q; ++m) rotation.phase[m] = rotation.phase[m - 1] * phase_step;

  // Normalised Legendre functions up to q+1: the harmonics of the direction at azimuth 0.
  thread_local std::vector<Complex> legendre_buffer;
  legendre_buffer.resize(static_cast<std::size_t>(expansion_size(q + 1)));
  compute_harmonics_of_direction(q + 1, Point3{sin_theta, 0.0, cos_theta}, legendre_buffer);
  const auto legendre = [](std::int64_t n, std::int64_t m) {
    return legendre_buffer[expansion_index(n, std::abs(m))].real();
  };

  rotation.h.resize(RotationCoefficients::row_start(0, q + 1));
  // g(s, m) = eps(s) eps(m) h(s, m) of one order on the wedge m >= |s|, eps(k) = (-1)^k for
  // k < 0 and 1 otherwise; entry (s, m) at (s + q) * (q + 2) + m, m = 0..q+1 (q+1 reads as 0).
  thread_local std::vector<double> wedge_buffer;
  const std::int64_t stride = q + 2;
  wedge_buffer.assign(static_cast<std::size_t>((2 * q + 1) * stride), 0.0);
  const auto g = [stride, q](std::int64_t s, std::int64_t m) -> double& {
    return wedge_buffer[(s + q) * stride + m];
  };

  for (std::int64_t n = 0; n <= q; ++n) {
    // Row 0: the normalised Legendre functions.
    for (std::int64_t m = 0; m <= n; ++m) g(0, m) = legendre(n, m);
    g(0, n + 1) = 0.0;
    if (n >= 1) {
      // Row 1: one step of the recurrence in s from order n+1.
      const double divisor = tables.b(0, n + 1);
      for (std::int64_t m = 1; m <= n; ++m) {
        const double shifted = 0.5 * (tables.b(-m - 1, n + 1) * (1.0 - cos_theta) * legendre(n + 1, m + 1) -
                                      tables.b(m - 1, n + 1) * (1.0 + cos_theta) * legendre(n + 1, m - 1));
        g(1, m) = (shifted - tables.a(m, n) * sin_theta * legendre(n + 1, m)) / divisor;
      }
      g(1, n + 1) = 0.0;
    }
    // Within order n, c_(s-1) g(s-1, m) - c_s g(s+1, m) = c_(m-1) g(s, m-1) - c_m g(s, m+1) with
    // c_j = sqrt((n-j)(n+j+1)), because h anticommutes with the angular momentum about y.
    // On the wedge every factor c_m / c_s that it applies is at most 1, so rounding never grows.
    thread_local std::vector<double> factor_buffer;
    factor_buffer.resize(static_cast<std::size_t>(2 * n + 3));
    const double* c = factor_buffer.data() + n + 1;  // c[j] for j = -n-1..n+1
    for (std::int64_t j = -n - 1; j <= n + 1; ++j) {
      factor_buffer[j + n + 1] = std::sqrt(static_cast<double>(std::max<std::int64_t>(0, (n - j) * (n + j + 1))));
    }
    for (std::int64_t s = 1; s < n; ++s) {
      const double inverse = 1.0 / c[s];
      const double* before = &g(s - 1, 0);
      const double* current = &g(s, 0);
      double* next = &g(s + 1, 0);
      for (std::int64_t m = s + 1; m <= n; ++m) {
        next[m] = (c[s - 1] * before[m] + c[m] * current[m + 1] - c[m - 1] * current[m - 1]) * inverse;
      }
      next[n + 1] = 0.0;
    }
    for (std::int64_t s = 0; s > -n; --s) {
      const double inverse = 1.0 / c[s - 1];
      const double* after = &g(s + 1, 0);
      const double* current = &g(s, 0);
      double* next = &g(s - 1, 0);
      for (std::int64_t m = 1 - s; m <= n; ++m) {
        next[m] = (c[s] * after[m] - c[m] * current[m + 1] + c[m - 1] * current[m - 1]) * inverse;
      }
      next[n + 1] = 0.0;
    }
    // Every other entry by the symmetries h(s, m) = h(m, s) = h(-s, -m) of the half turn.
    const auto eps = [](std::int64_t k) { return (k < 0 && k % 2 != 0) ? -1.0 : 1.0; };
    for (std::int64_t s = 0; s <= n; ++s) {
      const auto entry = [&](std::int64_t m) {
        if (m >= s) return g(s, m);
        if (m > -s) return eps(m) * g(m, s);
        return eps(-s) * g(-s, -m);
      };
      double* row = &rotation.h[RotationCoefficients::row_start(s, n)];
      row[0] = entry(0);
      for (std::int64_t m = 1; m <= n; ++m) {
        row[m] = 0.5 * (entry(m) + entry(-m));
        row[n + m] = 0.5 * (entry(m) - entry(-m));
      }
    }
  }
}

namespace {

// eps(m) = (-1)^m for m < 0, 1 otherwise.
double eps(std::int64_t m) { return m < 0 ? parity(m) : 1.0; }

Complex maybe_conj(Complex value, bool conjugate) { return conjugate ? std::conj(value) : value; }

// The sweep behind both applications: the degrees of one order are turned by e^(-i m phi)
// (with the signs and conjugation of the input folded in) and split into the sums and the
// differences of the degrees m and -m; a folded row of h gives A from the sums and B from
// the differences, and the rows s and -s are A + B and A - B, turned by e^(i s phi).
void rotate(const RotationCoefficients& rotation, std::int64_t p, std::span<const Complex> in, std::span<Complex> out,
            bool signed_degrees, SignedRotation form, std::span<Complex> scratch) {
  Complex* even = scratch.data();          // f(m) + f(-m) at m = 0..n (f(0) at 0)
  Complex* odd = scratch.data() + p + 1;   // f(m) - f(-m) at m = 1..n
  const auto sign = [signed_degrees](std::int64_t m) { return signed_degrees ? eps(m) : 1.0; };
  for (std::int64_t n = 0; n <= p; ++n) {
    even[0] = maybe_conj(in[expansion_index(n, 0)], form.conjugate);
    for (std::int64_t m = 1; m <= n; ++m) {
      const Complex up = std::conj(rotation.phase[m]) * maybe_conj(in[expansion_index(n, m)], form.conjugate);
      const Complex down = sign(-m) * rotation.phase[m] * maybe_conj(in[expansion_index(n, -m)], form.conjugate);
      even[m] = up + down;
      odd[m] = up - down;
    }
    for (std::int64_t s = 0; s <= n; ++s) {
      const double* row = &rotation.h[RotationCoefficients::row_start(s, n)];
      double a_re = row[0] * even[0].real(), a_im = row[0] * even[0].imag();
      double b_re = 0.0, b_im = 0.0;
      for (std::int64_t m = 1; m <= n; ++m) {
        a_re += row[m] * even[m].real();
        a_im += row[m] * even[m].imag();
        b_re += row[n + m] * odd[m].real();
        b_im += row[n + m] * odd[m].imag();
      }
      const Complex plus = maybe_conj(rotation.phase[s] * Complex(a_re + b_re, a_im + b_im), form.conjugate);
      Complex& up = out[expansion_index(n, s)];
      up = form.add ? up + plus : plus;
      if (s > 0) {
        const Complex minus =
            sign(-s) * maybe_conj(std::conj(rotation.phase[s]) * Complex(a_re - b_re, a_im - b_im), form.conjugate);
        Complex& down = out[expansion_index(n, -s)];
        down = form.add ? down + minus : minus;
      }
    }
  }
}

}  // namespace

void apply_rotation(const RotationCoefficients& rotation, std::int64_t p, std::span<const Complex> in,
                    std::span<Complex> out) {
  thread_local std::vector<Complex> scratch;
  scratch.resize(static_cast<std::size_t>(2 * p + 2));
  rotate(rotation, p, in, out, false, {}, scratch);
}

void apply_signed_rotation(const RotationCoefficients& rotation, std::int64_t p, std::span<const Complex> in,
                           std::span<Complex> out, SignedRotation form, std::span<Complex> turned) {
  rotate(rotation, p, in, out, true, form, turned);
}

}  // namespace orvanta
