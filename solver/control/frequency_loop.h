#pragma once
// One pass of the frequency loop: set up the frequency, solve by job and solver type,
// exchange known and solved values, evaluate the field points and write the results.
#include <cstdint>

#include "solver/common/frequency_state.h"
#include "solver/control/run_context.h"

namespace orvanta {

// The weight of the hypersingular equation when HBIE is exactly 1, else 0:
// -2i L / sqrt(nelem), with L the smaller of box_size and the square root of the surface
// area. L / sqrt(nelem) is then a length of the order of an element, whatever lies between
// the parts of the model: a far part or a long body widens the box, not the elements.
Complex hbie_coupling_of(const RunParameters& run, const BoundaryModel& model);

// Frequency `ifreq` (1-based). `state` carries band_high from the previous pass (in
// 1/N-octave mode the next band starts there).
void run_frequency(RunContext& context, std::int64_t ifreq, FrequencyState& state);

}  // namespace orvanta
