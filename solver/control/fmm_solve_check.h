#pragma once
// The settings of input.fmm that the FMM solve needs, checked before the frequency loop
// so that a run does not stop at its first frequency on a value it could have refused
// at once.
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// When the complete job solves by FMM: the tree limits, the octree depth, the GMRES
// settings (which the ACA solve shares when it follows an FMM solve that does not
// converge) and expansion_order from 4 (the order every level below 1 takes at least, so
// the translation tables cover it) to its limit. Otherwise the run stops with a message
// naming the value and input.fmm.
void check_fmm_solve_parameters(const RunParameters& run, const FmmParameters& fmm);

// When the complete job solves by FMM: the octree of the model, which depends on the
// centroids, the bounding cube, max_leaf_elements and max_level alone, must fit ncellmx
// cells and nleafmx leaves, and its leaf blocks the temp array that nstk sets. Otherwise
// the run stops naming the value and what this model needs. Needs the element geometry.
void check_fmm_solve_tree(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm);

}  // namespace orvanta
