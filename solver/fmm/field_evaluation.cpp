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
#include "textio/format.h"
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

constexpr std::string_view too_little_memory_warning =
    " Warning: the field FMM needs more memory than the machine has left; the field points are computed directly.";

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

// The FMM's boundary sums, the stages timed on `watch` into `stages` where given.
FmmBoundarySums timed_boundary_sums(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                    const BoundarySolution& boundary, const FieldFmmPlan& planned,
                                    std::span<const Point3> normals, Stopwatch& watch, FieldFmmReport* stages) {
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

}  // namespace

FmmBoundarySums fmm_boundary_sums(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                  const BoundarySolution& boundary, const FieldFmmPlan& planned,
                                  std::span<const Point3> normals, FieldFmmReport* stages) {
  Stopwatch watch;
  return timed_boundary_sums(model, eq, boundary, planned, normals, watch, stages);
}

namespace {

// The objects of one field evaluation, travelling together.
struct FieldRun {
  const BoundaryModel& model;
  const RunParameters& run;
  const FmmParameters& fmm;
  const IncidentSources& sources;
  const FrequencyState& state;
  BurtonMillerEquation eq;
  BoundarySolution boundary;
  std::span<const IncidentValue> user_field;
  // Whether the points go to the direct evaluation where the FMM does not pay; a forced
  // run takes the FMM whatever it costs.
  bool only_if_faster = false;

  FieldCompletion completion(std::span<const Point3> normals) const {
    return {model, run, sources, state, eq, normals, user_field};
  }
};

// What the FMM's road builds on its way, for the results and the report. One stopwatch
// times its stages.
struct FmmPass {
  Stopwatch watch;
  FieldFmmReport stages;
  FieldFmmPlan planned;
  std::vector<Point3> normals;
  FmmBoundarySums sums;        // the FMM's own, then with the weak points' direct sums
  FieldResults result;         // completed from the sums, apart from the caller's field
  FieldErrorCalibration weak;  // the points too weak for the FMM
};

// Which way the points go.
enum class Route {
  direct,              // every point to the direct evaluation, with a warning that says why
  fmm,                 // every point by the FMM
  fmm_with_hand_on,    // by the FMM, the points too weak for it by the direct sums
};

Route direct_because(std::string_view warning) {
  textio::message(warning);
  return Route::direct;
}

// Whether the FMM's expansions and operators fit in the memory left (the direct sums need
// none); counted before anything is allocated.
bool fits_in_memory(const FieldRun& r, const FieldFmmPlan& planned) {
  const FieldTree& tree = planned.tree;
  const std::uint64_t bytes =
      Expansions::bytes(planned.layout, r.eq.half_space) +
      plan_translations_bytes(tree, tree.targets(r.model.field_xyz), planned.plan, planned.layout, r.eq);
  return bytes <= available_memory_bytes();
}

// The points too weak for the FMM's accuracy (field_error_calibration.h), from its boundary
// sums and the results completed from them.
FieldErrorCalibration weak_field_points(const FieldRun& r, const FmmPass& pass) {
  const FieldFmmPlan& planned = pass.planned;
  const FieldErrorBounds bounds = estimate_field_fmm_errors(r.model, r.boundary, planned.tree, planned.extents,
                                                            planned.plan, planned.layout, r.eq, pass.normals);
  const FieldFmmWork& work = pass.stages.work;
  WeakFieldSettings settings;
  settings.accuracy = expansion_accuracy(r.fmm.tolerance);
  settings.omega_rou = r.state.omega * r.run.rou;
  settings.rho_c = r.run.rou * r.run.cspeed;
  settings.scattered = has_incident_field(r.sources, r.sources.user_incident_flag != 0);
  settings.points_affordable =
      work.direct > 0.0 ? static_cast<double>(r.model.nfield) * work.fmm() / work.direct : 0.0;
  return calibrate_field_errors(
      bounds, {pass.sums.p, pass.sums.dpdn, pass.result}, planned.tree.point_perm, settings,
      [&](std::span<const std::int64_t> points, std::span<Complex> p, std::span<Complex> dpdn) {
        integrate_field_points_at(r.model, r.eq, r.boundary, pass.normals, points, p, dpdn);
      });
}

// The one place that decides how the points are evaluated, top to bottom: the direct
// evaluation where the FMM cannot pay (too little work, an estimated time near the direct
// one, too little memory), the FMM otherwise, and where the field proves too weak for it
// the direct sums at the weak points, or at all of them. Says why where the points go
// direct. On the FMM's routes `pass` holds its sums and the results completed from them.
Route choose_route(const FieldRun& r, FmmPass& pass) {
  const BoundaryModel& model = r.model;
  const std::int64_t rule_points = current_triangle_rule().npoints;
  const double direct_work =
      static_cast<double>(model.nelem) * static_cast<double>(model.nfield) * static_cast<double>(rule_points);
  // Too little work for the tree and the plan to pay: no need to build them to know.
  const bool too_little_work = direct_work < direct_work_worth_an_fmm;
  if (r.only_if_faster && too_little_work) return direct_because(too_little_work_warning);

  pass.planned = plan_field_fmm(model, r.fmm, r.eq);
  const FieldFmmPlan& planned = pass.planned;
  pass.stages.tree = pass.watch.lap();
  pass.stages.work = estimate_work(model, planned.tree, planned.tree.targets(model.field_xyz), planned.plan,
                                   planned.layout, r.eq.k, rule_points, points_take_velocities(model));
  pass.stages.hands_on = too_little_work || fmm_hands_on(pass.stages.work);
  if (r.only_if_faster && pass.stages.hands_on) return direct_because(hand_on_warning());
  if (r.only_if_faster && !fits_in_memory(r, planned)) return direct_because(too_little_memory_warning);

  const double pairs = static_cast<double>(model.nelem) * static_cast<double>(model.nfield);
  const OrderSetting setting{"field_expansion_order", r.fmm.field_expansion_order, field_expansion_order_limit};
  report_order_cap(planned.plan.report, setting,
                   static_cast<double>(planned.plan.report.direct_entries_for_order) / pairs,
                   "the element-point pairs");
  pass.normals = field_point_normal(model);
  pass.sums = timed_boundary_sums(model, r.eq, r.boundary, planned, pass.normals, pass.watch, &pass.stages);
  // The derivative completed is a copy: the check below weighs the FMM's own.
  pass.result = FieldResults(model.nfield, model.npanels);
  pass.result.field_p = pass.sums.p;
  std::vector<Complex> dpdn = pass.sums.dpdn;
  complete_field_points(r.completion(pass.normals), dpdn, pass.result);
  pass.stages.completion = pass.watch.lap();

  pass.weak = weak_field_points(r, pass);
  if (pass.weak.all_points) {
    textio::message(weak_field_warning);
    if (r.only_if_faster) return Route::direct;
  }
  return pass.weak.beyond.empty() ? Route::fmm : Route::fmm_with_hand_on;
}

// The weak points take the direct evaluation's sums (the sampled ones have theirs already)
// and their results are completed from them.
void hand_on(const FieldRun& r, FmmPass& pass) {
  const FieldErrorCalibration& weak = pass.weak;
  FmmBoundarySums& sums = pass.sums;
  std::vector<std::int64_t> unsampled;
  for (const std::int64_t i : weak.beyond) {
    if (std::ranges::binary_search(weak.sampled, i)) {
      sums.p[i] = weak.direct_p[i];
      sums.dpdn[i] = weak.direct_dpdn[i];
    } else {
      unsampled.push_back(i);
    }
  }
  integrate_field_points_at(r.model, r.eq, r.boundary, pass.normals, unsampled, sums.p, sums.dpdn);
  for (const std::int64_t i : weak.beyond) pass.result.field_p[i] = sums.p[i];
  complete_field_points_at(r.completion(pass.normals), weak.beyond, sums.dpdn, pass.result);
}

// A count with its thousands grouped: 5,896.
std::string grouped(std::int64_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Tells output.log how many of the points the FMM gave and how many the direct sums.
void log_point_count(std::int64_t points, std::int64_t direct) {
  std::string text(" ");
  text += grouped(points - direct);
  text += " of " + grouped(points) + " field points by FMM, " + grouped(direct) + " directly";
  textio::write_log(textio::free_form_line({text}));
}

bool evaluate_field_points(const FieldRun& r, FieldResults& field, FieldFmmReport* report) {
  const BoundaryModel& model = r.model;
  if (model.nfield == 0) {
    field.reset(model.nfield, model.npanels);
    return true;
  }
  FmmPass pass;
  const Route route = choose_route(r, pass);
  if (route == Route::direct) {
    log_point_count(model.nfield, model.nfield);
    return false;
  }
  if (route == Route::fmm_with_hand_on) hand_on(r, pass);
  field = std::move(pass.result);
  FieldFmmReport& stages = pass.stages;
  stages.weak_points = static_cast<std::int64_t>(pass.weak.beyond.size());
  stages.sampled_points = static_cast<std::int64_t>(pass.weak.sampled.size());
  stages.weak_field = pass.watch.lap();
  log_point_count(model.nfield, stages.weak_points);
  if (report != nullptr) {
    const FieldFmmPlan& planned = pass.planned;
    stages.cells = planned.tree.cell_count();
    stages.levels = planned.tree.nlevels;
    stages.translations = planned.plan.report.translations;
    stages.point_evaluations = planned.plan.report.point_evaluations;
    stages.direct_entries = planned.plan.report.direct_entries;
    stages.level_orders = planned.layout.level_order;
    *report = std::move(stages);
  }
  return true;
}

}  // namespace

void fmm_evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                               const IncidentSources& sources, const FrequencyState& state,
                               const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                               FieldResults& field, FieldFmmReport* report) {
  const FieldRun r{model, run, fmm, sources, state, make_burton_miller_equation(run, state), boundary, user_field,
                   false};
  evaluate_field_points(r, field, report);
}

bool fmm_evaluate_field_points_if_faster(const BoundaryModel& model, const RunParameters& run,
                                         const FmmParameters& fmm, const IncidentSources& sources,
                                         const FrequencyState& state, const BoundarySolution& boundary,
                                         std::span<const IncidentValue> user_field, FieldResults& field) {
  const FieldRun r{model, run, fmm, sources, state, make_burton_miller_equation(run, state), boundary, user_field,
                   true};
  return evaluate_field_points(r, field, nullptr);
}

}  // namespace orvanta
