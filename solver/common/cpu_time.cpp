/*
 * Reads the process CPU clock; if that read fails, the time is zero seconds.
 */
#include "solver/common/cpu_time.h"

#include <ctime>

namespace orvanta {

double process_cpu_seconds() {
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace orvanta
