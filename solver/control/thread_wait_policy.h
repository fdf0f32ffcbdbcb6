#pragma once
// Threads of the solver that wait for work give their core away instead of spinning,
// unless the user chooses otherwise with OMP_WAIT_POLICY.

namespace orvanta {

// Called first thing in main. When OMP_WAIT_POLICY is not set, sets it to PASSIVE and
// starts the program again in place with the same arguments; returns only when the
// variable was set already or the restart failed (the run then goes on as it is).
void yield_waiting_threads_by_default(int argc, char** argv);

}  // namespace orvanta
