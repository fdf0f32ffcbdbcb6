#include "solver/control/run_acoustic_bem.h"
#include "textio/stop.h"

int main() { return orvanta::textio::run_program(orvanta::run_acoustic_bem); }
