#include "solver/fmm/fmm_system.h"

#include <utility>

#include "solver/bem/dense_matrix.h"
#include "solver/fmm/leaf_moments.h"

namespace orvanta {

FmmSystem make_fmm_system(const BoundaryModel& model, const BurtonMillerEquation& eq, SolveTree tree,
                          std::int64_t expansion_order, double tolerance) {
  FmmSystem system;
  system.model = &model;
  system.eq = eq;
  system.tree = std::move(tree);
  system.triangles = source_triangles(model);
  const SolveTree& t = system.tree;
  system.extents = measure_cell_extents(element_runs_of(t), system.triangles);
  system.plan = plan_interactions(system.tree, system.extents, expansion_order);
  system.layout = plan_expansions(system.tree, system.extents, system.plan, eq.k, expansion_order, tolerance);
  system.translations = build_solve_translations(system.tree, system.plan, system.layout, eq);
  if (expansion_accuracy(tolerance) >= smallest_accuracy_of_kept_moments) system.moments = keep_element_moments(system);
  return system;
}

}  // namespace orvanta
