#include "solver/fmm/truncation_estimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "solver/common/geometry_types.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {

namespace {

// Geometries are kept on a grid of 32 steps per octave: 2.2 % apart.
constexpr double steps_per_octave = 32.0;
// Below this k a no cell is large against the wavelength: W is 1 to far better than the
// estimate's own precision.
constexpr double static_limit = 1e-3;
// A wave factor this close to 1 is the static estimate within its own precision; taken as
// 1, so that the orders of small cells are exactly those of the static estimate.
constexpr double negligible_wave_factor = 1.1;

// ln |h_m(y)| for m = 0..M and real y > 0, by the upward recurrence (h_m is its dominant
// solution), rescaled so that high orders at small y do not overflow.
std::vector<double> log_hankel_moduli(std::int64_t M, double y) {
  std::vector<double> out(static_cast<std::size_t>(M + 1));
  const Complex wave = std::exp(Complex(0.0, y));
  Complex before = Complex(0.0, -1.0) * wave / y;                   // h_0
  Complex current = -wave * (y + Complex(0.0, 1.0)) / (y * y);      // h_1
  double log_scale = 0.0;
  out[0] = std::log(std::abs(before));
  if (M >= 1) out[1] = std::log(std::abs(current));
  for (std::int64_t m = 1; m < M; ++m) {
    const Complex next = static_cast<double>(2 * m + 1) / y * current - before;
    before = current;
    current = next;
    const double size = std::abs(current);
    if (size > 1e100) {
      before /= size;
      current /= size;
      log_scale += std::log(size);
    }
    out[m + 1] = std::log(std::abs(current)) + log_scale;
  }
  return out;
}

}  // namespace

double expansion_accuracy(double tolerance) { return tolerance > 0.0 ? std::min(tolerance, 1e-3) : 1e-3; }

std::int64_t order_for_accuracy(double ratio, double accuracy) {
  constexpr auto unbounded = std::numeric_limits<std::int64_t>::max();
  if (!(ratio > 0.0)) return 0;
  if (!(ratio < 1.0)) return unbounded;
  const double n = std::ceil(std::log(accuracy / truncation_constant) / std::log(ratio));
  if (!(n < 1e9)) return unbounded;
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(n));
}

std::vector<double> compute_log_wave_factors(double x, double y, std::int64_t largest_order) {
  std::vector<double> log_W(static_cast<std::size_t>(largest_order + 1), 0.0);
  if (!(x >= static_limit)) return log_W;
  if (!(y > x)) return std::vector<double>(log_W.size(), std::numeric_limits<double>::infinity());
  const double q = x / y;
  // Past about k a the Bessel factor falls faster than any power; the terms beyond the
  // last one kept fall at least like q^m, which the closing geometric tail bounds.
  const auto M = std::max<std::int64_t>(largest_order + 2, static_cast<std::int64_t>(std::ceil(1.2 * x)) + 60);
  std::vector<Complex> j(static_cast<std::size_t>(M + 1));
  compute_spherical_bessel(M, Complex(x, 0.0), j);
  const std::vector<double> log_h = log_hankel_moduli(M, y);
  const double log_front = std::log(y * (1.0 - q));
  std::vector<double> log_term(static_cast<std::size_t>(M + 1), -std::numeric_limits<double>::infinity());
  for (std::int64_t m = 0; m <= M; ++m) {
    const double jm = std::abs(j[m]);
    if (jm > 0.0) log_term[m] = std::log(static_cast<double>(2 * m + 1)) + std::log(jm) + log_h[m] + log_front;
  }
  // S(n) = sum over m > n, summed from the top down in logarithms.
  double log_sum = log_term[M] + std::log(q / (1.0 - q));
  for (std::int64_t m = M; m >= 1; --m) {
    const double a = std::max(log_sum, log_term[m]);
    if (std::isfinite(a)) log_sum = a + std::log(std::exp(log_sum - a) + std::exp(log_term[m] - a));
    const std::int64_t n = m - 1;
    if (n <= largest_order) {
      const double log_w = log_sum - static_cast<double>(n + 1) * std::log(q);
      log_W[n] = log_w <= std::log(negligible_wave_factor) ? 0.0 : log_w;
    }
  }
  return log_W;
}

std::span<const float> WaveFactors::log_factors(double radius, double distance) {
  const double x = k_ * radius;
  if (!(x >= static_limit)) return {};
  const double y = k_ * distance;
  const auto ix = static_cast<std::int64_t>(std::ceil(std::log2(x) * steps_per_octave));
  const auto iy = static_cast<std::int64_t>(std::floor(std::log2(y) * steps_per_octave));
  const std::uint64_t key = (static_cast<std::uint64_t>(ix + (std::int64_t{1} << 31)) << 32) |
                            static_cast<std::uint64_t>(iy + (std::int64_t{1} << 31));
  auto [at, added] = kept_.try_emplace(key);
  if (added) {
    const std::vector<double> log_W = compute_log_wave_factors(std::exp2(static_cast<double>(ix) / steps_per_octave),
                                                               std::exp2(static_cast<double>(iy) / steps_per_octave),
                                                               largest_estimated_order);
    at->second.assign(log_W.begin(), log_W.end());
  }
  return at->second;
}


}  // namespace orvanta
