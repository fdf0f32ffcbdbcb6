#pragma once
// The field-only job's boundary solution: the boundary tables of output_result_saved.dat,
// an output_result.dat kept from an earlier run, one table per frequency in file order.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"
#include "textio/free_form_reader.h"

namespace orvanta {

// Before the first frequency: the saved file holds a boundary table for each of the run's
// `frequencies` where the reading at each frequency will look for it, each of exactly
// nelem readable rows holding the elements 1 to nelem in order, and each solved at its
// frequency of this run (the frequency header before the table, to its digits; a table
// without one is refused). Otherwise the run stops, naming the frequency and what is
// wrong (the first row out of place), before any result file is written.
void check_saved_boundary_results(textio::FreeFormReader& saved, const BoundaryModel& model,
                                  std::span<const double> frequencies);

// Finds the next boundary table of the saved file and reads its rows: `solution` gets
// nelem entries holding the saved pressures, model.bc_value the normal derivative
// i omega rou v of the saved velocities at this run's omega. A missing table (end of
// file, or no heading within the records a frequency's tables can take) stops the run;
// an unreadable row ends it with the reader's report.
void read_saved_boundary_results(textio::FreeFormReader& saved, const RunParameters& run,
                                 const FrequencyState& state, BoundaryModel& model,
                                 std::vector<Complex>& solution);

}  // namespace orvanta
