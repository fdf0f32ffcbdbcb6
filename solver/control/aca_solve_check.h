#pragma once
// The settings of input.fmm that the ACA solve needs, checked before the frequency loop as
// those of the FMM solve are, so that a run does not stop at its first frequency on a
// value it could have refused at once.
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// When the complete job solves by ACA: the tree limits, the GMRES settings and
// expansion_order (the ACA's least rank) at most its limit. Otherwise the run stops with
// a message naming the value and input.fmm.
void check_aca_solve_parameters(const RunParameters& run, const FmmParameters& fmm);

// When the complete job solves by ACA: the cluster tree of the model, which depends on
// the centroids and the leaf size alone, must fit ncellmx clusters and nleafmx leaves.
// Otherwise the run stops naming the value and the count this model needs. Needs the
// element geometry.
void check_aca_cluster_tree(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm);

}  // namespace orvanta
