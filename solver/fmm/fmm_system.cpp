/*
 * Builds the FMM system of one frequency in two calls. plan_fmm_system takes the tree, turns
 * elements into source triangles, and measures cell extents against the collocation targets. From
 * those it picks the interaction plan and then the per-level expansion layout.
 * build_fmm_translations must come afterwards, since its operators are built from that plan and
 * layout.
 */
#include "solver/fmm/fmm_system.h"

#include <utility>

#include "solver/bem/dense_matrix.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/interaction_lists.h"
#include "solver/fmm/truncation_estimate.h"

namespace orvanta {

FmmSystem plan_fmm_system(const BoundaryModel& model, const BurtonMillerEquation& eq, SolveTree tree,
                          std::int64_t expansion_order, double tolerance) {
  FmmSystem system;
  system.model = &model;
  system.eq = eq;
  system.tree = std::move(tree);
  system.triangles = source_triangles(model);
  const SolveTree& t = system.tree;
  const TargetRuns targets = system.targets();
  system.extents = measure_cell_extents(t, system.triangles, targets);
  const PlanSettings settings{expansion_order, expansion_accuracy(tolerance), eq.k, current_triangle_rule().npoints,
                              eq.contributing_image_plane(), {}};
  // The plan must exist before the layout, which is derived from it.
  system.plan = build_interaction_plan(t, system.extents, targets, settings, solve_plan_candidates(t, expansion_order));
  system.layout = plan_expansion_layout(t, system.extents, system.plan, eq.k, expansion_order);
  return system;
}

void build_fmm_translations(FmmSystem& system) {
  system.translations = build_plan_translations(system.tree, system.targets(), system.plan, system.layout, system.eq);
}

}  // namespace orvanta
