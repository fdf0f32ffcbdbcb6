#pragma once
// The conventional BEM solve of one frequency: dense Burton-Miller matrix, right-hand
// side from the known values and every incident field, direct LU solve.
#include <span>

#include "solver/common/boundary_model.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Fills `solution` (nelem entries) with the unknown boundary value of every element.
// Writes its progress messages to both channels; a failure stops the run.
void cbem_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                const FrequencyState& state, std::span<Complex> solution);

}  // namespace orvanta
