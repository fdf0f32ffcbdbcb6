#pragma once
// The settings of input.fmm that the field-point FMM needs, checked before the frequency
// loop so that a run does not solve its boundary and then fail at the field points.
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Whether the field points of the run are evaluated by the fast multipole method: there
// are field points, field_fmm_flag is 1, the run has one panel and its job evaluates
// field points (complete or field-only job, or a transfer-matrix job with the HFBEM).
bool field_points_by_fmm(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm);

// When the field points go by FMM: the tree limits, the octree depth (with fewer than 2
// levels no boundary contribution reaches a field point) and field_expansion_order from
// 1 to its limit. Otherwise the run stops with a message naming the value and input.fmm.
void check_field_fmm_parameters(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm);

// When the field points go by FMM: the octree of the elements and field points, which
// depends on the model, max_leaf_elements and max_level alone, must fit ncellmx cells and
// nleafmx leaves. Otherwise the run stops naming the value and what this model needs.
// Needs the element geometry.
void check_field_fmm_tree(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm);

}  // namespace orvanta
