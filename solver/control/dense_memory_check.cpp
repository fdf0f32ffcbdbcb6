/*
 * Stops a run before the frequency loop when the dense matrix of a conventional complete solve, or
 * the peak of forming the ATM with any solver but the HFBEM, would exceed the memory the process
 * can take.
 */
#include "solver/control/dense_memory_check.h"

#include <cstdint>
#include <string>

#include "solver/bem/conventional_solve.h"
#include "solver/bem/transfer_matrix/transfer_matrix_form.h"
#include "solver/common/available_memory.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

void require_memory(const char* what, std::uint64_t needed) {
  const std::uint64_t available = available_memory_bytes();
  if (needed <= available) return;
  // Needed rounds up and available rounds down, so 1.5 MiB needed against 1.2 MiB available reads
  // 2 MB needed, 1 MB available.
  textio::stop_run(" Insufficient memory to allocate space for " + std::string(what) + " (" +
                   std::to_string((needed + mebibyte - 1) / mebibyte) + " MB needed, " +
                   std::to_string(available / mebibyte) + " MB available). Program stopped!");
}

}  // namespace

// Any other pairing of job and solver is not checked here.
void check_dense_memory(const RunParameters& run, const BoundaryModel& model) {
  if (run.job_type == job_complete && run.solver_type == solver_cbem) {
    require_memory("matrix A", cbem_matrix_bytes(model.nelem));
  } else if (run.job_type == job_form_atm && run.solver_type != solver_hfbem) {
    require_memory("the ATM", atm_peak_bytes(model.nelem, model.nfield));
  }
}

}  // namespace orvanta
