#pragma once
// Process CPU time and wall-clock time for the timing records.
#include "solver/common/cpu_time.h"

namespace orvanta {

// Wall-clock seconds since the process started.
double wall_seconds_since_start();

}  // namespace orvanta
