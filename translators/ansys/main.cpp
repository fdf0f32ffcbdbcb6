#include "textio/stop.h"

int main() {
  return orvanta::textio::run_program([] { orvanta::textio::stop_run(" The ansys translator is not yet available."); });
}
