#include "solver/control/field_fmm_check.h"

#include <string>

#include "textio/stop.h"

namespace orvanta {

bool field_points_by_fmm(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  const bool evaluates_field_points =
      run.job_type == job_complete || run.job_type == job_field_only || run.solver_type == solver_hfbem;
  return model.nfield > 0 && fmm.field_fmm_flag == 1 && model.npanels == 1 && evaluates_field_points;
}

void check_field_fmm_parameters(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!field_points_by_fmm(run, model, fmm)) return;
  if (fmm.max_level < 2 || fmm.max_level > 20) {
    textio::stop_run(" Error in max_level (= " + std::to_string(fmm.max_level) +
                     ") for the field-point FMM (must be from 2 to 20); Check input.fmm file. Program stopped!");
  }
  if (fmm.field_expansion_order < 1) {
    textio::stop_run(" Error in field_expansion_order (= " + std::to_string(fmm.field_expansion_order) +
                     ") for the field-point FMM (must be at least 1); Check input.fmm file. Program stopped!");
  }
}

}  // namespace orvanta
