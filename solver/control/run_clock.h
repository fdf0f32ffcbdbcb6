#pragma once
// Process CPU time and wall-clock time for the timing records.
namespace orvanta {

// CPU time of the process (user plus system, all threads), in seconds.
double process_cpu_seconds();
// Wall-clock seconds since the process started.
double wall_seconds_since_start();

}  // namespace orvanta
