#pragma once
// Pressure and normal velocity at the field points by the fast multipole method: the
// field tree over the elements and the points, multipoles of the boundary layer
// potentials, local expansions of the distant elements and direct sums of the nearby ones,
// then the same scattered copies, incident fields, velocity and user field as the direct
// evaluation. Every level uses fmm.field_expansion_order; the tree takes max_level,
// max_leaf_elements, ncellmx and nleafmx of input.fmm and the field-point cube of the
// model. panel_p is left zero (the run has one panel on this road).
#include <span>

#include "solver/bem/field_points.h"
#include "solver/common/fmm_parameters.h"

namespace orvanta {

void fmm_evaluate_field_points_full_space(const BoundaryModel& model, const RunParameters& run,
                                          const FmmParameters& fmm, const IncidentSources& sources,
                                          const FrequencyState& state, const BoundarySolution& boundary,
                                          std::span<const IncidentValue> user_field, FieldResults& field);

// The same with the images in the symmetry plane (run.SymPlane, weighted by run.RHCoef) in
// every translation, near sum and evaluation, and the half-space images of the sources.
void fmm_evaluate_field_points_half_space(const BoundaryModel& model, const RunParameters& run,
                                          const FmmParameters& fmm, const IncidentSources& sources,
                                          const FrequencyState& state, const BoundarySolution& boundary,
                                          std::span<const IncidentValue> user_field, FieldResults& field);

// The twin of run.problem_space.
void fmm_evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                               const IncidentSources& sources, const FrequencyState& state,
                               const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                               FieldResults& field);

}  // namespace orvanta
