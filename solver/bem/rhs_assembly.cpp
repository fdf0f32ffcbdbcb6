/*
 * Builds the right-hand side b of one frequency's collocation system. assemble_rhs clears b, and
 * each later step adds to it in place: first the known boundary values moved across, then the
 * built-in incident terms, then the input.inc boundary group when it is asked for.
 */
#include "solver/bem/rhs_assembly.h"

#include <algorithm>

#include "solver/bem/dense_matrix.h"
#include "solver/bem/incident_field.h"

namespace orvanta {

void add_known_values_to_rhs(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> b) {
  const std::int64_t n = model.nelem;
  const auto known = [&](std::int64_t j) { return has_known_value(model.bc_type[j], model.bc_value[j]); };
  bool any_known = false;
  // Scanning stops at the first known element; with none, b is left unchanged and the source
  // triangles are never built.
  for (std::int64_t j = 0; j < n && !any_known; ++j) any_known = known(j);
  if (!any_known) return;
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  // Row by row, so that every entry of b is summed by one thread in element order.
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t i = 0; i < n; ++i) {
    const KernelTarget target = collocation_target(model, i);
    Complex sum;
    for (std::int64_t j = 0; j < n; ++j) {
      if (!known(j)) continue;
      const Complex z = model.bc_value[j];
      // The entry is formed as for a column of as_type, not of the element's own bc_type.
      const std::int64_t as_type = known_value_entry_type(model.bc_type[j]);
      // The diagonal goes through the self-element path, with element j's centroid as the
      // collocation point.
      const Complex entry = i == j ? diagonal_entry(eq, triangles[j], model.centroid[j], as_type, z)
                                   : off_diagonal_entry(eq, target, triangles[j], as_type, z);
      sum -= entry * z;
    }
    b[i] += sum;
  }
}

void assemble_rhs(const BoundaryModel& model, const BurtonMillerEquation& eq, const IncidentSources& sources,
                  bool user_incident, std::span<Complex> b) {
  // Cleared first because every later step adds to b; the incident step uses the default by_space
  // wording for a monopole stop.
  std::fill(b.begin(), b.end(), Complex{});
  add_known_values_to_rhs(model, eq, b);
  add_incident_terms_to_rhs(model, sources, eq, b);
  if (user_incident) add_user_incident_to_rhs(sources, eq, b);
}

}  // namespace orvanta
