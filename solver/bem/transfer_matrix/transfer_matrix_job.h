#pragma once
// What the two transfer-matrix jobs share: the run data of one frequency they work on, the
// field results a transfer matrix gives, and the boundary values they leave behind.
//
// How the frequency loop calls the jobs (job_type 3 or 4 with solver_type 1, 2 or 3),
// after the working boundary values of the frequency are set and scaled:
//   - before the first frequency: TransferMatrixFile atm_file(project_folder), kept for the
//     whole run (it holds output_ATM_saved.dat open; its end closes the file);
//   - model.npanels := 1 for the rest of the run; `solution` (nelem) and the field results
//     (nfield points, one panel) allocated and zero;
//   - when run.user_incident_flag != 0: this frequency's boundary group of input.inc read
//     into `sources` as for any solve, and its field group read into `user_field` (the
//     ATM jobs then always evaluate the incident field at the field points);
//   - atm_compute_and_store (job 3) or atm_retrieve_and_apply (job 4) with the triangle
//     rule of nruleb in force;
//   - then straight to the result tables: no exchange, no field-point step; the matrix
//     that job 3 formed is written (atm_file_write_held_block) with the results, after
//     their checks.
#include <span>

#include "solver/bem/incident_field.h"
#include "solver/bem/transfer_matrix/transfer_matrix_cases.h"
#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

struct AtmJob {
  const RunParameters& run;
  BoundaryModel& model;            // bc_value: the scaled given values in, see below out
  const IncidentSources& sources;  // with this frequency's boundary group of input.inc
  const FrequencyState& state;     // freq, omega, k, ifreq, the Burton-Miller weights
  std::span<const IncidentValue> user_field;  // this frequency's field group of input.inc
  std::span<Complex> solution;     // out: the element pressures (nelem)
  FieldResults& field;             // out
};

// The run uses the user incident field of input.inc.
inline bool atm_user_incident(const AtmJob& job) {
  return job.run.user_incident_flag != 0 || job.sources.user_incident_flag != 0;
}

// Classifies the boundary conditions of the frequency (see transfer_matrix_cases.h).
inline AtmCase atm_classify(const AtmJob& job) {
  return atm_classify_boundary_conditions(job.model, has_incident_field(job.sources, atm_user_incident(job)));
}

// Field results from T (nfield x nelem, column-major). Radiation: field_p := T bc_value,
// field_p_scat := 0. Scattering: field_p_scat := T b with b the right-hand side of the
// incident field, field_p := incident field at the points + field_p_scat.
void atm_field_results(const AtmJob& job, AtmCase atm_case, std::span<const Complex> t);

// Leaves only the given boundary values: pressure cases solution := bc_value, bc_value := 0;
// velocity cases solution := 0, bc_value kept. field_v := 0 in every case.
void atm_keep_given_boundary_values(const AtmJob& job, AtmCase atm_case);

}  // namespace orvanta
