/*
 * Applies the thread-wait setting from the command-line arguments, then hands run_acoustic_bem to
 * textio::run_program.
 */
#include "solver/control/run_acoustic_bem.h"
#include "solver/control/thread_wait_policy.h"
#include "textio/stop.h"

int main(int argc, char** argv) {
  orvanta::yield_waiting_threads_by_default(argc, argv);
  return orvanta::textio::run_program(orvanta::run_acoustic_bem);
}
