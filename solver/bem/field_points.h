#pragma once
// Pressure and normal velocity at the field points by direct integration of the boundary
// values (the boundary integral representation), with the scattered part and the part of
// each panel of elements, in the full space or in a half space.
#include <cstdint>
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

// Whether a field point has a normal: field_point_normal gives the zero vector where it has
// none, and there the derivative integrals are left out.
inline bool has_normal(const Point3& n) { return !(n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0); }

// The boundary-integral pressure p and its derivative dpdn along the point's normal at the
// field points `points` alone (indices into the model's points; p and dpdn are indexed
// alike), summed exactly as the direct evaluation sums them, so that they are its values.
void integrate_field_points_at(const BoundaryModel& model, const BurtonMillerEquation& eq,
                               const BoundarySolution& boundary, std::span<const Point3> normals,
                               std::span<const std::int64_t> points, std::span<Complex> p, std::span<Complex> dpdn);

// What the steps after the boundary sums take of the run.
struct FieldCompletion {
  const BoundaryModel& model;
  const RunParameters& run;
  const IncidentSources& sources;
  const FrequencyState& state;
  const BurtonMillerEquation& eq;
  std::span<const Point3> normals;
  std::span<const IncidentValue> user_field;
};

// The steps after the boundary sums, shared by the direct and the FMM evaluation. On entry
// field.field_p holds the boundary-integral pressure and `dpdn` its normal derivative at
// every point. Sets the scattered copies (zero without any incident field), adds the
// built-in incident fields (with their images when eq.half_space), turns the derivative
// into the velocity field.field_v and adds the user field of input.inc to the totals. A
// monopole or dipole at a field point stops the run with the message of its kind.
void complete_field_points(const FieldCompletion& completion, std::span<Complex> dpdn, FieldResults& field);

// The same at `points` alone (indices into the model's points), whose values depend on
// their own sums only: each point as complete_field_points completes it.
void complete_field_points_at(const FieldCompletion& completion, std::span<const std::int64_t> points,
                              std::span<Complex> dpdn, FieldResults& field);

// The twin of run.problem_space.
void evaluate_field_points_direct(const BoundaryModel& model, const RunParameters& run,
                                  const IncidentSources& sources, const FrequencyState& state,
                                  const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                                  FieldResults& field);

}  // namespace orvanta
