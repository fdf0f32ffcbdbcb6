#pragma once
// What the passes of either octree do with each pair of cells its lists name: translate
// the source's multipole expansion into the target's local expansion, evaluate the
// source's multipole expansion at the target's points, or sum the source's elements at the
// target's points directly.
//
// The lists (interaction_lists.h for the solve, field_interactions.h for the field points)
// give per target cell its candidates: pairs they want direct, and pairs they would meet
// through expansions. Every candidate of the second kind goes through the translation
// rule (translation_rule.h); where it fails, the plan descends:
//  - a target point in the near-singular zone of a source element: the source's children
//    take its place, and a source without children is summed directly;
//  - otherwise the larger of the two cells (by the real reach of its elements or its
//    points) is replaced by its children: the source's children are judged in its place,
//    or the source is handed down to each child of the target that has target points,
//    to be judged there with the target's own candidates;
//  - a target without children whose points the source's expansion reaches well gets the
//    expansion evaluated at its points, when that is cheaper than the direct sums;
//  - a pair that can descend no further is summed directly.
// Every element still reaches every target point exactly once. On a mesh whose elements
// fit their cells, between cells small against the wavelength, every pair passes and the
// plan is the lists'.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/common/symmetry_plane.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/octree.h"
#include "solver/fmm/translation_rule.h"

namespace orvanta {

// One list entry of a target cell.
struct PlanCandidate {
  std::int64_t cell = 0;
  bool direct = false;  // the lists want it summed directly; otherwise it is judged
};

// The lists' entries of target cell `target` (level 2 or deeper, with target points),
// appended to `out` in the order the passes should take them.
using PlanCandidates = std::function<void(std::int64_t target, std::vector<PlanCandidate>& out)>;

struct PlanSettings {
  std::int64_t max_order = 0;  // the order of input.fmm that caps every level
  double accuracy = 1e-3;      // expansion_accuracy of the run
  Complex k;
  std::int64_t rule_points = 1;  // of the rule in force: the cost of a direct sum per element
  // In a half space: every translation also reaches the target's image, and every
  // multipole evaluated at points also their mirror images; both must converge there too.
  std::optional<SymmetryPlane> image_plane;
  RuleDemands demands;
};

// What the order cap cost: the pairs that failed for their order alone, and what became
// of them. The run tells the user from these.
struct PlanReport {
  std::int64_t translations = 0;
  std::int64_t descended_for_order = 0;      // pairs taken to smaller cells because the order was too low
  std::int64_t direct_entries = 0;           // element-point pairs summed directly, in all
  std::int64_t direct_entries_for_order = 0;  // of them, those the order cap sent there
  std::int64_t point_evaluations = 0;        // multipole expansions evaluated at single points
  std::int64_t lifting_order = 0;            // the order that would let those pairs translate (0: none failed)
};

struct InteractionPlan {
  CellLists translations;         // per target cell, the sources translated into its local expansion
  CellLists direct;               // per target cell, the sources summed directly, in product order
  CellLists multipole_to_points;  // per target cell without children, the sources evaluated at its points
  // Per entry of multipole_to_points, the least distance from the source's centre at which
  // a point takes the expansion (0: every point); a nearer point sums the source's elements
  // directly. In a half space the point's mirror image must lie that far too.
  std::vector<double> multipole_reach;
  // Per level, the order its multipoles need as sources and its local expansions as targets.
  std::vector<std::int64_t> source_order;
  std::vector<std::int64_t> target_order;
  std::optional<SymmetryPlane> image_plane;  // that of the settings
  PlanReport report;
};

// Whether the point x takes the expansion of a multipole_to_points entry (centre, reach)
// rather than the direct sum of its source's elements.
inline bool reached_by_multipole(double reach, const Point3& centre, const Point3& x,
                                 const std::optional<SymmetryPlane>& image_plane) {
  if (reach <= 0.0) return true;
  const auto far_enough = [&](const Point3& y) {
    const Point3 r = difference(y, centre);
    return dot(r, r) >= reach * reach;
  };
  return far_enough(x) && (!image_plane || far_enough(mirrored(x, image_plane->axis)));
}

InteractionPlan build_interaction_plan(const Octree& tree, std::span<const CellExtent> extents,
                                       const TargetRuns& targets, const PlanSettings& settings,
                                       const PlanCandidates& candidates);

}  // namespace orvanta
