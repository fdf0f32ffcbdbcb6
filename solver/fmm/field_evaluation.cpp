#include "solver/fmm/field_evaluation.h"

#include <algorithm>
#include <cmath>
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
    if (tree.cell_level[c] < first_translated_level) continue;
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

FmmBoundarySums fmm_boundary_sums(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                  const BoundarySolution& boundary, const FieldFmmPlan& planned,
                                  std::span<const Point3> normals, FieldFmmReport* stages) {
  Stopwatch watch;
  const FieldTree& tree = planned.tree;
  const PlanTranslations translations =
      build_plan_translations(tree, tree.targets(model.field_xyz), planned.plan, planned.layout, eq);
  const double operators = watch.lap();
  Expansions expansions(planned.layout, eq.half_space);
  fmm_run_upward_pass_field(model, boundary, tree, planned.layout, translations, eq.k, expansions);
  const double upward = watch.lap();
  FmmBoundarySums sums{std::vector<Complex>(static_cast<std::size_t>(model.nfield)),
                       std::vector<Complex>(static_cast<std::size_t>(model.nfield))};
  fmm_run_downward_pass_field(model, boundary, eq, normals, {tree, planned.plan, planned.layout, translations},
                              expansions, {sums.p, sums.dpdn});
  if (stages != nullptr) {
    stages->operators = operators;
    stages->upward = upward;
    stages->downward = watch.lap();
    stages->operator_bytes = static_cast<std::int64_t>(translations.set.memory_bytes());
  }
  return sums;
}

namespace {

// Whether the run takes the FMM at all: not where it is not faster than the direct
// evaluation, nor where its expansions and operators would not fit in the memory left (the
// direct sums need none); counted before anything is allocated. Says why where it does not.
bool fmm_pays(const BoundaryModel& model, const FieldFmmPlan& planned, const BurtonMillerEquation& eq,
              bool hands_on) {
  if (hands_on) {
    textio::message(hand_on_warning());
    return false;
  }
  const FieldTree& tree = planned.tree;
  const std::uint64_t bytes =
      Expansions::bytes(planned.layout, eq.half_space) +
      plan_translations_bytes(tree, tree.targets(model.field_xyz), planned.plan, planned.layout, eq);
  if (bytes > available_memory_bytes()) {
    textio::message(" Warning: the field FMM needs more memory than the machine has left;"
                    " the field points are computed directly.");
    return false;
  }
  return true;
}

// The points too weak for the FMM's accuracy (field_error_calibration.h), from its boundary
// sums and the completed results.
FieldErrorCalibration weak_field_points(const BoundaryModel& model, const RunParameters& run,
                                        const IncidentSources& sources, const FrequencyState& state,
                                        const BurtonMillerEquation& eq, const BoundarySolution& boundary,
                                        const FmmParameters& fmm, const FieldFmmPlan& planned,
                                        const FieldFmmWork& work, std::span<const Point3> normals,
                                        const FmmBoundarySums& sums, const FieldResults& result) {
  const FieldErrorBounds bounds = estimate_field_fmm_errors(model, boundary, planned.tree, planned.extents,
                                                            planned.plan, planned.layout, eq, normals);
  WeakFieldSettings settings;
  settings.accuracy = expansion_accuracy(fmm.tolerance);
  settings.omega_rou = state.omega * run.rou;
  settings.rho_c = run.rou * run.cspeed;
  settings.scattered = has_incident_field(sources, sources.user_incident_flag != 0);
  settings.points_affordable =
      work.direct > 0.0 ? static_cast<double>(model.nfield) * work.fmm() / work.direct : 0.0;
  return calibrate_field_errors(
      bounds, {sums.p, sums.dpdn, result}, planned.tree.point_perm, settings,
      [&](std::span<const std::int64_t> points, std::span<Complex> p, std::span<Complex> dpdn) {
        integrate_field_points_at(model, eq, boundary, normals, points, p, dpdn);
      });
}

// The results again, with the direct evaluation's sums at the weak points: the sampled
// ones have theirs already.
void hand_on(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
             const FrequencyState& state, const BurtonMillerEquation& eq, const BoundarySolution& boundary,
             std::span<const Point3> normals, std::span<const IncidentValue> user_field,
             const FieldErrorCalibration& weak, FmmBoundarySums& sums, FieldResults& result) {
  std::vector<std::int64_t> unsampled;
  for (const std::int64_t i : weak.beyond) {
    if (std::ranges::binary_search(weak.sampled, i)) {
      sums.p[i] = weak.direct_p[i];
      sums.dpdn[i] = weak.direct_dpdn[i];
    } else {
      unsampled.push_back(i);
    }
  }
  integrate_field_points_at(model, eq, boundary, normals, unsampled, sums.p, sums.dpdn);
  result.reset(model.nfield, model.npanels);
  result.field_p = sums.p;
  complete_field_points(model, run, sources, state, eq, normals, user_field, sums.dpdn, result);
}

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
  const InteractionPlan& plan = planned.plan;
  stages.tree = watch.lap();
  stages.work = estimate_work(model, planned.tree, planned.tree.targets(model.field_xyz), plan, planned.layout,
                              eq.k, rule_points, points_take_velocities(model));
  stages.hands_on = direct_work < direct_work_worth_an_fmm || fmm_hands_on(stages.work);
  if (only_if_faster && !fmm_pays(model, planned, eq, stages.hands_on)) return false;
  const double pairs = static_cast<double>(model.nelem) * static_cast<double>(model.nfield);
  const OrderSetting setting{"field_expansion_order", fmm.field_expansion_order, field_expansion_order_limit};
  report_order_cap(plan.report, setting, static_cast<double>(plan.report.direct_entries_for_order) / pairs,
                   "the element-point pairs");

  const std::vector<Point3> normals = field_point_normal(model);
  const double preparing = watch.lap();
  FmmBoundarySums sums = fmm_boundary_sums(model, eq, boundary, planned, normals, &stages);
  stages.operators += preparing;
  watch.lap();
  // Filled apart from `field`, which a hand-on below must leave as it was.
  FieldResults result(model.nfield, model.npanels);
  result.field_p = sums.p;
  std::vector<Complex> dpdn = sums.dpdn;
  complete_field_points(model, run, sources, state, eq, normals, user_field, dpdn, result);
  stages.completion = watch.lap();
  const FieldErrorCalibration weak =
      weak_field_points(model, run, sources, state, eq, boundary, fmm, planned, stages.work, normals, sums, result);
  if (weak.all_points) {
    textio::message(weak_field_warning);
    if (only_if_faster) return false;
  }
  if (!weak.beyond.empty()) hand_on(model, run, sources, state, eq, boundary, normals, user_field, weak, sums, result);
  stages.weak_points = static_cast<std::int64_t>(weak.beyond.size());
  stages.sampled_points = static_cast<std::int64_t>(weak.sampled.size());
  field = std::move(result);
  stages.weak_field = watch.lap();
  if (report != nullptr) {
    stages.cells = planned.tree.cell_count();
    stages.levels = planned.tree.nlevels;
    stages.translations = plan.report.translations;
    stages.point_evaluations = plan.report.point_evaluations;
    stages.direct_entries = plan.report.direct_entries;
    stages.level_orders = planned.layout.level_order;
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
