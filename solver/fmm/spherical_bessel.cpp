#include "solver/fmm/spherical_bessel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanta {
namespace {

// Below this modulus the leading power-series term z^l / (2l+1)!! is exact to rounding.
constexpr double small_argument = 1e-8;
// Lentz's guard against a zero denominator.
constexpr double tiny = 1e-150;
// The downward recurrence grows fast at small arguments and high orders: values beyond
// this are scaled down, and the orders they leave behind underflow harmlessly to 0.
constexpr double rescale_limit = 1e250;
// Above this imaginary part j_n and y_n both grow like e^(Im z) while h_n decays like
// e^(-Im z): forming h_n = j_n + i y_n would cancel away most digits.
constexpr double hankel_recurrence_threshold = 1.0;
constexpr int max_fraction_steps = 100000;
// Up to this modulus the continued fraction converges in about |z| steps.
constexpr double upward_limit = 1000.0;
// Below the turning point the upward recurrence of j_n amplifies rounding by up to about
// e^(2 |Im z|): damped arguments beyond upward_limit take the continued fraction instead.
constexpr double upward_damping_limit = 3.0;

// Leading series term: j_l(z) = z^l / (2l+1)!!, j_l'(z) = l z^(l-1) / (2l+1)!!, j_0' = -z/3.
void fill_small_argument(std::int64_t n, Complex z, std::span<Complex> j, std::span<Complex> dj) {
  Complex term = 1.0;  // z^l / (2l+1)!!
  j[0] = 1.0;
  if (!dj.empty()) dj[0] = -z / 3.0;
  for (std::int64_t l = 1; l <= n; ++l) {
    const Complex previous = term;
    term *= z / static_cast<double>(2 * l + 1);
    j[l] = term;
    if (!dj.empty()) dj[l] = previous * (static_cast<double>(l) / static_cast<double>(2 * l + 1));
  }
}

// j_n'(z) / j_n(z) by the modified Lentz method; about max(0, |z| - n) + 30 steps.
Complex logarithmic_derivative(std::int64_t n, Complex w) {
  Complex f = static_cast<double>(n) * w;
  if (std::abs(f) < tiny) f = tiny;
  Complex c = f;
  Complex d = 0.0;
  Complex b = static_cast<double>(2 * n + 3) * w;
  for (int step = 0; step < max_fraction_steps; ++step) {
    d = b - d;
    c = b - 1.0 / c;
    if (std::abs(c) < tiny) c = tiny;
    if (std::abs(d) < tiny) d = tiny;
    d = 1.0 / d;
    const Complex delta = c * d;
    f *= delta;
    if (std::abs(delta - 1.0) <= 1e-16) break;
    b += 2.0 * w;
  }
  return f;
}

// j_0 .. j_n by the continued fraction at order n and the downward recurrence, in which
// j_n is the minimal solution, scaled to the closed forms of j_0 and j_1 together (two
// adjacent orders never vanish together, so zeros of either cost no accuracy). Beyond
// |z| = 1000 the fraction needs too many steps; the orders up to |z| then come from the
// closed forms by upward recurrence, which is stable there while |Im z| is small, and the
// downward values are scaled to them.
void fill_bessel(std::int64_t n, Complex z, std::span<Complex> j) {
  const double modulus = std::abs(z);
  if (modulus < small_argument) {
    fill_small_argument(n, z, j, {});
    return;
  }
  const Complex w = 1.0 / z;
  j[0] = std::sin(z) * w;
  if (n == 0) return;

  const bool far = modulus > upward_limit && std::abs(z.imag()) <= upward_damping_limit;
  const std::int64_t anchor =
      far ? std::min<std::int64_t>(n, static_cast<std::int64_t>(std::floor(modulus))) : (modulus >= 1.0 ? 1 : 0);
  if (anchor >= 1) {
    j[1] = (j[0] - std::cos(z)) * w;
    for (std::int64_t l = 1; l < anchor; ++l) j[l + 1] = static_cast<double>(2 * l + 1) * w * j[l] - j[l - 1];
  }
  if (far && anchor == n) return;
  const Complex anchor_value = j[anchor];
  const Complex below_anchor_value = anchor >= 1 ? j[anchor - 1] : Complex{};

  // Unnormalised values J_l (kept in j above the anchor) and derivatives E_l.
  Complex value = 1.0;
  Complex derivative = logarithmic_derivative(n, w);
  for (std::int64_t l = n; l > anchor; --l) {
    j[l] = value;
    const Complex lower = static_cast<double>(l + 1) * w * value + derivative;
    derivative = static_cast<double>(l - 1) * w * lower - value;
    value = lower;
    if (std::abs(value) > rescale_limit) {
      const double scale = 1.0 / rescale_limit;
      for (std::int64_t i = l; i <= n; ++i) j[i] *= scale;
      value *= scale;
      derivative *= scale;
    }
  }
  // value = J at the anchor; one more step gives J below it.
  Complex scale;
  if (anchor == 0) {
    scale = anchor_value / value;  // |z| < 1: j_0 is far from its zeros
  } else {
    const Complex below = static_cast<double>(anchor + 1) * w * value + derivative;
    const double size = std::max(std::abs(value), std::abs(below));
    const Complex a = value / size;
    const Complex b = below / size;
    scale = (anchor_value * std::conj(a) + below_anchor_value * std::conj(b)) / ((std::norm(a) + std::norm(b)) * size);
  }
  for (std::int64_t l = anchor + 1; l <= n; ++l) j[l] *= scale;
  // The closed form of j_1 cancels near its zeros; the scaled recurrence value does not.
  if (!far && anchor == 1) j[1] = scale * value;
}

}  // namespace

double spherical_bessel_steps(std::int64_t n, Complex z) {
  const double modulus = std::abs(z);
  const double recurrence = 0.2 * static_cast<double>(n);
  if (modulus < small_argument) return recurrence;
  // Beyond upward_limit the recurrence alone (fill_bessel); short of it the continued
  // fraction too.
  if (modulus > upward_limit && std::abs(z.imag()) <= upward_damping_limit) return recurrence;
  return recurrence + std::max(0.0, modulus - static_cast<double>(n)) + 6.0;
}

void compute_spherical_bessel(std::int64_t n, Complex z, std::span<Complex> j) { fill_bessel(n, z, j); }

void compute_spherical_bessel_with_derivatives(std::int64_t n, Complex z, std::span<Complex> j,
                                               std::span<Complex> dj) {
  if (std::abs(z) < small_argument) {
    fill_small_argument(n, z, j, dj);
    return;
  }
  // j_0' = -j_1, so order 0 alone still needs j_1.
  std::array<Complex, 2> pair{};
  if (n == 0) {
    fill_bessel(1, z, pair);
    j[0] = pair[0];
    dj[0] = -pair[1];
    return;
  }
  fill_bessel(n, z, j);
  const Complex w = 1.0 / z;
  dj[0] = -j[1];
  for (std::int64_t l = 1; l <= n; ++l) dj[l] = j[l - 1] - static_cast<double>(l + 1) * w * j[l];
}

void compute_spherical_hankel(std::int64_t n, Complex z, std::span<Complex> h) {
  const Complex i_unit(0.0, 1.0);
  if (std::abs(z) < 1e-60) {
    fill_bessel(n, z, h);
    for (std::int64_t l = 0; l <= n; ++l) h[l] += i_unit * -1e300;
    return;
  }
  const Complex w = 1.0 / z;
  if (z.imag() > hankel_recurrence_threshold) {
    // h_n itself obeys the recurrence and is its dominant solution in n.
    const Complex wave = std::exp(i_unit * z);
    h[0] = -i_unit * wave * w;
    if (n >= 1) h[1] = -wave * w * (1.0 + i_unit * w);
    for (std::int64_t l = 2; l <= n; ++l) h[l] = static_cast<double>(2 * l - 1) * w * h[l - 1] - h[l - 2];
    return;
  }
  fill_bessel(n, z, h);
  Complex y_before = -std::cos(z) * w;
  h[0] += i_unit * y_before;
  if (n == 0) return;
  Complex y = (y_before - std::sin(z)) * w;
  h[1] += i_unit * y;
  for (std::int64_t l = 2; l <= n; ++l) {
    const Complex next = static_cast<double>(2 * l - 1) * w * y - y_before;
    y_before = y;
    y = next;
    h[l] += i_unit * y;
  }
}

}  // namespace orvanta
