#pragma once
// Per-frequency boundary-condition updates from input.jbc: one block per frequency, read
// forward only.
#include "solver/common/boundary_model.h"
#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"
#include "textio/free_form_reader.h"

namespace orvanta {

// Reads the next block of input.jbc. Every element gets the block's type (kept for the
// rest of the run) and value (this frequency's working value, not yet scaled). When the
// block's frequency differs from state.freq by a relative 1e-6 or more it replaces freq,
// omega, k and both band edges (so an octave run continues its bands from there), with
// a message to output.log and the console. A read error, the end of the file inside the
// block, a block frequency taken that is not above zero or a type outside 1..3 stops the
// run.
void read_bc_update(textio::FreeFormReader& jbc, const RunParameters& run, BoundaryModel& model,
                    FrequencyState& state);

}  // namespace orvanta
