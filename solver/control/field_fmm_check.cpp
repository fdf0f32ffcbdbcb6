#include "solver/control/field_fmm_check.h"

#include "solver/control/fmm_solve_check.h"

namespace orvanta {

bool field_points_by_fmm(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  const bool evaluates_field_points =
      run.job_type == job_complete || run.job_type == job_field_only || run.solver_type == solver_hfbem;
  return model.nfield > 0 && fmm.field_fmm_flag == 1 && model.npanels == 1 && evaluates_field_points;
}

void check_field_fmm_parameters(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!field_points_by_fmm(run, model, fmm)) return;
  const char* method = "field-point FMM";
  if (fmm.max_level < 2 || fmm.max_level > 20) {
    stop_bad_fmm_value("max_level", fmm.max_level, method, "must be from 2 to 20");
  }
  if (fmm.field_expansion_order < 1) {
    stop_bad_fmm_value("field_expansion_order", fmm.field_expansion_order, method, "must be at least 1");
  }
}

}  // namespace orvanta
