/*
 * Checks the ACA settings before the frequency loop, only when the complete job uses solver_type
 * 2. The parameter check needs no model. The tree check builds the model's cluster tree once and
 * compares its cluster and leaf counts with ncellmx and nleafmx.
 */
#include "solver/control/aca_solve_check.h"

#include "solver/aca/aca_solve.h"
#include "solver/aca/cluster_tree.h"
#include "solver/control/fmm_value_checks.h"

namespace orvanta {

namespace {

const char* aca_solver = "ACA solver";

// Every other pairing of job and solver returns at once.
bool solves_by_aca(const RunParameters& run) { return run.job_type == job_complete && run.solver_type == solver_aca; }

}  // namespace

void check_aca_solve_parameters(const RunParameters& run, const FmmParameters& fmm) {
  if (!solves_by_aca(run)) return;
  check_tree_limits(fmm, aca_solver);
  check_gmres_parameters(fmm, aca_solver);
  // With no_lower_bound, only the upper limit of the least rank is checked here.
  require_fmm_range("expansion_order", fmm.expansion_order, no_lower_bound, expansion_order_limit, aca_solver);
}

void check_aca_cluster_tree(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!solves_by_aca(run)) return;
  // The leaf size does not depend on the wave number, so any k gives the tree of every
  // frequency.
  const std::int64_t leaf_size = aca_sizes(model.nelem, model.box_size, Complex{}, fmm).leaf_size;
  const ClusterTree tree = aca_build_cluster_tree(model.centroid, leaf_size, no_upper_bound, no_upper_bound);
  const char* structure = "cluster tree";
  require_room_for_model("ncellmx", fmm.ncellmx, tree.cluster_total(), aca_solver, structure);
  require_room_for_model("nleafmx", fmm.nleafmx, static_cast<std::int64_t>(tree.leaves.size()), aca_solver, structure);
}

}  // namespace orvanta
