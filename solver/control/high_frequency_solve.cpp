/*
 * Computes the high-frequency BEM approximation element by element and warns once when any
 * element's condition is not a velocity one. It then writes the CPU time record through
 * write_both.
 */
#include "solver/control/high_frequency_solve.h"

#include <cstdint>

#include "solver/control/run_clock.h"
#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

void hfbem_solve(const BoundaryModel& model, Complex k, std::vector<Complex>& solution) {
  textio::message(" Evaluating the solution using high frequency BEM approximation ...");
  const double start = process_cpu_seconds();

  const std::size_t n = model.bc_value.size();
  solution.assign(n, Complex{});
  std::int64_t not_velocity = 0;
  for (std::size_t e = 0; e < n; ++e) {
    // Elements do not couple: for q = 2 and k = 4 the pressure is i*2/4 = 0.5i.
    solution[e] = Complex{0.0, 1.0} * model.bc_value[e] / k;
    if (model.bc_type[e] != bc_velocity) ++not_velocity;
  }
  // The warning is written once for all such elements, not once per element.
  if (not_velocity != 0) {
    textio::message(" Some elements are specified with non velocity BCs; Solution may be incorrect");
  }
  textio::write_both(textio::format_record(
      "A,F11.3,A", {"  CPU time used for solution =", process_cpu_seconds() - start, " (sec)"}));
  textio::write_both(textio::free_form_line());
}

}  // namespace orvanta
