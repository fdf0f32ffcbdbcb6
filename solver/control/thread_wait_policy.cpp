#include "solver/control/thread_wait_policy.h"

#include <unistd.h>

#include <cstdlib>

namespace orvanta {

// By default the OpenMP run time (libgomp, which also runs OpenBLAS's threads) lets a
// thread that waits at a barrier or for the next region spin for a while before it sleeps.
// On an idle machine that saves a wake-up; when other processes use the cores, the
// spinning threads take the cores from the one thread that still works, every step of the
// LU factorisation waits for it, and the dense solve becomes several times slower than on
// one thread. With OMP_WAIT_POLICY=PASSIVE waiting threads sleep at once.
//
// libgomp reads the variable once, while the library is initialised, before main and
// before any constructor of the program runs, so setting it here would come too late.
// The program therefore sets it and replaces itself with a fresh copy of itself (the same
// executable, arguments and environment plus the variable); the new image's libgomp
// starts with the policy in force. Nothing has been read from standard input or written
// yet, so the new image does the whole run as this one would have. A value set by the
// user, even an empty or unknown one, is left to libgomp, and then no restart happens,
// which also ends the chain after one restart.
void yield_waiting_threads_by_default(int argc, char** argv) {
  if (argc < 1 || std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  if (setenv("OMP_WAIT_POLICY", "PASSIVE", 0) != 0) return;
  execv("/proc/self/exe", argv);
  // No restart (no /proc, for instance): go on with the policy the run time started with.
  unsetenv("OMP_WAIT_POLICY");
}

}  // namespace orvanta
