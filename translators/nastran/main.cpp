#include "textio/stop.h"

int main() {
  return orvanta::textio::run_program([] { orvanta::textio::stop_run(" The nastran translator is not yet available."); });
}
