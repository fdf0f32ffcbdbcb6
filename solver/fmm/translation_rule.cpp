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
  const std::span<const float> log_W = wave_.log_factors(radius, distance);
  constexpr std::int64_t largest = WaveFactors::largest_estimated_order;
  const auto log_factor = [&](std::int64_t n) {
    return log_W.empty() ? 0.0 : static_cast<double>(log_W[static_cast<std::size_t>(std::min(n, largest))]);
  };
  // ln of the estimated error; a point target (q = 0) has none beyond order 0.
  const double log_q = std::log(q);
  const double log_accuracy = std::log(accuracy_);
  const auto log_error = [&](std::int64_t n) {
    if (n == 0) return std::log(truncation_constant) + log_factor(0);
    return std::log(truncation_constant) + static_cast<double>(n) * log_q + log_factor(n);
  };
  const double log_accepted = std::log(accepted_wave_factor);
  // The wave factor is at least 1, so no order below the static one will do.
  const std::int64_t static_order = order_for_accuracy(q, accuracy_);
  for (std::int64_t n = static_order; n <= available; ++n) {
    if (log_error(n) <= log_accuracy) {
      side.converges = true;
      side.order = n;
      return side;
    }
  }
  if (log_factor(available) <= log_accepted) {
    side.converges = true;
    side.order = available;
    return side;
  }
  side.limited_by_order = true;
  side.lifting_order = largest + 1;
  for (std::int64_t n = available + 1; n <= largest; ++n) {
    if (log_error(n) <= log_accuracy || log_factor(n) <= log_accepted) {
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
