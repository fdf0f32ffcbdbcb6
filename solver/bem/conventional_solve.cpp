#include "solver/bem/conventional_solve.h"

#include "textio/stop.h"

namespace orvanta {

void cbem_solve(const BoundaryModel&, const RunParameters&, const IncidentSources&, const FrequencyState&,
                std::span<Complex>) {
  textio::stop_run(" The conventional BEM solver is not yet available. Program stopped!");
}

}  // namespace orvanta
