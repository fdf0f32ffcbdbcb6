/*
 * Chooses the expansion order of each tree level and lays out every cell's coefficient block.
 * plan_expansions first scans every planned translation once to collect, per level, the worst
 * convergence ratio and the shortest centre distance. Each level then takes the larger of its
 * size-driven and accuracy-driven orders, capped by p and by the number range at that shortest
 * distance. Offsets are handed out cell by cell from level 1 on, so each level's blocks follow the
 * previous level's.
 */
#include "solver/fmm/solve_expansions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_order_range.h"

namespace orvanta {

namespace {

// The order the cells of level l >= 2 need for their size at the wave number.
std::int64_t order_for_cell_size(const SolveTree& tree, Complex k, std::int64_t l, std::int64_t p) {
  const std::int64_t s = l - 2;
  // Each level down halves the cell side, so kd is |k| times the cube's size, halved s times; e.g.
  // |k| size = 10 gives kd = 10 at level 2 and 2.5 at level 4.
  const double kd = std::abs(k) * tree.cube.size / std::ldexp(1.0, static_cast<int>(s));
  const auto g = static_cast<std::int64_t>(kd + 3.0 * std::log(kd + std::numbers::pi));
  // The p - 2s cap drops by two per level; e.g. kd = 10, p = 20 at level 2: g = trunc(10 + 3 ln
  // 13.14) = 17, the minimum is 17, and the floor of 4 only wins once g falls below it.
  return std::max<std::int64_t>(4, std::min({g, p, p - 2 * s}));
}

// Per level, of the translations it takes part in: the worst convergence ratio (as the
// source for its multipoles, as the target for its local expansions) and the shortest
// distance (either way).
struct LevelTranslations {
  std::vector<double> worst_ratio;
  std::vector<double> shortest;
};

LevelTranslations translations_per_level(const SolveTree& tree, std::span<const CellExtent> extents,
                                         const InteractionPlan& plan) {
  const auto levels = static_cast<std::size_t>(tree.nlevels + 1);
  // Ratios start at 0 and distances at infinity so the first translation touching a level sets
  // both; a ratio left at 0 yields order 0 in order_for_accuracy.
  LevelTranslations per_level{std::vector<double>(levels, 0.0),
                              std::vector<double>(levels, std::numeric_limits<double>::infinity())};
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    const std::int64_t target_level = tree.cell_level[t];
    const double side = tree.cube.cell_size(target_level);
    const Point3 centre = tree.centre(t);
    for (const std::int64_t s : plan.translations.of(t)) {
      const std::int64_t source_level = tree.cell_level[s];
      const Point3 source_centre = tree.centre(s);
      // The multipole ratio is charged to the source's level and the local ratio to the target's,
      // matching the side each level's expansion plays.
      const TranslationRatios q = translation_ratios(extents[s], source_centre, centre, side);
      per_level.worst_ratio[source_level] = std::max(per_level.worst_ratio[source_level], q.multipole);
      per_level.worst_ratio[target_level] = std::max(per_level.worst_ratio[target_level], q.local);
      const double d = std::hypot(centre[0] - source_centre[0], centre[1] - source_centre[1],
                                  centre[2] - source_centre[2]);
      // One distance bounds both levels, source and target.
      for (const std::int64_t l : {source_level, target_level}) {
        per_level.shortest[l] = std::min(per_level.shortest[l], d);
      }
    }
  }
  return per_level;
}

}  // namespace

// A tolerance of zero or below takes 1e-3; e.g. 1e-5 stays 1e-5, and 1e-2 becomes 1e-3.
double expansion_accuracy(double tolerance) { return tolerance > 0.0 ? std::min(tolerance, 1e-3) : 1e-3; }

// n is the least integer with truncation_constant * ratio^n <= accuracy; e.g. ratio 0.5 and
// accuracy 1e-3 give ceil(ln 0.005 / ln 0.5) = ceil(7.64) = 8. An accuracy above
// truncation_constant makes n negative, which clamps to 0.
std::int64_t order_for_accuracy(double ratio, double accuracy) {
  constexpr auto unbounded = std::numeric_limits<std::int64_t>::max();
  // Written as negated comparisons so a NaN ratio also returns 0.
  if (!(ratio > 0.0)) return 0;
  if (!(ratio < 1.0)) return unbounded;
  const double n = std::ceil(std::log(accuracy / truncation_constant) / std::log(ratio));
  // As the ratio nears 1 the quotient blows up; counts of 1e9 or more, or NaN, become unbounded
  // before the cast to an integer.
  if (!(n < 1e9)) return unbounded;
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(n));
}

ExpansionLayout plan_expansions(const SolveTree& tree, std::span<const CellExtent> extents, const InteractionPlan& plan,
                                Complex k, std::int64_t expansion_order, double tolerance) {
  const std::int64_t p = expansion_order;
  const double accuracy = expansion_accuracy(tolerance);
  const LevelTranslations per_level = translations_per_level(tree, extents, plan);
  ExpansionLayout layout;
  layout.level_order.assign(static_cast<std::size_t>(tree.nlevels + 1), 0);
  for (std::int64_t l = 1; l <= tree.nlevels; ++l) {
    std::int64_t order = p;
    if (l >= 2) {
      // Capping by p first turns an unbounded result, from a ratio of 1 or more, into p.
      const std::int64_t for_accuracy = std::min(p, order_for_accuracy(per_level.worst_ratio[l], accuracy));
      order = std::max(order_for_cell_size(tree, k, l, p), for_accuracy);
    }
    // At a low frequency, small cells and high orders leave the number range.
    layout.level_order[l] = std::max<std::int64_t>(
        1, std::min(order, largest_order_in_range(std::abs(k) * per_level.shortest[l])));
  }
  // Entry 0 stays 0, so the maximum comes from levels 1 and deeper.
  layout.max_order = *std::max_element(layout.level_order.begin(), layout.level_order.end());
  layout.offset.assign(static_cast<std::size_t>(tree.cell_count()), 0);
  // Cells before level_start[1] (the root) keep offset 0 and add no length, since the root carries
  // no expansion.
  for (std::int64_t c = tree.level_start[1]; c < tree.cell_count(); ++c) {
    layout.offset[c] = layout.length;
    layout.length += expansion_size(layout.order(tree, c));
  }
  return layout;
}

}  // namespace orvanta
