#include "solver/control/run_acoustic_bem.h"

#include "textio/stop.h"

namespace orvanta {

void run_acoustic_bem() { textio::stop_run(" The solver run sequence is not yet available."); }

}  // namespace orvanta
