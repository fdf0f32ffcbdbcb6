#pragma once
// The dense matrices of the conventional solve and of forming the transfer matrix have
// sizes that the model fixes, so whether they fit the memory is known before the frequency
// loop: a run that could never hold them is refused at once instead of stopping at its
// first frequency.
#include "solver/common/boundary_model.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// When the complete job solves by the conventional BEM, or the ATM job forms the
// transfer matrix: the job's matrices must fit in the memory the process can take.
// Otherwise the run stops, naming both figures.
void check_dense_memory(const RunParameters& run, const BoundaryModel& model);

}  // namespace orvanta
