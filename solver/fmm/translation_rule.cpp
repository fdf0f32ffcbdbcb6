#include "solver/fmm/translation_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// Rounding must not turn the fitting case, which sits exactly on the largest ratio, away.
constexpr double ratio_slack = 1.0 + 1e-9;

}  // namespace

// How much more of the normal derivative than of the value an expansion of order n misses,
// each relative to itself at the worst target: with ratio q, the tail of the gradient over
// the gradient there against the tail of the value over the value. A multipole
// expansion's tail at a target rho from its centre is the sum over m > n of
// (m+1) q^m / rho^2 against (1 - q)^-2 / rho^2, which makes 1 + (n+1)(1 - q) of the value's
// q^(n+1); a local expansion's loses a power of q more, m q^(m-1) in place of q^m. The
// code's own expansions follow both within a tenth.
double derivative_error_factor(std::int64_t n, double q, ExpansionKind kind) {
  const double factor = 1.0 + static_cast<double>(n + 1) * (1.0 - q);
  return kind == ExpansionKind::local && q > 0.0 ? factor / q : factor;
}

ExpansionSide TranslationRule::judge_side(double radius, double distance, std::int64_t available,
                                          ExpansionKind kind) {
  ExpansionSide side;
  if (!(distance > 0.0)) return side;
  const double q = radius / distance;
  if (!(q <= largest_translation_ratio * ratio_slack)) return side;
  const std::span<const float> log_W = wave_.log_factors(radius, distance);
  constexpr std::int64_t largest = WaveFactors::largest_estimated_order;
  const auto log_factor = [&](std::int64_t n) {
    return log_W.empty() ? 0.0 : static_cast<double>(log_W[static_cast<std::size_t>(std::min(n, largest))]);
  };
  // ln of the estimated error; a point target (q = 0) has none beyond order 0.
  const double log_q = std::log(q);
  const double allowed_error = demands_.accuracy_at_points ? worst_case_allowance * accuracy_ : accuracy_;
  const double log_accuracy = std::log(allowed_error);
  const auto log_error = [&](std::int64_t n) {
    const double derivative = demands_.derivative ? std::log(derivative_error_factor(n, q, kind)) : 0.0;
    if (n == 0) return std::log(truncation_constant) + log_factor(0) + derivative;
    return std::log(truncation_constant) + static_cast<double>(n) * log_q + log_factor(n) + derivative;
  };
  const double log_accepted = std::log(accepted_wave_factor);
  // The wave factor and the derivative's factor are at least 1, so no order below the
  // static one will do.
  const std::int64_t static_order = order_for_accuracy(q, allowed_error);
  for (std::int64_t n = static_order; n <= available; ++n) {
    if (log_error(n) <= log_accuracy) {
      side.converges = true;
      side.order = n;
      return side;
    }
  }
  if (!demands_.accuracy_at_points && log_factor(available) <= log_accepted) {
    side.converges = true;
    side.order = available;
    return side;
  }
  // Where the accuracy is asked at the points, a side that falls short by its static part
  // alone is the lists' geometry, which smaller cells mend at this order; only a wave factor
  // beyond what the order carries is the order's limit.
  if (demands_.accuracy_at_points && log_factor(available) <= log_accepted) return side;
  side.limited_by_order = true;
  side.lifting_order = largest + 1;
  for (std::int64_t n = available + 1; n <= largest; ++n) {
    if (log_error(n) <= log_accuracy || (!demands_.accuracy_at_points && log_factor(n) <= log_accepted)) {
      side.lifting_order = n;
      break;
    }
  }
  return side;
}

PairVerdict TranslationRule::judge(const CellExtent& source, const Point3& source_centre, std::int64_t source_order,
                                   const CellExtent& target, const Point3& target_centre,
                                   std::int64_t target_order) {
  return judge_pair(source, source_centre, source_order, target, target_centre, target_order,
                    demands_.accuracy_at_points);
}

PairVerdict TranslationRule::judge_image(const CellExtent& source, const Point3& source_centre,
                                         std::int64_t source_order, const CellExtent& target,
                                         const Point3& target_centre, std::int64_t target_order, int axis) {
  CellExtent image = target;
  image.targets = mirrored(target.targets, axis);
  return judge_pair(source, source_centre, source_order, image, mirrored(target_centre, axis), target_order, true);
}

PairVerdict TranslationRule::judge_pair(const CellExtent& source, const Point3& source_centre,
                                        std::int64_t source_order, const CellExtent& target,
                                        const Point3& target_centre, std::int64_t target_order,
                                        bool spheres_apart) {
  PairVerdict verdict;
  verdict.near_zone = boxes_overlap(source.near_zone, target.targets);
  verdict.multipole = judge_side(source.radius, distance_to_box(source_centre, target.targets), source_order,
                                 ExpansionKind::multipole);
  // One element in the corner of a cell of level 2, its multipole translated at order 16
  // into a cell of radius 0.45 whose centre lies 1.06 from the source's: its vertices ask
  // little of the local side, the sphere of radius 0.46 about its centre much, and the
  // translation missed 2 % of the element's normal derivative at the points.
  const double centres = distance(target_centre, source_centre);
  double local_distance = distance_to_box(target_centre, source.vertices);
  if (demands_.accuracy_at_points && elements_off_centre(source, source_centre)) {
    local_distance = std::min(local_distance, centres - source.radius);
  }
  verdict.local = judge_side(target.target_radius, local_distance, target_order, ExpansionKind::local);
  if (spheres_apart) {
    // The source's expansion may still reach the targets' points one by one.
    if (!(source.radius + target.target_radius <= largest_translation_ratio * ratio_slack * centres)) {
      verdict.local = {};
    }
  }
  return verdict;
}

double TranslationRule::estimated_error(double radius, double distance, std::int64_t order) {
  if (!(distance > radius)) return std::numeric_limits<double>::infinity();
  // The wave factor on a grid of 8 steps an octave, the radius rounded up and the distance
  // down (it grows with the one and falls with the other): far fewer geometries to compute
  // than the rule's own grid, for a factor that varies slowly with them.
  constexpr double steps = 8.0;
  double wave_radius = std::exp2(std::ceil(std::log2(radius) * steps) / steps);
  double wave_distance = std::exp2(std::floor(std::log2(distance) * steps) / steps);
  if (!(wave_distance > wave_radius)) {
    wave_radius = radius;
    wave_distance = distance;
  }
  const std::span<const float> log_W = wave_.log_factors(wave_radius, wave_distance);
  const std::int64_t n = std::min(order, WaveFactors::largest_estimated_order);
  const double log_factor = log_W.empty() ? 0.0 : static_cast<double>(log_W[static_cast<std::size_t>(n)]);
  const double log_static = order == 0 ? 0.0 : static_cast<double>(order) * std::log(radius / distance);
  return truncation_constant * std::exp(log_static + log_factor);
}

double TranslationRule::least_multipole_reach(const CellExtent& source, std::int64_t order, double nearest,
                                              double farthest) {
  const auto converges_at = [&](double d) {
    return judge_side(source.radius, d, order, ExpansionKind::multipole).converges;
  };
  constexpr double unreached = std::numeric_limits<double>::infinity();
  // Below this ratio no distance is near enough to be refused for its geometry alone.
  double low = std::max(nearest, source.radius / largest_translation_ratio);
  if (!(low > 0.0)) return 0.0;
  if (converges_at(low)) return low;
  // Outward in steps until it converges: a cell large in wavelengths converges nowhere
  // (its wave factor grows with the distance as fast as the static part falls).
  double high = low;
  do {
    low = high;
    high *= 1.25;
    if (high > farthest) return unreached;
  } while (!converges_at(high));
  // Then to a part in a thousand of the distance.
  while (high - low > 1e-3 * high) {
    const double middle = 0.5 * (low + high);
    if (converges_at(middle)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return high;
}

namespace {

ExpansionSide both_sides(const ExpansionSide& a, const ExpansionSide& b) {
  if (a.converges && b.converges) return {true, std::max(a.order, b.order), false, 0};
  ExpansionSide side;
  side.limited_by_order = (a.converges || a.limited_by_order) && (b.converges || b.limited_by_order);
  if (side.limited_by_order) {
    side.lifting_order = std::max(a.converges ? a.order : a.lifting_order, b.converges ? b.order : b.lifting_order);
  }
  return side;
}

}  // namespace

PairVerdict both(const PairVerdict& a, const PairVerdict& b) {
  return {a.near_zone || b.near_zone, both_sides(a.multipole, b.multipole), both_sides(a.local, b.local)};
}

}  // namespace orvanta
