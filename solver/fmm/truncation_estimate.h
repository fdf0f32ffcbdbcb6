#pragma once
// How much of the field an expansion of order n misses where it is used. The sources (or
// the targets) lie within a radius a of the expansion's centre, the other side at least a
// distance rho from it. By the addition theorem of G the part beyond order n is, relative
// to the largest value of the field,
//   S(n) = k (rho - a) sum over m > n of (2m + 1) |j_m(k a)| |h_m(k rho)|,
// which at low frequency is q^(n+1) with q = a / rho: the geometric convergence of the
// static case. At high frequency the terms do not fall below order k a: an expansion needs
// an order beyond the size of its cell in wavelengths before it converges at all. So the
// estimate is written as the geometric part times a wave factor,
//   e(n) = truncation_constant q^n W(n),   W(n) = S(n) / q^(n+1) >= 1,
// W being 1 while the cell is small against the wavelength. The constant fits the code's
// own translations: point sources filling the source cube (its corners among them),
// targets filling the target cube, kh from 0.05 to 2; at higher kh their errors stay
// within the estimate (a factor 1 to 4 below it).
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace orvanta {

inline constexpr double truncation_constant = 0.2;

// The accuracy the orders are chosen for: the GMRES tolerance, and never worse than 1e-3.
double expansion_accuracy(double tolerance);

// The least order whose static truncation error at convergence ratio `ratio` stays below
// `accuracy`; ratios of 1 or more need more than any order.
std::int64_t order_for_accuracy(double ratio, double accuracy);

// The wave factors of one wave number, n = 0..largest_estimated_order, kept for the
// geometries met (radius rounded up and distance rounded down by about 2 %, so a kept
// factor never understates the one it stands for). They are kept as logarithms: between
// a cell large in wavelengths and a target far away W reaches far beyond any number while
// q^n falls far below, and only their product matters. Not safe for concurrent use.
class WaveFactors {
 public:
  static constexpr std::int64_t largest_estimated_order = 64;

  explicit WaveFactors(double k_modulus) : k_(k_modulus) {}

  // ln W(n), n = 0..largest_estimated_order, for sources within `radius` of the centre and
  // targets at `distance` or more (radius < distance); empty where every factor is 1.
  std::span<const float> log_factors(double radius, double distance);

  double k_;
  std::unordered_map<std::uint64_t, std::vector<float>> kept_;
};

// The wave factors of radius x = k a and distance y = k rho (x < y), computed: ln W(n) for
// n = 0..largest_order (0 where W is within the estimate's own precision of 1).
std::vector<double> compute_log_wave_factors(double x, double y, std::int64_t largest_order);

}  // namespace orvanta
