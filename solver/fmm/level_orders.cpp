#include "solver/fmm/level_orders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_order_range.h"

namespace orvanta {

namespace {

// The order the cells of level l >= 2 need for their size at the wave number.
std::int64_t order_for_cell_size(const Octree& tree, Complex k, std::int64_t l, std::int64_t p) {
  const std::int64_t s = l - 2;
  const double kd = std::abs(k) * tree.cube.size / std::ldexp(1.0, static_cast<int>(s));
  const auto g = static_cast<std::int64_t>(kd + 3.0 * std::log(kd + std::numbers::pi));
  return std::max<std::int64_t>(4, std::min({g, p, p - 2 * s}));
}

// Per level, the shortest distance over which its expansions are used: between the
// centres of a translation, and from a source's centre to the points it is evaluated at.
std::vector<double> shortest_distances(const Octree& tree, std::span<const CellExtent> extents,
                                       const InteractionPlan& plan, ExpansionLayout& layout) {
  std::vector<double> shortest(static_cast<std::size_t>(tree.nlevels + 1), std::numeric_limits<double>::infinity());
  layout.first_source_level = tree.nlevels + 1;
  layout.first_target_level = tree.nlevels + 1;
  const auto use = [&](std::int64_t c, double d) {
    double& at = shortest[static_cast<std::size_t>(tree.cell_level[c])];
    at = std::min(at, d);
  };
  // In a half space the expansions are used as far as the targets' images too.
  const std::optional<SymmetryPlane>& plane = plan.image_plane;
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    const Point3 centre = tree.centre(t);
    for (const std::int64_t s : plan.translations.of(t)) {
      double d = distance(centre, tree.centre(s));
      if (plane) d = std::min(d, distance(mirrored(centre, plane->axis), tree.centre(s)));
      use(s, d);
      use(t, d);
      layout.first_source_level = std::min(layout.first_source_level, tree.cell_level[s]);
      layout.first_target_level = std::min(layout.first_target_level, tree.cell_level[t]);
    }
    for (std::int64_t j = plan.multipole_to_points.start[t]; j < plan.multipole_to_points.start[t + 1]; ++j) {
      const std::int64_t s = plan.multipole_to_points.cells[j];
      double d = distance_to_box(tree.centre(s), extents[t].targets);
      if (plane) d = std::min(d, distance_to_box(tree.centre(s), mirrored(extents[t].targets, plane->axis)));
      use(s, std::max(d, plan.multipole_reach[j]));
      layout.first_source_level = std::min(layout.first_source_level, tree.cell_level[s]);
    }
  }
  return shortest;
}

}  // namespace

ExpansionLayout plan_expansion_layout(const Octree& tree, std::span<const CellExtent> extents,
                                      const InteractionPlan& plan, Complex k, std::int64_t max_order) {
  const std::int64_t p = max_order;
  ExpansionLayout layout;
  const std::vector<double> shortest = shortest_distances(tree, extents, plan, layout);
  layout.level_order.assign(static_cast<std::size_t>(tree.nlevels + 1), 0);
  for (std::int64_t l = 1; l <= tree.nlevels; ++l) {
    std::int64_t order = p;
    if (l >= 2) {
      const std::int64_t planned = std::max(plan.source_order[l], plan.target_order[l]);
      order = std::max(order_for_cell_size(tree, k, l, p), std::min(p, planned));
    }
    // At a low frequency, small cells and high orders leave the number range.
    layout.level_order[l] =
        std::max<std::int64_t>(1, std::min(order, largest_order_in_range(std::abs(k) * shortest[l])));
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
