/*
 * Decides whether anything can make a run's field non-zero, and prints warnings before the first
 * frequency. run_has_excitation combines the update flag, the given boundary values and the
 * incident sources. warn_without_excitation calls it only for jobs that compute boundary values
 * from the given ones. warn_incident_sound_left_out uses the source test alone, for HFBEM runs.
 * Both warnings only print and never stop the run.
 */
#include "solver/control/excitation_check.h"

#include <algorithm>

#include "textio/messages.h"

namespace orvanta {

namespace {

// The comparison with zero is exact: any non-zero value, however tiny, counts as excitation.
bool is_zero(const Complex& z) { return z.real() == 0.0 && z.imag() == 0.0; }
bool is_zero(const Point3& d) { return d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0; }

// The high-frequency approximation turns every element's value into a pressure, whatever
// its type.
bool boundary_drives(const RunParameters& run, const BoundaryModel& model) {
  for (std::size_t e = 0; e < model.bc_type.size(); ++e) {
    // Outside the HFBEM only pressure and velocity types count; an element of any other type
    // drives nothing, whatever its value.
    const bool given = model.bc_type[e] == bc_pressure || model.bc_type[e] == bc_velocity ||
                       run.solver_type == solver_hfbem;
    if (given && !is_zero(model.bc_value_input[e])) return true;
  }
  return false;
}

bool incident_field_drives(const IncidentSources& sources) {
  const auto non_zero = [](const Complex& z) { return !is_zero(z); };
  if (std::any_of(sources.plane_amplitude.begin(), sources.plane_amplitude.end(), non_zero)) return true;
  if (std::any_of(sources.monopole_strength.begin(), sources.monopole_strength.end(), non_zero)) return true;
  // A dipole without an axis radiates nothing.
  for (std::size_t i = 0; i < sources.dipole_strength.size(); ++i) {
    if (!is_zero(sources.dipole_strength[i]) && !is_zero(sources.dipole_direction[i])) return true;
  }
  // The user incident field counts by its flag alone, whatever values it holds.
  return sources.user_incident_flag != 0;
}

}  // namespace

bool run_has_excitation(const RunParameters& run, const BoundaryModel& model, const IncidentSources& sources) {
  // When the update flag is exactly 1.0, the given values are not inspected, since other
  // frequencies may bring other ones.
  return run.update_bc_flag == 1.0 || boundary_drives(run, model) || incident_field_drives(sources);
}

void warn_without_excitation(const RunParameters& run, const BoundaryModel& model, const IncidentSources& sources) {
  if (run.job_type == job_field_only) return;
  // A transfer-matrix job is skipped unless it runs under the HFBEM.
  if (run.job_type == job_form_atm && run.solver_type != solver_hfbem) return;
  if (run_has_excitation(run, model, sources)) return;
  textio::message(
      " Warning: Nothing excites the sound field (every given pressure and velocity is zero, and there is no "
      "incident wave or source); all results will be zero.");
}

void warn_incident_sound_left_out(const RunParameters& run, const IncidentSources& sources) {
  if (run.solver_type != solver_hfbem || run.job_type == job_field_only) return;
  if (!incident_field_drives(sources)) return;
  textio::message(
      " Warning: The high-frequency approximation leaves incident sound out of the boundary values (a rigid or "
      "soft body then scatters nothing); the incident field is added at the field points only.");
}

}  // namespace orvanta
