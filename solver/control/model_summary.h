#pragma once
// The echo of the model summary after the header of input.dat and input.fmm are read.
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Writes the summary to the console and output.log (rule selectors as read). In the half
// space it checks the symmetry plane and its coefficient, stopping on a bad one.
void write_model_summary(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm,
                         const IncidentSources& sources);

}  // namespace orvanta
