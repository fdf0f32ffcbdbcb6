/*
 * Evaluates pressure and normal derivative at field points by summing, for each point, the
 * boundary integral representation over all elements. It then completes the values with the
 * incident fields, turns the derivative into velocity and adds the user field.
 * evaluate_field_points sizes the results, computes the point normals once and runs the parallel
 * sums before complete_points. The *_at functions expose the same two stages for a chosen set of
 * points, so another evaluator can reproduce the direct values there. The half-space variant
 * differs only in the equation's plane.
 */
#include "solver/bem/field_points.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/element_integrals.h"
#include "solver/bem/field_point_normal.h"
#include "solver/common/normal_velocity.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// The boundary integrals at one point, over the elements in element order; with
// `panel_sums` (npanels entries, zeroed by the caller) also split by panel.
struct PointIntegrals {
  // The boundary-integral pressure at the point, before any incident field is added.
  Complex p;
  Complex dpdn;
};

PointIntegrals integrate_at_point(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                  const BoundarySolution& boundary, std::span<const SourceTriangle> elements,
                                  const KernelTarget& target, std::span<Complex> panel_sums) {
  // Without a normal the derivative integrals are zero: leave them out.
  const bool with_normal = has_normal(target.normal);
  // An empty panel_sums means zero panels, so the panel split is skipped;
  // integrate_field_points_at relies on this.
  const auto npanels = static_cast<std::int64_t>(panel_sums.size());
  PointIntegrals sums;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    // The normal flag is passed as with_hbie, so the adjoint and hypersingular integrals are
    // formed only where a derivative is needed.
    const ElementKernelIntegrals in = element_kernel_integrals(eq, target, elements[e], with_normal);
    const Complex p_e = boundary.p[e];
    const Complex q_e = boundary.q[e];
    // Representation term: q times the single-layer integral minus p times the double-layer
    // integral. The same term feeds the total and its panel.
    const Complex c = q_e * in.single_layer - p_e * in.double_layer;
    sums.p += c;
    // panel_id counts from 1. An element whose panel lies outside 1..npanels adds to the total but
    // to no panel.
    const std::int64_t panel = model.panel_id[e] - 1;
    if (panel >= 0 && panel < npanels) panel_sums[panel] += c;
    if (with_normal) sums.dpdn += q_e * in.adjoint - p_e * in.hypersingular;
  }
  return sums;
}

// Each point sums over the elements in element order, one point per thread at a time: the
// sums are the serial ones whatever the thread count, and no thread needs private copies
// of the whole result (nfield x npanels values). The element data are prepared once.
void integrate_field_points(const BoundaryModel& model, const BurtonMillerEquation& eq,
                            const BoundarySolution& boundary, const std::vector<Point3>& normals,
                            FieldResults& field, std::vector<Complex>& dpdn) {
  const std::int64_t nfield = model.nfield;
  const std::int64_t npanels = field.npanels;
  // The source triangles are built once and then only read by all threads.
  const std::vector<SourceTriangle> elements = source_triangles(model);

#pragma omp parallel
  {
    // Each thread gets one panel buffer and reuses it for every point it takes.
    std::vector<Complex> panel_sums(static_cast<std::size_t>(npanels));
#pragma omp for schedule(dynamic, 4)
    for (std::int64_t i = 0; i < nfield; ++i) {
      // The buffer is reset for each point, because integrate_at_point only adds into it.
      std::fill(panel_sums.begin(), panel_sums.end(), Complex{});
      const PointIntegrals sums =
          integrate_at_point(model, eq, boundary, elements, {model.field_xyz[i], normals[i]}, panel_sums);
      field.field_p[i] = sums.p;
      dpdn[i] = sums.dpdn;
      // Each point writes only its own row, so no two threads write the same entries.
      for (std::int64_t j = 0; j < npanels; ++j) field.panel(i, j) = panel_sums[j];
    }
  }
}

// Adds the built-in incident fields at the points point_at(0 .. count - 1); a source at a
// field point stops the run once the parallel loop is over. The monopoles are taken over
// all points before the dipoles, so a monopole at any point gives its message before a
// dipole at an earlier point would.
template <typename PointAt>
void add_incident_fields(const FieldCompletion& c, std::int64_t count, PointAt point_at, FieldResults& field,
                         std::span<Complex> dpdn) {
  const IncidentSources& sources = c.sources;
  // With no built-in source there is nothing to add, and no point can be hit.
  if (sources.nplane <= 0 && sources.nsource <= 0 && sources.ndipole <= 0) return;
  bool monopole_hit = false;
  bool dipole_hit = false;
#pragma omp parallel for schedule(static) reduction(|| : monopole_hit, dipole_hit)
  for (std::int64_t j = 0; j < count; ++j) {
    const std::int64_t i = point_at(j);
    SourceAtPoint hit = SourceAtPoint::none;
    const IncidentValue incident = incident_field_at(sources, c.eq, c.model.field_xyz[i], c.normals[i], true, hit);
    if (hit != SourceAtPoint::none) {
      monopole_hit = monopole_hit || hit == SourceAtPoint::monopole;
      dipole_hit = dipole_hit || hit == SourceAtPoint::dipole;
      // A point that holds a source keeps its boundary values alone; the run stops below in any
      // case.
      continue;
    }
    field.field_p[i] += incident.p;
    dpdn[i] += incident.dpdn;
  }
  // The monopole flag is checked first, so its message is the one given when both kinds hit.
  if (monopole_hit) {
    textio::stop_run(" A source is located at one field point (r=0). Program stopped!");
  }
  if (dipole_hit) {
    textio::stop_run(" A dipole source is located at one field point (r=0). Program stopped!");
  }
}

// complete_field_points at the points point_at(0 .. count - 1).
template <typename PointAt>
void complete_points(const FieldCompletion& c, std::int64_t count, PointAt point_at, std::span<Complex> dpdn,
                     FieldResults& field) {
  // Converts a normal derivative into velocity using the frequency's omega and the run's density
  // rou.
  const auto velocity = [&](Complex q) { return normal_velocity(q, c.state.omega, c.run.rou); };

  // The scattered copies must be taken here, before add_incident_fields changes field_p and dpdn.
  // Without any incident field they stay as reset left them.
  if (has_incident_field(c.sources, c.sources.user_incident_flag != 0)) {
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t i = point_at(j);
      field.field_p_scat[i] = field.field_p[i];
      field.field_v_scat[i] = velocity(dpdn[i]);
    }
  }

  add_incident_fields(c, count, point_at, field, dpdn);

  for (std::int64_t j = 0; j < count; ++j) {
    const std::int64_t i = point_at(j);
    // This runs after the incident derivatives are added, so field_v is the total velocity.
    field.field_v[i] = velocity(dpdn[i]);
  }

  if (c.sources.user_incident_flag != 0) {
    const auto given = static_cast<std::int64_t>(c.user_field.size());
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t i = point_at(j);
      // Points beyond the supplied user values get no user contribution. The user field enters the
      // totals only, never the scattered copies.
      if (i >= given) continue;
      field.field_p[i] += c.user_field[i].p;
      field.field_v[i] += velocity(c.user_field[i].dpdn);
    }
  }
}

void evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                           const FrequencyState& state, const BurtonMillerEquation& eq,
                           const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                           FieldResults& field) {
  field.reset(model.nfield, model.npanels);
  // With no field points, the results stay empty and no normals are computed.
  if (field.nfield == 0) return;
  // These normals serve both the derivative integrals and the incident derivatives in the
  // completion.
  const std::vector<Point3> normals = field_point_normal(model);
  std::vector<Complex> dpdn(static_cast<std::size_t>(field.nfield));
  integrate_field_points(model, eq, boundary, normals, field, dpdn);
  complete_field_points({model, run, sources, state, eq, normals, user_field}, dpdn, field);
}

}  // namespace

void integrate_field_points_at(const BoundaryModel& model, const BurtonMillerEquation& eq,
                               const BoundarySolution& boundary, std::span<const Point3> normals,
                               std::span<const std::int64_t> points, std::span<Complex> p, std::span<Complex> dpdn) {
  const std::vector<SourceTriangle> elements = source_triangles(model);
  const auto count = static_cast<std::int64_t>(points.size());
  // One point per chunk: these sets can be a few dozen points, each a sum over every
  // element, and chunks of several would leave threads idle.
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < count; ++j) {
    // p and dpdn are indexed by the point index i, not by j, so they must cover every model point
    // that is listed.
    const std::int64_t i = points[j];
    // The empty panel span leaves out the panel split.
    const PointIntegrals sums = integrate_at_point(model, eq, boundary, elements, {model.field_xyz[i], normals[i]}, {});
    p[i] = sums.p;
    dpdn[i] = sums.dpdn;
  }
}

void complete_field_points(const FieldCompletion& completion, std::span<Complex> dpdn, FieldResults& field) {
  // Completes every point 0..nfield-1, in order.
  complete_points(completion, field.nfield, [](std::int64_t i) { return i; }, dpdn, field);
}

void complete_field_points_at(const FieldCompletion& completion, std::span<const std::int64_t> points,
                              std::span<Complex> dpdn, FieldResults& field) {
  complete_points(completion, static_cast<std::int64_t>(points.size()),
                  [&](std::int64_t j) { return points[static_cast<std::size_t>(j)]; }, dpdn, field);
}

void evaluate_field_points_direct_full_space(const BoundaryModel& model, const RunParameters& run,
                                             const IncidentSources& sources, const FrequencyState& state,
                                             const BoundarySolution& boundary,
                                             std::span<const IncidentValue> user_field, FieldResults& field) {
  BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  eq.half_space = false;
  evaluate_field_points(model, run, sources, state, eq, boundary, user_field, field);
}

void evaluate_field_points_direct_half_space(const BoundaryModel& model, const RunParameters& run,
                                             const IncidentSources& sources, const FrequencyState& state,
                                             const BoundarySolution& boundary,
                                             std::span<const IncidentValue> user_field, FieldResults& field) {
  BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  eq.half_space = true;
  // SymPlane counts from 1; the plane takes the zero-based axis and RHCoef as the image weight.
  eq.plane = {static_cast<int>(run.SymPlane) - 1, run.RHCoef};
  evaluate_field_points(model, run, sources, state, eq, boundary, user_field, field);
}

void evaluate_field_points_direct(const BoundaryModel& model, const RunParameters& run,
                                  const IncidentSources& sources, const FrequencyState& state,
                                  const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                                  FieldResults& field) {
  if (run.problem_space == half_space) {
    evaluate_field_points_direct_half_space(model, run, sources, state, boundary, user_field, field);
  } else {
    evaluate_field_points_direct_full_space(model, run, sources, state, boundary, user_field, field);
  }
}

}  // namespace orvanta
