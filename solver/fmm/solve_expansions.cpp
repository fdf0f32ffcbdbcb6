#include "solver/fmm/solve_expansions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "solver/fmm/expansion_layout.h"

namespace orvanta {

namespace {

// The order the cells of level l >= 2 need for their size at the wave number.
std::int64_t order_for_cell_size(const SolveTree& tree, Complex k, std::int64_t l, std::int64_t p) {
  const std::int64_t s = l - 2;
  const double kd = std::abs(k) * tree.cube.size / std::ldexp(1.0, static_cast<int>(s));
  const auto g = static_cast<std::int64_t>(kd + 3.0 * std::log(kd + std::numbers::pi));
  return std::max<std::int64_t>(4, std::min({g, p, p - 2 * s}));
}

// Per level, the worst convergence ratio of the translations it takes part in: as the
// source for its multipoles, as the target for its local expansions.
std::vector<double> worst_ratio_per_level(const SolveTree& tree, std::span<const CellExtent> extents,
                                          const InteractionPlan& plan) {
  std::vector<double> worst(static_cast<std::size_t>(tree.nlevels + 1), 0.0);
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    const double side = tree.cube.cell_size(tree.cell_level[t]);
    for (const std::int64_t s : plan.translations.of(t)) {
      const TranslationRatios q = translation_ratios(extents[s], tree.centre(s), tree.centre(t), side);
      double& source_level = worst[tree.cell_level[s]];
      double& target_level = worst[tree.cell_level[t]];
      source_level = std::max(source_level, q.multipole);
      target_level = std::max(target_level, q.local);
    }
  }
  return worst;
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

ExpansionLayout plan_expansions(const SolveTree& tree, std::span<const CellExtent> extents, const InteractionPlan& plan,
                                Complex k, std::int64_t expansion_order, double tolerance) {
  const std::int64_t p = expansion_order;
  const double accuracy = expansion_accuracy(tolerance);
  const std::vector<double> worst = worst_ratio_per_level(tree, extents, plan);
  ExpansionLayout layout;
  layout.level_order.assign(static_cast<std::size_t>(tree.nlevels + 1), 0);
  for (std::int64_t l = 1; l <= tree.nlevels; ++l) {
    if (l == 1) {
      layout.level_order[l] = p;
      continue;
    }
    const std::int64_t for_accuracy = std::min(p, order_for_accuracy(worst[l], accuracy));
    layout.level_order[l] = std::max(order_for_cell_size(tree, k, l, p), for_accuracy);
  }
  layout.max_order = *std::max_element(layout.level_order.begin(), layout.level_order.end());
  layout.offset.assign(static_cast<std::size_t>(tree.cell_count()), 0);
  for (std::int64_t c = tree.level_start[1]; c < tree.cell_count(); ++c) {
    layout.offset[c] = layout.length;
    layout.length += expansion_size(layout.order(tree, c));
  }
  return layout;
}

}  // namespace orvanta
