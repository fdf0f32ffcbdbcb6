#pragma once
// The conventional BEM solve of one frequency: dense Burton-Miller matrix, right-hand
// side from the known values and every incident field, direct LU solve.
#include <cstdint>
#include <span>

#include "solver/common/boundary_model.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Fills `solution` (nelem entries) with the unknown boundary value of every element: q =
// dp/dn for given pressure or impedance, p for given normal velocity. The input.inc values
// are taken from `sources` (read for this frequency) when the run uses the user incident
// field. Writes its progress messages to both channels; a failure stops the run.
void cbem_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                const FrequencyState& state, std::span<Complex> solution);

// Bytes that the dense matrix and its pivots of nelem elements take.
std::uint64_t cbem_matrix_bytes(std::int64_t nelem);

}  // namespace orvanta
