#include "solver/fmm/fmm_system.h"

#include <utility>

#include "solver/bem/dense_matrix.h"

namespace orvanta {

FmmSystem make_fmm_system(const BoundaryModel& model, const BurtonMillerEquation& eq, SolveTree tree,
                          std::int64_t expansion_order) {
  FmmSystem system;
  system.model = &model;
  system.eq = eq;
  system.tree = std::move(tree);
  system.plan = plan_interactions(system.tree, expansion_order);
  system.layout = plan_expansions(system.tree, eq.k, expansion_order);
  system.translations = build_solve_translations(system.tree, system.plan, system.layout, eq);
  system.triangles = source_triangles(model);
  return system;
}

}  // namespace orvanta
