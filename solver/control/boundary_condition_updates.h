#pragma once
// Per-frequency boundary-condition updates from input.jbc: one block per frequency, read
// forward only.
#include "solver/common/boundary_model.h"
#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"
#include "textio/free_form_reader.h"

namespace orvanta {

enum class BcUpdate {
  frequency_kept,      // the block's frequency is the loop's (within a relative 1e-6)
  frequency_replaced,  // the pass solves at the block's frequency
  unreadable,          // the run stops
};

// Reads the next block of input.jbc. Every element gets the block's type (kept for the
// rest of the run) and value (this frequency's working value, not yet scaled). When the
// block's frequency differs from state.freq by a relative 1e-6 or more it replaces freq,
// omega, k and both band edges (so an octave run continues its bands from there). A read
// error, the end of the file inside the block, a block frequency taken that is not above
// zero or a type outside 1..3 makes the block unreadable, and then `state` is left as it
// was. Writes nothing: the frequency header, which names the frequency the pass solves
// at, comes between this and report_bc_update.
BcUpdate read_bc_update(textio::FreeFormReader& jbc, const RunParameters& run, BoundaryModel& model,
                        FrequencyState& state);

// After the frequency header: stops the run on an unreadable block, or names a replaced
// frequency in output.log and on the console.
void report_bc_update(BcUpdate update, const FrequencyState& state);

}  // namespace orvanta
