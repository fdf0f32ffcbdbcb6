#pragma once
// One pass of the frequency loop: set up the frequency, solve by job and solver type,
// exchange known and solved values, evaluate the field points and write the results.
#include <cstdint>

#include "solver/common/frequency_state.h"
#include "solver/control/run_context.h"

namespace orvanta {

// The weight of the hypersingular equation: hbie_constant (-2i box_size) / sqrt(nelem)
// when HBIE is exactly 1, else 0.
Complex hbie_coupling_of(const RunParameters& run, Complex hbie_constant, std::int64_t nelem);

// Frequency `ifreq` (1-based). `state` carries band_high from the previous pass (in
// 1/N-octave mode the next band starts there).
void run_frequency(RunContext& context, std::int64_t ifreq, FrequencyState& state);

}  // namespace orvanta
