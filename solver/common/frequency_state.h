#pragma once
// The scalars of the frequency being solved.
#include <cstdint>

#include "solver/common/geometry_types.h"

namespace orvanta {

struct FrequencyState {
  std::int64_t ifreq = 0;  // 1-based number of the frequency in the run
  double freq = 0.0;
  double omega = 0.0;      // 2 pi freq
  Complex k;               // (omega / cspeed)(1 + i k_ratio)
  double cbie_weight = 1.0;
  Complex hbie_coupling;   // with HBIE -2i min(box_size, sqrt(surface_area)) / sqrt(nelem), else 0
  double band_low = 0.0;   // band edges in 1/N-octave mode, both freq otherwise
  double band_high = 0.0;
};

}  // namespace orvanta
