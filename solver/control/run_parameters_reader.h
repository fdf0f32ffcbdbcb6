#pragma once
// The header of input.dat (run parameters, counts, incident sources), input.fmm, the
// optional files the header asks for, and the echo of the model summary.
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"
#include "solver/control/run_files.h"

namespace orvanta {

// Reads the header of input.dat (which stands at its first record; afterwards at the
// first model block) and input.fmm, fills `run`, the five counts of `model` and
// `sources`, opens the optional input files, writes the model summary and replaces the two
// rule selectors by their rule ids. Every failed check stops the run.
void read_run_parameters(RunFiles& files, RunParameters& run, BoundaryModel& model, FmmParameters& fmm,
                         IncidentSources& sources);

// The rule id of a quadrature selector 1..6; 0 for any other selector.
std::int64_t rule_id_of_selector(std::int64_t selector);

}  // namespace orvanta
