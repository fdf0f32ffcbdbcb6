#include "solver/control/run_clock.h"

#include <chrono>
#include <ctime>

namespace orvanta {

namespace {
// Set during static initialisation, i.e. before main runs.
const auto process_start = std::chrono::steady_clock::now();
}  // namespace

double process_cpu_seconds() {
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double wall_seconds_since_start() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - process_start).count();
}

}  // namespace orvanta
