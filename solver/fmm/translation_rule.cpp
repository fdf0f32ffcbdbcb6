#include "solver/fmm/translation_rule.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Rounding must not turn the fitting case, which sits exactly on the largest ratio, away.
constexpr double ratio_slack = 1.0 + 1e-9;

}  // namespace

ExpansionSide TranslationRule::judge_side(double radius, double distance, std::int64_t available) {
  ExpansionSide side;
  if (!(distance > 0.0)) return side;
  const double q = radius / distance;
  if (!(q <= largest_translation_ratio * ratio_slack)) return side;
  const std::span<const float> W = wave_.factors(radius, distance);
  constexpr std::int64_t largest = WaveFactors::largest_estimated_order;
  const auto factor = [&](std::int64_t n) {
    return W.empty() ? 1.0 : static_cast<double>(W[static_cast<std::size_t>(std::min(n, largest))]);
  };
  const auto error = [&](std::int64_t n) { return truncation_constant * std::pow(q, static_cast<double>(n)) * factor(n); };
  // The wave factor is at least 1, so no order below the static one will do.
  const std::int64_t static_order = order_for_accuracy(q, accuracy_);
  for (std::int64_t n = static_order; n <= available; ++n) {
    if (error(n) <= accuracy_) {
      side.converges = true;
      side.order = n;
      return side;
    }
  }
  if (factor(available) <= accepted_wave_factor) {
    side.converges = true;
    side.order = available;
    return side;
  }
  side.limited_by_order = true;
  side.lifting_order = largest + 1;
  for (std::int64_t n = available + 1; n <= largest; ++n) {
    if (error(n) <= accuracy_ || factor(n) <= accepted_wave_factor) {
      side.lifting_order = n;
      break;
    }
  }
  return side;
}

PairVerdict TranslationRule::judge(const CellExtent& source, const Point3& source_centre, std::int64_t source_order,
                                   const CellExtent& target, const Point3& target_centre,
                                   std::int64_t target_order) {
  PairVerdict verdict;
  verdict.near_zone = boxes_overlap(source.near_zone, target.targets);
  verdict.multipole = judge_side(source.radius, distance_to_box(source_centre, target.targets), source_order);
  verdict.local = judge_side(target.target_radius, distance_to_box(target_centre, source.vertices), target_order);
  return verdict;
}

}  // namespace orvanta
