#include "solver/control/fmm_solve_check.h"

#include <string>

#include "textio/stop.h"

namespace orvanta {

void stop_bad_fmm_value(const char* name, std::int64_t value, const char* method, const char* rule) {
  std::string text(" Error in ");
  text += name;
  text += " (= " + std::to_string(value) + ") for the " + method + " (" + rule;
  text += "); Check input.fmm file. Program stopped!";
  textio::stop_run(text);
}

void check_fmm_solve_parameters(const RunParameters& run, const FmmParameters& fmm) {
  if (run.job_type != job_complete || run.solver_type != solver_fmm) return;
  const char* solver = "FMM solver";
  if (fmm.expansion_order < 4) stop_bad_fmm_value("expansion_order", fmm.expansion_order, solver, "must be at least 4");
  if (fmm.max_level < 2 || fmm.max_level > 20) {
    stop_bad_fmm_value("max_level", fmm.max_level, solver, "must be from 2 to 20");
  }
  if (fmm.ncellmx < 1) stop_bad_fmm_value("ncellmx", fmm.ncellmx, solver, "must be at least 1");
  if (fmm.nleafmx < 1) stop_bad_fmm_value("nleafmx", fmm.nleafmx, solver, "must be at least 1");
}

}  // namespace orvanta
