#pragma once
// Process CPU time for the timing records of the run and of each solve.
namespace orvanta {

// CPU time of the process (user plus system, all threads), in seconds.
double process_cpu_seconds();

}  // namespace orvanta
