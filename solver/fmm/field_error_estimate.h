#pragma once
// What the expansions of the field FMM may miss at each point, in the units of the field.
// The pair plan holds every pair to the run's accuracy against what that pair gathers, so
// a point whose field is much weaker than what reaches it by expansions (the layers of a
// closed body cancelling at a low frequency, a body beside its own image) can miss the
// accuracy against the field by far. This adds up, per point, every expansion that reaches
// it, each as the translation rule judges it (translation_rule.h):
//  - the largest its sources can give at the points: per cell, the sum of area |q| and of
//    area |p| over its elements, times the largest the kernels reach between the cell's
//    vertices and the points, so that no cancellation between its elements, or between
//    them and their images, counts;
//  - times the estimated truncation error of the expansion at the order its level has
//    (truncation_estimate.h): a translation misses its multipole's tail at the points and
//    its local expansion's tail from the sources' vertices (into a local expansion of lower
//    order than a multipole whose elements sit off its centre, from the whole sphere about
//    that centre too); each re-expansion into a child of lower order misses what it does
//    not carry; a multipole evaluated at points misses its tail there. The derivative
//    misses more (derivative_error_factor).
// The near sums are exact and count nothing. The estimate sums worst cases: on smooth
// fields it lies far above the errors measured.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/field_points.h"
#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/level_orders.h"

namespace orvanta {

// Per field point, the estimate of the error of the boundary-integral pressure and of its
// derivative along the point's normal (zero where the point has none: the FMM takes no
// derivative there).
struct FieldErrorBounds {
  std::vector<double> p;
  std::vector<double> dpdn;
  // What reaches the point through the expansions, at the largest the kernels reach.
  std::vector<double> reach_p;
  std::vector<double> reach_dpdn;
};

FieldErrorBounds estimate_field_fmm_errors(const BoundaryModel& model, const BoundarySolution& boundary,
                                           const FieldTree& tree, std::span<const CellExtent> extents,
                                           const InteractionPlan& plan, const ExpansionLayout& layout,
                                           const BurtonMillerEquation& eq, std::span<const Point3> normals);

}  // namespace orvanta
