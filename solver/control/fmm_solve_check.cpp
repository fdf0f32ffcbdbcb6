#include "solver/control/fmm_solve_check.h"

#include "solver/control/fmm_value_checks.h"

namespace orvanta {

void check_fmm_solve_parameters(const RunParameters& run, const FmmParameters& fmm) {
  if (run.job_type != job_complete || run.solver_type != solver_fmm) return;
  const char* solver = "FMM solver";
  check_tree_limits(fmm, solver);
  check_octree_depth(fmm, solver);
  check_gmres_parameters(fmm, solver);
  require_fmm_range("expansion_order", fmm.expansion_order, 4, expansion_order_limit, solver);
}

}  // namespace orvanta
