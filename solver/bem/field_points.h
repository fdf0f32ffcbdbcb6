#pragma once
// Pressure and normal velocity at the field points by direct integration of the boundary
// values (the boundary integral representation), with the scattered part and the part of
// each panel of elements, in the full space or in a half space.
#include <span>

#include "solver/bem/incident_field.h"
#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// Pressure p and its normal derivative q = dp/dn of every element, in element order.
struct BoundarySolution {
  std::span<const Complex> p;
  std::span<const Complex> q;
};

// Fills `field` (sized here for model.nfield points and model.npanels panels):
//   field_p      boundary integrals + every incident field
//   field_v      the same for the normal derivative along field_point_normal, as velocity
//   field_p_scat, field_v_scat   the boundary integrals alone, when any incident field
//                exists (zero otherwise)
//   panel_p      the boundary integrals split by the panel of the contributing element
// The integrals use the triangle rule in force (the caller sets the field rule first).
// `user_field` is this evaluation's field group of input.inc (incident pressure and its
// derivative along each point's normal, one per field point), empty when the run has none;
// it enters the totals only. A monopole or dipole at a field point (or whose image is)
// stops the run with the message of its kind.
void evaluate_field_points_direct_full_space(const BoundaryModel& model, const RunParameters& run,
                                             const IncidentSources& sources, const FrequencyState& state,
                                             const BoundarySolution& boundary,
                                             std::span<const IncidentValue> user_field, FieldResults& field);

// The same with the image of every field point in the symmetry plane (run.SymPlane,
// weighted by run.RHCoef) and the half-space images of the incident sources.
void evaluate_field_points_direct_half_space(const BoundaryModel& model, const RunParameters& run,
                                             const IncidentSources& sources, const FrequencyState& state,
                                             const BoundarySolution& boundary,
                                             std::span<const IncidentValue> user_field, FieldResults& field);

// The twin of run.problem_space.
void evaluate_field_points_direct(const BoundaryModel& model, const RunParameters& run,
                                  const IncidentSources& sources, const FrequencyState& state,
                                  const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                                  FieldResults& field);

}  // namespace orvanta
