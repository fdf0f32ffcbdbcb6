#pragma once
// A run in which nothing excites the sound field solves as long as any other and reports
// zeros everywhere; it is told so before the first frequency, in case the boundary values
// or the sources were meant to be given.
#include "solver/common/boundary_model.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Whether anything can make the field of the run non-zero: a given pressure or velocity
// that is not zero (an impedance relates the two and drives nothing, except in the
// high-frequency approximation, which turns every element's value into a pressure), a
// plane wave or a point source of non-zero strength, the user incident field of input.inc,
// or the boundary conditions of input.jbc, which may give values at any frequency.
bool run_has_excitation(const RunParameters& run, const BoundaryModel& model, const IncidentSources& sources);

// The warning line, to the console and output.log, when the job computes its boundary
// values from the given ones (not the field-only job, whose saved solution is the
// excitation, nor the forming of a transfer matrix, which does not depend on the values)
// and nothing excites the field.
void warn_without_excitation(const RunParameters& run, const BoundaryModel& model, const IncidentSources& sources);

// The high-frequency approximation gives each element the pressure of its own value only,
// so incident sound never reaches the boundary: a rigid or soft body scatters nothing. A
// run that solves so with incident sound is told once, before the first frequency.
void warn_incident_sound_left_out(const RunParameters& run, const IncidentSources& sources);

}  // namespace orvanta
