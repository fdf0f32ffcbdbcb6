/*
 * Decides which of the four transfer-matrix problems a frequency poses. One pass over the elements
 * counts the velocity elements and the nonzero values and finds the first impedance element. The
 * checks run in a fixed order: mixed types, then impedance, then nonzero scattering values, so the
 * first rule broken names the stop. Once those pass, the incident flag and whether any velocity
 * element exists choose the case.
 */
#include "solver/bem/transfer_matrix/transfer_matrix_cases.h"

#include <string>
#include <string_view>

#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

AtmCase atm_classify_boundary_conditions(const BoundaryModel& model, bool incident_field) {
  std::int64_t nvelocity = 0;
  std::int64_t nnonzero = 0;
  // -1 means none found. Only the first impedance element is kept, for the message.
  std::int64_t first_impedance = -1;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    if (model.bc_type[e] == bc_velocity) ++nvelocity;
    if (model.bc_type[e] == bc_impedance && first_impedance < 0) first_impedance = e;
    if (model.bc_value[e] != Complex{}) ++nnonzero;
  }
  // Mixed means some but not all elements are velocity elements. With nelem = 0 the count is 0,
  // and the case falls through to pressure given.
  if (nvelocity > 0 && nvelocity < model.nelem) {
    textio::stop_solve_failure(" Mixed boundary conditions are specified, cannot generate the ATM!");
  }
  if (first_impedance >= 0) {
    // Reported 1-based: e = 0 prints "element 1".
    textio::stop_solve_failure(" Impedance boundary condition is specified (element " + std::to_string(first_impedance + 1) +
             "), cannot generate the ATM!");
  }
  const bool scattering = incident_field;
  if (scattering && nnonzero > 0) {
    textio::stop_solve_failure(" Non-zero BCs are specified for scattering problem, cannot generate the ATM!");
  }
  // After the mixed check, velocity is true only when every element is a velocity element.
  const bool velocity = nvelocity > 0;
  if (scattering && !velocity) {
    textio::message(" ATM is for a scattering problem with zero pressure (soft) boundary condition");
    return AtmCase::scattering_soft;
  }
  if (scattering) {
    textio::message(" ATM is for a scattering problem with zero velocity (hard) boundary condition");
    return AtmCase::scattering_hard;
  }
  if (velocity) {
    textio::message(" ATM is for a radiation problem with velocity given boundary condition");
    return AtmCase::radiation_velocity_given;
  }
  textio::message(" ATM is for a radiation problem with pressure given boundary condition");
  return AtmCase::radiation_pressure_given;
}

}  // namespace orvanta
