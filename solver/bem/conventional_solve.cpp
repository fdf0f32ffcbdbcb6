#include "solver/bem/conventional_solve.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/incident_field.h"
#include "solver/common/available_memory.h"
#include "solver/common/lapack.h"
#include "solver/common/uninitialized_allocator.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

std::uint64_t cbem_matrix_bytes(std::int64_t nelem) {
  const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(nelem, 0));
  return n * n * sizeof(Complex) + n * sizeof(lapack::lapack_int);
}

void cbem_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                const FrequencyState& state, std::span<Complex> solution) {
  const std::int64_t n = model.nelem;
  std::fill(solution.begin(), solution.end(), Complex{});
  const double cpu_start = cpu_seconds();
  const BurtonMillerEquation eq = make_burton_miller_equation(run, state);

  // The incident terms come first, so that a source on a collocation point stops the run
  // before the matrix is allocated; the known values are added by the fill, which forms
  // their integrals anyway.
  textio::message(" Computing right-hand-side vector b ...");
  add_incident_terms_to_rhs(model, sources, eq, solution);
  if (run.user_incident_flag != 0 || sources.user_incident_flag != 0) add_user_incident_to_rhs(sources, eq, solution);

  textio::message(" Apply conventional BEM ... computing coefficient matrix A");
  // Asking for more than the machine has would end in the kernel killing the process
  // rather than in a failed allocation, so compare first.
  if (cbem_matrix_bytes(n) > available_memory_bytes())
    textio::stop_solve_failure(" Insufficient memory to allocate space for matrix A!");
  std::vector<Complex, UninitializedAllocator<Complex>> matrix;
  std::vector<lapack::lapack_int> pivots;
  try {
    matrix.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    pivots.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    textio::stop_solve_failure(" Insufficient memory to allocate space for matrix A!");
  }

  cbem_fill_matrix_and_known_values(model, eq, matrix, solution);

  textio::message(" Solving Ax = b with direct solver");
  const lapack::lapack_int nrhs = 1;
  lapack::lapack_int info = 0;
  if (n > 0) zgesv_(&n, &nrhs, matrix.data(), &n, pivots.data(), solution.data(), &n, &info);
  if (info != 0) textio::stop_solve_failure(" Solution cannot be obtained (matrix may be singular!)");
  textio::message(" Solution is done!");
  textio::write_both(
      textio::format_record("'  CPU time used for solution =',F11.3,' (sec)'", {cpu_seconds() - cpu_start}));
}

}  // namespace orvanta
