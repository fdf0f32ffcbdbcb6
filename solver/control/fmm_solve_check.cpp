#include "solver/control/fmm_solve_check.h"

#include <algorithm>

#include "solver/control/fmm_value_checks.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

namespace {

const char* fmm_solver = "FMM solver";

bool solves_by_fmm(const RunParameters& run) { return run.job_type == job_complete && run.solver_type == solver_fmm; }

}  // namespace

void check_fmm_solve_parameters(const RunParameters& run, const FmmParameters& fmm) {
  if (!solves_by_fmm(run)) return;
  check_tree_limits(fmm, fmm_solver);
  check_octree_depth(fmm, fmm_solver);
  check_gmres_parameters(fmm, fmm_solver);
  require_fmm_range("expansion_order", fmm.expansion_order, 4, expansion_order_limit, fmm_solver);
}

void check_fmm_solve_tree(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!solves_by_fmm(run)) return;
  // Built without limits, the tree shows what it needs; the solve of every frequency
  // builds the same one.
  const SolveTreeLimits unlimited{fmm.max_leaf_elements, fmm.max_level, no_upper_bound, no_upper_bound,
                                  no_upper_bound};
  const SolveTree tree = fmm_build_solve_tree(model.centroid, {model.box_corner, model.box_size}, unlimited);
  const char* structure = "octree";
  require_room_for_model("ncellmx", fmm.ncellmx, tree.cell_count(), fmm_solver, structure);
  require_room_for_model("nleafmx", fmm.nleafmx, tree.leaf_count(), fmm_solver, structure);
  // The leaf blocks of the preconditioner may take max(nstk, fmm_least_temp_limit) words.
  if (tree.leaf_block_words > std::max(fmm.nstk, fmm_least_temp_limit)) {
    require_room_for_model("nstk", fmm.nstk, tree.leaf_block_words, fmm_solver, "leaf blocks");
  }
}

}  // namespace orvanta
