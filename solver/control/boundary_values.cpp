/*
 * Turns the given boundary values into the working values the solves use and, after a solve,
 * trades them so that the solution holds p and bc_value holds q. scale_bc_values has to run before
 * the exchange, which reads the impedance ratio it leaves.
 */
#include "solver/control/boundary_values.h"

#include <cstdint>

#include "solver/common/normal_velocity.h"

namespace orvanta {

void scale_bc_values(BoundaryModel& model, double omega, double rou) {
  for (std::size_t e = 0; e < model.bc_value.size(); ++e) {
    if (model.bc_type[e] == bc_velocity) {
      model.bc_value[e] = pressure_normal_derivative(model.bc_value[e], omega, rou);
    } else if (model.bc_type[e] == bc_impedance) {
      // p = Z v = Z q / (i omega rou): the working value is the ratio p/q.
      model.bc_value[e] /= i_omega_rou(omega, rou);
    }
  }
}

void exchange_boundary_values_by_bc_type_omp(BoundaryModel& model, std::span<Complex> solution) {
  const auto n = static_cast<std::int64_t>(solution.size());
  Complex* const b = model.bc_value.data();
  const std::int64_t* const type = model.bc_type.data();
#pragma omp parallel for schedule(static)
  for (std::int64_t e = 0; e < n; ++e) {
    const Complex s = solution[e];
    // Pressure element: the solve gave q and bc_value still holds the given p, so the two trade
    // places.
    if (type[e] == bc_pressure) {
      solution[e] = b[e];
      b[e] = s;
    } else if (type[e] == bc_impedance) {
      // Impedance element: bc_value holds the ratio p/q, so q = 2 with a ratio of 3 gives p = 6.
      solution[e] = s * b[e];
      b[e] = s;
    }
  }
}

}  // namespace orvanta
