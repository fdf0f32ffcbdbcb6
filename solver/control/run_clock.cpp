#include "solver/control/run_clock.h"

#include <chrono>

namespace orvanta {

namespace {
// Set during static initialisation, i.e. before main runs.
const auto process_start = std::chrono::steady_clock::now();
}  // namespace

double wall_seconds_since_start() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - process_start).count();
}

}  // namespace orvanta
