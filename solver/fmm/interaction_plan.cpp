#include "solver/fmm/interaction_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_work.h"
#include "solver/fmm/translation_rule.h"

namespace orvanta {

namespace {

struct HandedDown {
  std::int64_t source = 0;
  bool for_order = false;  // the order cap sent it down
};

class PlanBuilder {
 public:
  PlanBuilder(const Octree& tree, std::span<const CellExtent> extents, const TargetRuns& targets,
              const PlanSettings& settings)
      : tree_(tree),
        extents_(extents),
        targets_(targets),
        settings_(settings),
        rule_(settings.accuracy, settings.k, settings.demands),
        handed_down_(static_cast<std::size_t>(tree.cell_count())),
        closest_source_(static_cast<std::size_t>(tree.nlevels + 1), std::numeric_limits<double>::infinity()),
        closest_target_(static_cast<std::size_t>(tree.nlevels + 1), std::numeric_limits<double>::infinity()) {
    const auto levels = static_cast<std::size_t>(tree.nlevels + 1);
    plan_.source_order.assign(levels, 0);
    plan_.target_order.assign(levels, 0);
    for (CellLists* lists : {&plan_.translations, &plan_.direct, &plan_.multipole_to_points}) lists->start.assign(1, 0);
    plan_.image_plane = settings.image_plane;
    measure_chain_reach();
  }

  InteractionPlan build(const PlanCandidates& candidates) {
    std::vector<PlanCandidate> listed;
    for (std::int64_t t = 0; t < tree_.cell_count(); ++t) {
      if (tree_.cell_level[t] >= first_translated_level && targets_.count[t] > 0) {
        listed.clear();
        candidates(t, listed);
        for (const PlanCandidate& c : listed) {
          if (c.direct) {
            add_direct(t, c.cell, false);
          } else {
            resolve(t, c.cell, false);
          }
        }
        for (const HandedDown& h : std::exchange(handed_down_[t], {})) resolve(t, h.source, h.for_order);
      }
      for (CellLists* lists : {&plan_.translations, &plan_.direct, &plan_.multipole_to_points}) {
        lists->start.push_back(static_cast<std::int64_t>(lists->cells.size()));
      }
    }
    need_inherited_orders(closest_source_, target_cell_radii(), ExpansionKind::local, plan_.target_order);
    // The solve's multipoles keep the orders of their own pairs: its iteration absorbs what
    // they miss.
    if (settings_.demands.accuracy_at_points) {
      need_inherited_orders(closest_target_, largest_source_radii(), ExpansionKind::multipole, plan_.source_order);
    }
    return std::move(plan_);
  }

 private:
  enum class Descent { source, target, points, direct };

  bool source_splits(std::int64_t s) const { return tree_.has_children(s); }
  bool target_splits(std::int64_t t) const { return tree_.has_children(t); }

  // The larger cell goes down first; a target without children whose points the source's
  // expansion reaches takes the expansion at its points.
  Descent choose(const PairVerdict& v, std::int64_t s, std::int64_t t) const {
    if (v.near_zone) return source_splits(s) ? Descent::source : Descent::direct;
    if (!v.local.converges && v.multipole.converges && !target_splits(t)) return Descent::points;
    const bool source_first = extents_[s].radius >= extents_[t].target_radius;
    if (source_first && source_splits(s)) return Descent::source;
    if (target_splits(t)) return Descent::target;
    if (source_splits(s)) return Descent::source;
    return Descent::direct;
  }

  // The translation of s into t, and in a half space into t's image as well. A source's
  // multipole is only as good as those of the cells it is built from, each about its own
  // centre: the targets must lie beyond their reach too.
  PairVerdict judge(std::int64_t t, std::int64_t s) {
    const std::int64_t p = settings_.max_order;
    PairVerdict v = rule_.judge(extents_[s], tree_.centre(s), p, extents_[t], tree_.centre(t), p);
    if (settings_.image_plane) {
      const int axis = settings_.image_plane->axis;
      v = both(v, rule_.judge_image(extents_[s], tree_.centre(s), p, extents_[t], tree_.centre(t), p, axis));
    }
    if (v.multipole.converges && distance_to_targets(s, t) < chain_reach_[static_cast<std::size_t>(s)]) {
      v.multipole = {};
    }
    return v;
  }

  // From the source's centre to the nearest target point of t, or of its image.
  double distance_to_targets(std::int64_t s, std::int64_t t) const {
    double distance = distance_to_box(tree_.centre(s), extents_[t].targets);
    if (settings_.image_plane) {
      const Box3 image = mirrored(extents_[t].targets, settings_.image_plane->axis);
      distance = std::min(distance, distance_to_box(tree_.centre(s), image));
    }
    return distance;
  }

  // Per cell with children, the least distance from its centre beyond which the multipoles
  // of all the cells below it, shifted up into its own, reach the accuracy at the order
  // available: a cell large in wavelengths, or one that sees its elements at a far corner,
  // spoils the multipole of a parent that sees them near its centre.
  void measure_chain_reach() {
    const std::int64_t p = settings_.max_order;
    chain_reach_.assign(static_cast<std::size_t>(tree_.cell_count()), 0.0);
    const double farthest = 4.0 * tree_.cube.size;
    for (std::int64_t c = tree_.cell_count() - 1; c >= 0; --c) {
      if (!tree_.has_children(c)) continue;
      const Point3 centre = tree_.centre(c);
      double reach = 0.0;
      for (std::int64_t child = tree_.first_child(c); child < tree_.child_end(c); ++child) {
        if (tree_.count(child) == 0) continue;
        const double own = rule_.least_multipole_reach(extents_[child], p, 0.0, farthest);
        const Point3 offset = difference(tree_.centre(child), centre);
        reach = std::max(reach, std::max(own, chain_reach_[static_cast<std::size_t>(child)]) +
                                    std::sqrt(dot(offset, offset)));
      }
      chain_reach_[static_cast<std::size_t>(c)] = reach;
    }
  }

  void resolve(std::int64_t t, std::int64_t s, bool for_order) {
    const PairVerdict v = judge(t, s);
    if (v.translates()) {
      plan_.translations.cells.push_back(s);
      need(plan_.source_order, s, v.multipole.order);
      need(plan_.target_order, t, v.local.order);
      double& closest = closest_source_[static_cast<std::size_t>(tree_.cell_level[t])];
      closest = std::min(closest, distance_to_box(tree_.centre(t), extents_[s].vertices));
      if (settings_.image_plane) {
        closest = std::min(closest,
                           distance_to_box(mirrored(tree_.centre(t), settings_.image_plane->axis), extents_[s].vertices));
      }
      note_reach(s, distance_to_targets(s, t));
      ++plan_.report.translations;
      return;
    }
    bool order_failed = false;
    for (const ExpansionSide* side : {&v.multipole, &v.local}) {
      if (!side->limited_by_order) continue;
      order_failed = true;
      plan_.report.lifting_order = std::max(plan_.report.lifting_order, side->lifting_order);
    }
    if (order_failed) ++plan_.report.descended_for_order;
    for_order = for_order || order_failed;
    switch (choose(v, s, t)) {
      case Descent::source:
        for (std::int64_t child = tree_.first_child(s); child < tree_.child_end(s); ++child) {
          if (tree_.count(child) > 0) resolve(t, child, for_order);
        }
        return;
      case Descent::target:
        for (std::int64_t child = tree_.first_child(t); child < tree_.child_end(t); ++child) {
          if (targets_.count[child] > 0) handed_down_[child].push_back({s, for_order});
        }
        return;
      case Descent::points: {
        const std::int64_t order = v.multipole.order;
        if (expansion_cost(order, s, tree_.centre(t)) < direct_cost(s)) {
          add_points(t, s, order, 0.0, targets_.count[t]);
          return;
        }
        add_direct(t, s, for_order);
        return;
      }
      case Descent::direct:
        if (!split_points(t, s, for_order)) add_direct(t, s, for_order);
        return;
    }
  }

  // The cost, in rule-point kernels, of the multipole expansion of `order` of source s at
  // the point x (with its derivative where that is asked for), and of its elements summed
  // at one point.
  double expansion_cost(std::int64_t order, std::int64_t s, const Point3& x) const {
    const Point3 r = difference(x, tree_.centre(s));
    return multipole_at_point_cost(order, settings_.demands.derivative, settings_.k * std::sqrt(dot(r, r)));
  }
  double direct_cost(std::int64_t s) const { return direct_sum_cost(tree_.count(s), settings_.rule_points); }

  void add_points(std::int64_t t, std::int64_t s, std::int64_t order, double reach, std::int64_t reached) {
    plan_.multipole_to_points.cells.push_back(s);
    plan_.multipole_reach.push_back(reach);
    need(plan_.source_order, s, order);
    note_reach(s, std::max(reach, distance_to_targets(s, t)));
    plan_.report.point_evaluations += reached;
  }

  // A target without children whose farther points the source's expansion reaches well: those
  // take the expansion, the nearer ones the source's elements directly, where that costs less
  // than summing them at every point. Only where the expansions must meet the accuracy at
  // the points: elsewhere a pair goes whole one way or the other.
  bool split_points(std::int64_t t, std::int64_t s, bool for_order) {
    if (!settings_.demands.accuracy_at_points || target_splits(t)) return false;
    const std::int64_t p = settings_.max_order;
    const CellExtent& source = extents_[s];
    const Point3 centre = tree_.centre(s);
    double nearest = std::numeric_limits<double>::infinity(), farthest = 0.0;
    const auto measure = [&](const Point3& x) {
      const double d = std::hypot(x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]);
      nearest = std::min(nearest, d);
      farthest = std::max(farthest, d);
    };
    for (const std::int64_t i : targets_.of(t)) {
      measure(targets_.position[i]);
      if (settings_.image_plane) measure(mirrored(targets_.position[i], settings_.image_plane->axis));
    }
    double reach = std::max(rule_.least_multipole_reach(source, p, nearest, farthest),
                            chain_reach_[static_cast<std::size_t>(s)]);
    // No point in the near-singular zone of an element takes an expansion.
    reach = std::max(reach, farthest_corner(centre, source.near_zone));
    if (!(reach <= farthest)) return false;
    std::int64_t reached = 0;
    double split = 0.0;
    for (const std::int64_t i : targets_.of(t)) {
      if (reached_by_multipole(reach, centre, targets_.position[i], settings_.image_plane)) {
        ++reached;
        split += expansion_cost(p, s, targets_.position[i]);
      } else {
        split += direct_cost(s);
      }
    }
    const std::int64_t rest = targets_.count[t] - reached;
    if (reached == 0) return false;
    if (!(split < static_cast<double>(targets_.count[t]) * direct_cost(s))) return false;
    add_points(t, s, p, reach, reached);
    const std::int64_t entries = tree_.count(s) * rest;
    plan_.report.direct_entries += entries;
    if (for_order) plan_.report.direct_entries_for_order += entries;
    return true;
  }

  static double farthest_corner(const Point3& x, const Box3& box) {
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double gap = std::max(std::abs(box.lower[a] - x[a]), std::abs(box.upper[a] - x[a]));
      sum += gap * gap;
    }
    return std::sqrt(sum);
  }

  void add_direct(std::int64_t t, std::int64_t s, bool for_order) {
    plan_.direct.cells.push_back(s);
    const std::int64_t entries = tree_.count(s) * targets_.count[t];
    plan_.report.direct_entries += entries;
    if (for_order) plan_.report.direct_entries_for_order += entries;
  }

  // A local expansion is passed on to the children of its cell, level by level, and
  // evaluated at the points of the cells without children; a multipole is built from those
  // of the levels below, each about its own centre and at its own level's order. Each level
  // below a level m must therefore carry at its own order what level m's expansions meet:
  // `closest`, per level m, the nearest source of its translations (or target of its
  // multipoles), and `radius`, per level, how far from their centres its cells' targets
  // (or sources) reach. A cell of level l lies within sqrt(3)/2 (h_m - h_l) of the centre of
  // its ancestor of level m (h the sides; the half diagonal is largest_translation_ratio),
  // so that partner is at least that much less far from it than from the ancestor.
  void need_inherited_orders(const std::vector<double>& closest, const std::vector<double>& radius,
                             ExpansionKind kind, std::vector<std::int64_t>& orders) {
    const std::int64_t p = settings_.max_order;
    for (std::int64_t m = 1; m < tree_.nlevels; ++m) {
      const double nearest = closest[static_cast<std::size_t>(m)];
      if (!std::isfinite(nearest)) continue;
      for (std::int64_t l = m + 1; l <= tree_.nlevels; ++l) {
        const double offset = largest_translation_ratio * (tree_.cube.cell_size(m) - tree_.cube.cell_size(l));
        const ExpansionSide side = rule_.judge_side(radius[static_cast<std::size_t>(l)], nearest - offset, p, kind);
        std::int64_t& order = orders[static_cast<std::size_t>(l)];
        order = std::max(order, side.converges ? side.order : p);
      }
    }
  }

  // Per level, how far the target points of its cells may lie from their centres: half the
  // diagonal of the cell.
  std::vector<double> target_cell_radii() const {
    std::vector<double> radius(static_cast<std::size_t>(tree_.nlevels + 1));
    for (std::int64_t l = 0; l <= tree_.nlevels; ++l) {
      radius[static_cast<std::size_t>(l)] = largest_translation_ratio * tree_.cube.cell_size(l);
    }
    return radius;
  }

  // Per level, the farthest vertex of a cell's elements from its centre.
  std::vector<double> largest_source_radii() const {
    std::vector<double> radius(static_cast<std::size_t>(tree_.nlevels + 1), 0.0);
    for (std::int64_t c = 0; c < tree_.cell_count(); ++c) {
      double& largest = radius[static_cast<std::size_t>(tree_.cell_level[c])];
      largest = std::max(largest, extents_[c].radius);
    }
    return radius;
  }

  // The nearest target of a source's multipole, per source level.
  void note_reach(std::int64_t s, double distance) {
    double& closest = closest_target_[static_cast<std::size_t>(tree_.cell_level[s])];
    closest = std::min(closest, distance);
  }

  void need(std::vector<std::int64_t>& per_level, std::int64_t c, std::int64_t order) const {
    std::int64_t& level_order = per_level[static_cast<std::size_t>(tree_.cell_level[c])];
    level_order = std::max(level_order, order);
  }

  const Octree& tree_;
  std::span<const CellExtent> extents_;
  const TargetRuns& targets_;
  const PlanSettings& settings_;
  TranslationRule rule_;
  std::vector<std::vector<HandedDown>> handed_down_;
  std::vector<double> closest_source_;  // per target level, the nearest vertex of a translated source
  std::vector<double> chain_reach_;     // per cell, see measure_chain_reach
  std::vector<double> closest_target_;  // per source level, the nearest target of its multipoles
  InteractionPlan plan_;
};

}  // namespace

InteractionPlan build_interaction_plan(const Octree& tree, std::span<const CellExtent> extents,
                                       const TargetRuns& targets, const PlanSettings& settings,
                                       const PlanCandidates& candidates) {
  return PlanBuilder(tree, extents, targets, settings).build(candidates);
}

}  // namespace orvanta
