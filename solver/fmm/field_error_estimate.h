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

// A column whose largest value lies below this share of what reaches its points is zero to
// the rounding of either evaluation (the direct sums round to some 1e-14 of what a point
// gathers over thousands of elements), as the normal velocity on a plane through a
// pulsating sphere: the accuracy against its largest value means nothing there.
inline constexpr double rounding_share = 1e-12;

// One column of the results with the estimate at its points.
struct EstimatedColumn {
  std::span<const Complex> values;
  std::span<const double> bounds;  // those of the pressure, or of dp/dn for a velocity
  std::span<const double> reach;
  double scale = 1.0;              // the bounds over this are in the units of the values
  bool derivative = false;         // a velocity: its bounds are those of dp/dn
};

// Passes over the points that number fewer than this run on one thread: waking the others
// costs more than the pass.
inline constexpr std::int64_t points_worth_threads = 20000;

// The largest |value| of `column` less `times` its point's estimate (in the units of the
// values), so that an error of up to that cannot make it; with `times` 0 the largest |value|.
double largest_value(const EstimatedColumn& column, double times);

// The most that reaches one of the column's points, in the units of its values.
double largest_reach(const EstimatedColumn& column);

// Whether a column whose largest value is `largest`, with `reached` the most that reaches
// its points, holds more than rounding: the accuracy is judged against it only then.
inline bool above_rounding(double largest, double reached) { return largest > rounding_share * reached; }

// The columns the accuracy holds for: the total pressure and normal velocity and, where the
// run has an incident field (`scattered`), their scattered parts; the velocity's estimate
// is that of dp/dn over omega rou.
std::vector<EstimatedColumn> estimated_columns(const FieldErrorBounds& bounds, const FieldResults& field,
                                               double omega_rou, bool scattered);

// The points whose estimate exceeds `share` of the largest value of a column: the total
// pressure and normal velocity and, where the run has an incident field, their scattered
// parts (`scattered`). The largest values are taken from the FMM's own, each less its
// point's estimate, so that an error cannot make them; the velocity's estimate is that of
// dp/dn over omega rou. A column zero to rounding against what reaches its points is left out. In
// point order.
std::vector<std::int64_t> points_beyond_share(const FieldErrorBounds& bounds, const FieldResults& field, double share,
                                              double omega_rou, bool scattered);

}  // namespace orvanta
