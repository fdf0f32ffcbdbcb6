#include "solver/bem/transfer_matrix/transfer_matrix_form.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "solver/common/available_memory.h"
#include "solver/bem/transfer_matrix/transfer_matrix_algebra.h"
#include "solver/bem/transfer_matrix/transfer_matrix_blocks.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

[[noreturn]] void stop_for_memory() {
  textio::stop_solve_failure(" Insufficient memory to allocate space for the ATM!");
}

// Dp and Dq. The memory the job will need at its peak is checked against what the
// machine can give before anything is allocated: an overcommitting system would otherwise
// kill the run later.
void allocate_boundary_matrices(std::int64_t n, std::int64_t nf, std::vector<Complex>& dp,
                                std::vector<Complex>& dq) {
  const std::uint64_t boundary = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
  if (atm_peak_bytes(n, nf) > available_memory_bytes()) stop_for_memory();
  try {
    dp.resize(boundary);
    dq.resize(boundary);
  } catch (const std::bad_alloc&) {
    stop_for_memory();
  }
}

void release(std::vector<Complex>& m) { std::vector<Complex>().swap(m); }

// T for the case: the inverse of the boundary matrix of the solved quantity, then the
// products. Returns T (nfield x nelem).
std::vector<Complex> form_transfer_matrix(const AtmJob& job, const BurtonMillerEquation& eq, AtmCase atm_case) {
  const BoundaryModel& model = job.model;
  const std::int64_t n = model.nelem;
  const std::int64_t nf = model.nfield;
  const std::size_t n_entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  const std::size_t f_entries = static_cast<std::size_t>(nf) * static_cast<std::size_t>(n);
  const Complex one(1.0, 0.0);
  const Complex zero(0.0, 0.0);

  std::vector<Complex> dp;
  std::vector<Complex> dq;
  allocate_boundary_matrices(n, nf, dp, dq);
  atm_fill_boundary_matrices(model, eq, dp, dq);

  std::vector<Complex> c;
  if (atm_scattering(atm_case)) {
    c = atm_pressure_given(atm_case) ? std::move(dq) : std::move(dp);
    release(dp);
    release(dq);
    atm_invert_in_place(c, n);
  } else {
    // C := Dq^-1 Dp with the pressure given, Dp^-1 Dq with the velocity given.
    std::vector<Complex>& solved = atm_pressure_given(atm_case) ? dq : dp;
    std::vector<Complex>& given = atm_pressure_given(atm_case) ? dp : dq;
    atm_invert_in_place(solved, n);
    c.resize(n_entries);
    atm_multiply(one, solved, given, zero, c, n, n, n);
    release(dp);
    release(dq);
  }

  std::vector<Complex> fp(f_entries);
  std::vector<Complex> fq(f_entries);
  atm_build_field_matrices(model, eq, fp, fq);
  switch (atm_case) {
    case AtmCase::radiation_pressure_given:  // T := Fq C - Fp
      atm_multiply(one, fq, c, -one, fp, nf, n, n);
      return fp;
    case AtmCase::radiation_velocity_given:  // T := Fq - Fp C
      atm_multiply(-one, fp, c, one, fq, nf, n, n);
      return fq;
    case AtmCase::scattering_soft:  // T := -Fq Dq^-1
      atm_multiply(-one, fq, c, zero, fp, nf, n, n);
      return fp;
    case AtmCase::scattering_hard:  // T := -Fp Dp^-1
      atm_multiply(-one, fp, c, zero, fq, nf, n, n);
      return fq;
  }
  return {};
}

}  // namespace

std::uint64_t atm_peak_bytes(std::int64_t nelem, std::int64_t nfield) {
  const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(nelem, 0));
  const auto nf = static_cast<std::uint64_t>(std::max<std::int64_t>(nfield, 0));
  return std::max(3 * n * n, n * n + 2 * nf * n) * sizeof(Complex) + n * sizeof(std::int64_t);
}

void atm_compute_and_store(const AtmJob& job, TransferMatrixFile& file) {
  const AtmCase atm_case = atm_classify(job);
  const BurtonMillerEquation eq = make_burton_miller_equation(job.run, job.state);
  std::vector<Complex> t = form_transfer_matrix(job, eq, atm_case);
  atm_field_results(job, atm_case, t);
  atm_keep_given_boundary_values(job, atm_case);

  textio::message(" Storing the acoustic transfer matrix ...");
  // Written with the results of the frequency, once they have passed their checks.
  file.held = HeldTransferMatrix{job.state.ifreq, job.state.freq, job.model.nfield, job.model.nelem, std::move(t)};
}

}  // namespace orvanta
