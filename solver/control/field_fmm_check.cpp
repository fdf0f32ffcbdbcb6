#include "solver/control/field_fmm_check.h"

#include "solver/control/fmm_value_checks.h"

namespace orvanta {

bool field_points_by_fmm(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  const bool evaluates_field_points =
      run.job_type == job_complete || run.job_type == job_field_only || run.solver_type == solver_hfbem;
  return model.nfield > 0 && fmm.field_fmm_flag == 1 && model.npanels == 1 && evaluates_field_points;
}

void check_field_fmm_parameters(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!field_points_by_fmm(run, model, fmm)) return;
  const char* method = "field-point FMM";
  check_tree_limits(fmm, method);
  check_octree_depth(fmm, method);
  require_fmm_range("field_expansion_order", fmm.field_expansion_order, 1, field_expansion_order_limit, method);
}

}  // namespace orvanta
