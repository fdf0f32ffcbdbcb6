#pragma once
// Pressure and normal velocity at the field points by the fast multipole method: the
// field tree over the elements and the points, its pair plan and per-level orders (capped
// by fmm.field_expansion_order), multipoles of the boundary layer potentials, local
// expansions of the distant elements, multipole expansions evaluated at points too far
// from their cell's centre for a local one, and direct sums of the nearby elements; then
// the same scattered copies, incident fields, velocity and user field as the direct
// evaluation. The tree takes max_level, max_leaf_elements, ncellmx and nleafmx of
// input.fmm and the field-point cube of the model; the plan the accuracy of the GMRES
// tolerance. panel_p is left zero (the run has one panel on this road).
//
// Where the field at a point is much weaker than what reaches it through the expansions
// (their errors are held against what the point gathers), the point takes the direct
// evaluation's sums instead, and all the points do where nearly all are that weak
// (field_error_calibration.h decides which, from the estimate of field_error_estimate.h).
//
// The run takes the FMM only where it is faster: where the plan's estimated time is at
// least fmm_share_handed_on of the direct evaluation's (a few points far from a large
// model, cells so large in wavelengths that most pairs are summed directly anyway,
// multipoles evaluated at points many wavelengths away), or where there is too little
// work for the tree to pay, it says so and hands the points to the direct evaluation
// (fmm_evaluate_field_points_if_faster).
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/field_points.h"
#include "solver/bem/collocation_entry.h"
#include "solver/common/fmm_parameters.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/level_orders.h"

namespace orvanta {

// The run hands on where the estimate puts the FMM at this share of the direct time or
// more. The estimate predicts the measured share within about 10 % (5 % rms): in the
// benchmark the FMM then runs wherever it takes less than 0.9 of the direct time, and
// nowhere it takes longer than the direct evaluation.
inline constexpr double fmm_share_handed_on = 0.95;

// The work of one evaluation by the FMM, by its parts as the plan counts them, and that of
// the direct evaluation of the same points, in rule-point kernels (expansion_work.h).
struct FieldFmmWork {
  double items = 0.0;             // elements and points: the tree, the plan, the operators
  double moments = 0.0;           // elements' moments: rule points x coefficients
  double translations = 0.0;      // shifts and translations: the sum of (p + 1)^3
  double expansion_values = 0.0;  // local and multipole expansions at points: points x coefficients
  double radial_steps = 0.0;      // the radial functions of all of them (spherical_bessel_steps)
  double direct_sums = 0.0;       // the plan's direct sums: element-point pairs x rule points
  double direct = 0.0;            // the direct evaluation: element-point pairs x rule points
  bool derivative = false;        // the points take the normal derivative as well
  // The parts weighed by their costs: the FMM's time in that of direct kernels.
  double fmm() const;
};

// Wall-clock seconds of the stages of one evaluation and the sizes behind them, for the
// benchmark.
struct FieldFmmReport {
  double tree = 0.0;        // tree, extents, pair plan, expansion layout
  double operators = 0.0;   // translation operators
  double upward = 0.0;      // moments and multipole shifts
  double downward = 0.0;    // local expansions, near sums, evaluations
  double completion = 0.0;  // incident fields, velocities
  double weak_field = 0.0;  // the estimate, its sample, the points handed to the direct sums
  std::int64_t cells = 0;
  std::int64_t levels = 0;
  std::int64_t translations = 0;
  std::int64_t point_evaluations = 0;
  std::int64_t direct_entries = 0;
  std::int64_t operator_bytes = 0;
  std::int64_t weak_points = 0;     // points whose sums the direct evaluation gave, the field there too weak
  std::int64_t sampled_points = 0;  // points summed directly to check the estimate
  std::vector<std::int64_t> level_orders;
  FieldFmmWork work;
  bool hands_on = false;  // whether the run, not forced, would give the points to the direct evaluation
};

// The field tree of a model's elements and field points, with the pair plan and the
// expansion layout the evaluation takes (the field rule in force).
struct FieldFmmPlan {
  FieldTree tree;
  std::vector<CellExtent> extents;
  InteractionPlan plan;
  ExpansionLayout layout;
};

FieldFmmPlan plan_field_fmm(const BoundaryModel& model, const FmmParameters& fmm, const BurtonMillerEquation& eq);

// The FMM's boundary sums at every point: the pressure and its derivative along the
// point's normal (zero where the point has none), as the expansions give them, before any
// point is handed to the direct evaluation.
struct FmmBoundarySums {
  std::vector<Complex> p;
  std::vector<Complex> dpdn;
};

// With `stages`, the operators, upward and downward passes timed into it.
FmmBoundarySums fmm_boundary_sums(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                  const BoundarySolution& boundary, const FieldFmmPlan& planned,
                                  std::span<const Point3> normals, FieldFmmReport* stages = nullptr);

// In the full space or the half space of run.problem_space; with `report`, the stages timed.
void fmm_evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                               const IncidentSources& sources, const FrequencyState& state,
                               const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                               FieldResults& field, FieldFmmReport* report = nullptr);

// The same where it is faster than the direct evaluation and the field not too weak for it
// at nearly every point; otherwise writes the warning that hands the points on and returns
// false, `field` untouched. Either way output.log counts the points the FMM gave and those
// the direct sums gave ("5,412 of 5,896 field points by FMM, 484 directly"); the forced
// evaluation counts them too.
bool fmm_evaluate_field_points_if_faster(const BoundaryModel& model, const RunParameters& run,
                                         const FmmParameters& fmm, const IncidentSources& sources,
                                         const FrequencyState& state, const BoundarySolution& boundary,
                                         std::span<const IncidentValue> user_field, FieldResults& field);

}  // namespace orvanta
