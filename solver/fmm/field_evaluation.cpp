#include "solver/fmm/field_evaluation.h"

#include <string_view>
#include <vector>

#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/field_downward_pass.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/field_upward_pass.h"
#include "solver/fmm/plan_report.h"
#include "solver/fmm/truncation_estimate.h"
#include "solver/common/available_memory.h"
#include "solver/common/stopwatch.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

BurtonMillerEquation field_equation(const RunParameters& run, const FrequencyState& state) {
  BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  eq.half_space = run.problem_space == half_space;
  if (eq.half_space) eq.plane = {static_cast<int>(run.SymPlane) - 1, run.RHCoef};
  return eq;
}

// The work of the evaluation, in rule-point kernel evaluations (a complex exponential and
// a division, about 40 ns): an expansion coefficient at a point costs a quarter of one,
// with the derivative half; a translation about 0.07 (p+1)^3, measured with the code's own
// operators at orders 10 to 20.
struct FieldWork {
  double fmm = 0.0;
  double direct = 0.0;
};

FieldWork estimate_work(const FieldTree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                        const ExpansionLayout& layout, std::int64_t nelem, std::int64_t nfield,
                        std::int64_t rule_points) {
  const auto size = [&](std::int64_t c) { return static_cast<double>(expansion_size(layout.order(tree, c))); };
  const auto cube = [&](std::int64_t c) {
    const double p1 = static_cast<double>(layout.order(tree, c) + 1);
    return p1 * p1 * p1;
  };
  const auto points = static_cast<double>(rule_points);
  FieldWork work;
  work.direct = static_cast<double>(nelem) * static_cast<double>(nfield) * points;
  work.fmm = static_cast<double>(plan.report.direct_entries) * points;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    if (tree.cell_level[c] < 2) continue;
    if (tree.is_leaf(c) && tree.cell_level[c] >= layout.first_source_level) {
      work.fmm += 0.25 * points * static_cast<double>(tree.count(c)) * size(c);
    }
    if (tree.cell_level[c] > layout.first_source_level && tree.count(c) > 0) work.fmm += 0.07 * cube(c);
    if (tree.cell_point_count[c] == 0) continue;
    if (tree.cell_level[c] > layout.first_target_level) work.fmm += 0.07 * cube(c);
    if (tree.is_leaf(c) && tree.cell_level[c] >= layout.first_target_level) {
      work.fmm += 0.5 * static_cast<double>(tree.cell_point_count[c]) * size(c);
    }
    for (const std::int64_t s : plan.translations.of(c)) work.fmm += 0.07 * std::max(cube(c), cube(s));
    for (std::int64_t j = plan.multipole_to_points.start[c]; j < plan.multipole_to_points.start[c + 1]; ++j) {
      const std::int64_t s = plan.multipole_to_points.cells[j];
      std::int64_t reached = 0;
      for (const std::int64_t i : targets.of(c)) {
        if (reached_by_multipole(plan.multipole_reach[j], tree.centre(s), targets.position[i], plan.image_plane)) {
          ++reached;
        }
      }
      work.fmm += 0.5 * static_cast<double>(reached) * size(s);
    }
  }
  return work;
}

// The FMM's own setup (the tree, the plan, the operators) costs some milliseconds that the
// estimate leaves out, and the estimate may be off by a factor of two: below these the
// direct evaluation is the safe choice. A direct evaluation of 4e6 rule-point kernels
// takes some 30 ms on eight threads.
constexpr double direct_work_worth_an_fmm = 4e6;
constexpr double largest_fmm_share_of_direct_work = 0.5;

constexpr std::string_view hand_on_warning =
    " Warning: the field FMM would take longer than the direct evaluation at this frequency;"
    " the field points are computed directly.";

bool fmm_saves_work(const FieldWork& work) {
  return work.direct >= direct_work_worth_an_fmm && work.fmm <= largest_fmm_share_of_direct_work * work.direct;
}

}  // namespace

FieldFmmPlan plan_field_fmm(const BoundaryModel& model, const FmmParameters& fmm, const BurtonMillerEquation& eq) {
  FieldFmmPlan planned;
  const FieldTreeLimits limits{fmm.max_level, fmm.max_leaf_elements, fmm.ncellmx, fmm.nleafmx};
  planned.tree =
      fmm_build_field_tree(model.centroid, model.field_xyz, model.field_box_corner, model.field_box_size, limits);
  const FieldTree& tree = planned.tree;
  const TargetRuns targets = tree.targets(model.field_xyz);
  planned.extents = measure_cell_extents(tree, source_triangles(model), targets);
  // The images weigh RHCoef: with none, nothing of them is evaluated.
  const bool images = eq.half_space && eq.plane.coefficient != 0.0;
  const PlanSettings settings{fmm.field_expansion_order, expansion_accuracy(fmm.tolerance), eq.k,
                              current_triangle_rule().npoints, images ? std::optional(eq.plane) : std::nullopt,
                              {true, model.ncell > 0}};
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
    textio::message(hand_on_warning);
    return false;
  }
  const FieldFmmPlan planned = plan_field_fmm(model, fmm, eq);
  const FieldTree& tree = planned.tree;
  const InteractionPlan& plan = planned.plan;
  const ExpansionLayout& layout = planned.layout;
  const TargetRuns targets = tree.targets(model.field_xyz);

  stages.tree = watch.lap();

  const FieldWork work = estimate_work(tree, targets, plan, layout, model.nelem, model.nfield, rule_points);
  if (only_if_faster && !fmm_saves_work(work)) {
    textio::message(hand_on_warning);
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

  field.reset(model.nfield, model.npanels);
  const std::vector<Point3> normals = field_point_normal(model);
  const PlanTranslations translations = build_plan_translations(tree, targets, plan, layout, eq);
  stages.operators = watch.lap();
  Expansions expansions(layout, eq.half_space);
  fmm_run_upward_pass_field(model, boundary, tree, layout, translations, eq.k, expansions);
  stages.upward = watch.lap();
  std::vector<Complex> dpdn(static_cast<std::size_t>(field.nfield));
  fmm_run_downward_pass_field(model, boundary, eq, normals, {tree, plan, layout, translations}, expansions,
                              {field.field_p, dpdn});
  stages.downward = watch.lap();
  complete_field_points(model, run, sources, state, eq, normals, user_field, dpdn, field);
  stages.completion = watch.lap();
  if (report != nullptr) {
    stages.cells = tree.cell_count();
    stages.levels = tree.nlevels;
    stages.translations = plan.report.translations;
    stages.point_evaluations = plan.report.point_evaluations;
    stages.direct_entries = plan.report.direct_entries;
    stages.operator_bytes = static_cast<std::int64_t>(translations.set.memory_bytes());
    stages.level_orders = layout.level_order;
    *report = stages;
  }
  return true;
}

}  // namespace

void fmm_evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                               const IncidentSources& sources, const FrequencyState& state,
                               const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                               FieldResults& field, FieldFmmReport* report) {
  evaluate_field_points(model, run, fmm, sources, state, field_equation(run, state), boundary, user_field, field,
                        false, report);
}

bool fmm_evaluate_field_points_if_faster(const BoundaryModel& model, const RunParameters& run,
                                         const FmmParameters& fmm, const IncidentSources& sources,
                                         const FrequencyState& state, const BoundarySolution& boundary,
                                         std::span<const IncidentValue> user_field, FieldResults& field) {
  return evaluate_field_points(model, run, fmm, sources, state, field_equation(run, state), boundary, user_field,
                               field, true, nullptr);
}

}  // namespace orvanta
