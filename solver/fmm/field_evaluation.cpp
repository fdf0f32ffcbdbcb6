#include "solver/fmm/field_evaluation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_work.h"
#include "solver/fmm/field_downward_pass.h"
#include "solver/fmm/field_error_calibration.h"
#include "solver/fmm/field_error_estimate.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/field_upward_pass.h"
#include "solver/fmm/plan_report.h"
#include "solver/fmm/spherical_bessel.h"
#include "solver/fmm/truncation_estimate.h"
#include "solver/common/available_memory.h"
#include "solver/common/stopwatch.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

// Points listed by field cells have normals and take the velocity along them too.
bool points_take_velocities(const BoundaryModel& model) { return model.ncell > 0; }

// The parts of the work as the plan lays them out. In a half space with images, every sum
// at a point, every translation into a local expansion and every direct sum is taken twice
// (the real source and its image), the moments and the shifts between multipoles once.
FieldFmmWork estimate_work(const BoundaryModel& model, const FieldTree& tree, const TargetRuns& targets,
                           const InteractionPlan& plan, const ExpansionLayout& layout, Complex k,
                           std::int64_t rule_points, bool derivative) {
  const auto size = [&](std::int64_t c) { return static_cast<double>(expansion_size(layout.order(tree, c))); };
  const auto cube = [&](std::int64_t c) {
    const double p1 = static_cast<double>(layout.order(tree, c) + 1);
    return p1 * p1 * p1;
  };
  // The radial functions to `order` at x about the centre of cell c.
  const auto radial = [&](std::int64_t order, const Point3& x, std::int64_t c) {
    const Point3 r = difference(x, tree.centre(c));
    return spherical_bessel_steps(order, k * std::sqrt(dot(r, r)));
  };
  const auto points = static_cast<double>(rule_points);
  const double images = plan.image_plane ? 2.0 : 1.0;
  FieldFmmWork work;
  work.derivative = derivative;
  work.items = static_cast<double>(model.nelem + model.nfield);
  work.direct = images * static_cast<double>(model.nelem) * static_cast<double>(model.nfield) * points;
  work.direct_sums = images * static_cast<double>(plan.report.direct_entries) * points;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    if (tree.cell_level[c] < 2) continue;
    const std::int64_t p = layout.order(tree, c);
    if (tree.is_leaf(c) && tree.cell_level[c] >= layout.first_source_level) {
      work.moments += points * static_cast<double>(tree.count(c)) * size(c);
      for (const std::int64_t e : tree.elements_of(c)) work.radial_steps += points * radial(p, model.centroid[e], c);
    }
    if (tree.cell_level[c] > layout.first_source_level && tree.count(c) > 0) work.translations += cube(c);
    if (tree.cell_point_count[c] == 0) continue;
    if (tree.cell_level[c] > layout.first_target_level) work.translations += images * cube(c);
    if (tree.is_leaf(c) && tree.cell_level[c] >= layout.first_target_level) {
      work.expansion_values += images * static_cast<double>(tree.cell_point_count[c]) * size(c);
      for (const std::int64_t i : targets.of(c)) work.radial_steps += images * radial(p, targets.position[i], c);
    }
    for (const std::int64_t s : plan.translations.of(c)) work.translations += images * std::max(cube(c), cube(s));
    for (std::int64_t j = plan.multipole_to_points.start[c]; j < plan.multipole_to_points.start[c + 1]; ++j) {
      const std::int64_t s = plan.multipole_to_points.cells[j];
      const std::int64_t order = layout.order(tree, s);
      for (const std::int64_t i : targets.of(c)) {
        const Point3& x = targets.position[i];
        if (!reached_by_multipole(plan.multipole_reach[j], tree.centre(s), x, plan.image_plane)) continue;
        work.expansion_values += images * size(s);
        work.radial_steps += radial(order + 1, x, s);
        if (plan.image_plane) work.radial_steps += radial(order + 1, mirrored(x, plan.image_plane->axis), s);
      }
    }
  }
  return work;
}

// Below this work (element-point pairs x rule points; some 25 ms on eight threads) the
// tree, the plan and the operators weigh as much as the sums, and the estimate is least
// sure: there the FMM takes from 0.8 to 2.8 times the direct time.
constexpr double direct_work_worth_an_fmm = 4e6;
constexpr std::string_view too_little_work_warning =
    " Warning: too little work for the field FMM to save time; the field points are computed directly.";

std::string hand_on_warning() {
  return " Warning: the field FMM would take at least " + std::to_string(std::lround(100.0 * fmm_share_handed_on)) +
         " % of the time of the direct evaluation at this frequency; the field points are computed directly.";
}

bool fmm_hands_on(const FieldFmmWork& work) { return work.fmm() >= fmm_share_handed_on * work.direct; }

// A point goes to the direct evaluation where the estimate of what the expansions miss there
// (field_error_estimate.h) exceeds this many times the run's accuracy against the largest
// value of a column, whatever the sample of field_error_calibration.h finds. The estimate
// adds worst cases: on the benchmarks' spheres (uniform, with shells of points close by and
// grids far away) and head-like mesh it stayed below 75 times the accuracy while the errors
// measured stayed below a third of it; where the field is much weaker than what the points
// gather it lies orders of magnitude above.
constexpr double estimate_share_of_accuracy = 200.0;

constexpr std::string_view weak_field_warning =
    " Warning: the field is much weaker than what the points gather for the field FMM to reach the accuracy;"
    " the field points are computed directly.";

}  // namespace

double FieldFmmWork::fmm() const {
  return setup_per_item * items + moment_coefficient_per_rule_point * moments +
         translation_per_cubed_order * translations +
         coefficient_per_rule_point * (derivative ? 2.0 : 1.0) * expansion_values +
         radial_step_per_rule_point * radial_steps + direct_sum_per_rule_point * direct_sums;
}

FieldFmmPlan plan_field_fmm(const BoundaryModel& model, const FmmParameters& fmm, const BurtonMillerEquation& eq) {
  FieldFmmPlan planned;
  const FieldTreeLimits limits{fmm.max_level, fmm.max_leaf_elements, fmm.ncellmx, fmm.nleafmx};
  planned.tree =
      fmm_build_field_tree(model.centroid, model.field_xyz, model.field_box_corner, model.field_box_size, limits);
  const FieldTree& tree = planned.tree;
  const TargetRuns targets = tree.targets(model.field_xyz);
  planned.extents = measure_cell_extents(tree, source_triangles(model), targets);
  const PlanSettings settings{fmm.field_expansion_order, expansion_accuracy(fmm.tolerance), eq.k,
                              current_triangle_rule().npoints, eq.contributing_image_plane(),
                              {true, points_take_velocities(model)}};
  planned.plan = build_interaction_plan(tree, planned.extents, targets, settings,
                                        field_plan_candidates(tree, fmm.max_leaf_elements));
  planned.layout = plan_expansion_layout(tree, planned.extents, planned.plan, eq.k, fmm.field_expansion_order);
  return planned;
}

namespace {

bool evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                           const IncidentSources& sources, const FrequencyState& state, const BurtonMillerEquation& eq,
                           const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                           FieldResults& field, bool only_if_faster, FieldFmmReport* report) {
  Stopwatch watch;
  FieldFmmReport stages;
  if (model.nfield == 0) {
    field.reset(model.nfield, model.npanels);
    return true;
  }
  const std::int64_t rule_points = current_triangle_rule().npoints;
  // Too little work for the tree and the plan to pay: no need to build them to know.
  const double direct_work =
      static_cast<double>(model.nelem) * static_cast<double>(model.nfield) * static_cast<double>(rule_points);
  if (only_if_faster && direct_work < direct_work_worth_an_fmm) {
    textio::message(too_little_work_warning);
    return false;
  }
  const FieldFmmPlan planned = plan_field_fmm(model, fmm, eq);
  const FieldTree& tree = planned.tree;
  const InteractionPlan& plan = planned.plan;
  const ExpansionLayout& layout = planned.layout;
  const TargetRuns targets = tree.targets(model.field_xyz);

  stages.tree = watch.lap();

  const FieldFmmWork work =
      estimate_work(model, tree, targets, plan, layout, eq.k, rule_points, points_take_velocities(model));
  const bool hands_on = direct_work < direct_work_worth_an_fmm || fmm_hands_on(work);
  if (only_if_faster && hands_on) {
    textio::message(hand_on_warning());
    return false;
  }
  // Counted before anything is allocated: where the expansions and operators would not fit
  // in the memory left, the points are summed directly, which needs none.
  if (only_if_faster) {
    const std::uint64_t bytes =
        Expansions::bytes(layout, eq.half_space) + plan_translations_bytes(tree, targets, plan, layout, eq);
    if (bytes > available_memory_bytes()) {
      textio::message(" Warning: the field FMM needs more memory than the machine has left;"
                      " the field points are computed directly.");
      return false;
    }
  }
  const double pairs = static_cast<double>(model.nelem) * static_cast<double>(model.nfield);
  const OrderSetting setting{"field_expansion_order", fmm.field_expansion_order, field_expansion_order_limit};
  report_order_cap(plan.report, setting, static_cast<double>(plan.report.direct_entries_for_order) / pairs,
                   "the element-point pairs");

  // Filled apart from `field`, which a hand-on below must leave as it was.
  FieldResults result(model.nfield, model.npanels);
  const std::vector<Point3> normals = field_point_normal(model);
  const PlanTranslations translations = build_plan_translations(tree, targets, plan, layout, eq);
  stages.operators = watch.lap();
  Expansions expansions(layout, eq.half_space);
  fmm_run_upward_pass_field(model, boundary, tree, layout, translations, eq.k, expansions);
  stages.upward = watch.lap();
  std::vector<Complex> dpdn(static_cast<std::size_t>(result.nfield));
  fmm_run_downward_pass_field(model, boundary, eq, normals, {tree, plan, layout, translations}, expansions,
                              {result.field_p, dpdn});
  stages.downward = watch.lap();
  // The boundary sums, kept for the points that the direct evaluation takes over.
  std::vector<Complex> sums_p = result.field_p;
  std::vector<Complex> sums_dpdn = dpdn;
  complete_field_points(model, run, sources, state, eq, normals, user_field, dpdn, result);
  stages.completion = watch.lap();
  const FieldErrorBounds bounds =
      estimate_field_fmm_errors(model, boundary, tree, planned.extents, plan, layout, eq, normals);
  const double accuracy = expansion_accuracy(fmm.tolerance);
  const double omega_rou = state.omega * run.rou;
  const bool scattered = has_incident_field(sources, sources.user_incident_flag != 0);
  // The points whose direct sums take as long as the FMM.
  const double points_affordable =
      work.direct > 0.0 ? static_cast<double>(model.nfield) * work.fmm() / work.direct : 0.0;
  const FieldErrorCalibration calibration =
      calibrate_field_errors(bounds, {sums_p, sums_dpdn, result}, tree.point_perm, accuracy, omega_rou, scattered,
                             points_affordable, [&](std::span<const std::int64_t> points, std::span<Complex> p,
                                                    std::span<Complex> q) {
                               integrate_field_points_at(model, eq, boundary, normals, points, p, q);
                             });
  std::vector<std::int64_t> weak;
  std::ranges::set_union(
      points_beyond_share(bounds, result, estimate_share_of_accuracy * accuracy, omega_rou, scattered),
      calibration.beyond, std::back_inserter(weak));
  if (static_cast<double>(weak.size()) >= weak_share_handed_on * static_cast<double>(model.nfield)) {
    textio::message(weak_field_warning);
    if (only_if_faster) return false;
    weak.resize(static_cast<std::size_t>(model.nfield));
    std::iota(weak.begin(), weak.end(), std::int64_t{0});
  }
  if (!weak.empty()) {
    // The sampled points among them have their direct sums already.
    std::vector<std::int64_t> unsampled;
    for (const std::int64_t i : weak) {
      if (std::ranges::binary_search(calibration.sampled, i)) {
        sums_p[i] = calibration.direct_p[i];
        sums_dpdn[i] = calibration.direct_dpdn[i];
      } else {
        unsampled.push_back(i);
      }
    }
    integrate_field_points_at(model, eq, boundary, normals, unsampled, sums_p, sums_dpdn);
    result.reset(model.nfield, model.npanels);
    result.field_p = sums_p;
    complete_field_points(model, run, sources, state, eq, normals, user_field, sums_dpdn, result);
  }
  stages.weak_points = static_cast<std::int64_t>(weak.size());
  stages.sampled_points = static_cast<std::int64_t>(calibration.sampled.size());
  field = std::move(result);
  stages.weak_field = watch.lap();
  if (report != nullptr) {
    stages.cells = tree.cell_count();
    stages.levels = tree.nlevels;
    stages.translations = plan.report.translations;
    stages.point_evaluations = plan.report.point_evaluations;
    stages.direct_entries = plan.report.direct_entries;
    stages.operator_bytes = static_cast<std::int64_t>(translations.set.memory_bytes());
    stages.level_orders = layout.level_order;
    stages.work = work;
    stages.hands_on = hands_on;
    *report = stages;
  }
  return true;
}

}  // namespace

void fmm_evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                               const IncidentSources& sources, const FrequencyState& state,
                               const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                               FieldResults& field, FieldFmmReport* report) {
  evaluate_field_points(model, run, fmm, sources, state, make_burton_miller_equation(run, state), boundary, user_field, field,
                        false, report);
}

bool fmm_evaluate_field_points_if_faster(const BoundaryModel& model, const RunParameters& run,
                                         const FmmParameters& fmm, const IncidentSources& sources,
                                         const FrequencyState& state, const BoundarySolution& boundary,
                                         std::span<const IncidentValue> user_field, FieldResults& field) {
  return evaluate_field_points(model, run, fmm, sources, state, make_burton_miller_equation(run, state), boundary, user_field,
                               field, true, nullptr);
}

}  // namespace orvanta
