/*
 * Carries out the steps both jobs share once T is at hand: the field pressures and the boundary
 * solution of the frequency. For radiation, T multiplies the given boundary values. For
 * scattering, T multiplies a right-hand side assembled from the incident field, and the product is
 * added to the directly evaluated incident pressure. atm_keep_given_boundary_values then stores
 * the given pressures as the solution and zeroes the field velocities.
 */
#include "solver/bem/transfer_matrix/transfer_matrix_job.h"

#include <algorithm>
#include <vector>

#include "solver/bem/field_points.h"
#include "solver/bem/rhs_assembly.h"
#include "solver/bem/transfer_matrix/transfer_matrix_algebra.h"

namespace orvanta {

void atm_field_results(const AtmJob& job, AtmCase atm_case, std::span<const Complex> t) {
  const BoundaryModel& model = job.model;
  FieldResults& field = job.field;
  if (!atm_scattering(atm_case)) {
    field.reset(model.nfield, model.npanels);
    atm_apply(t, model.bc_value, field.field_p, model.nfield, model.nelem);
    return;
  }
  // The boundary values are all zero here, so b holds the incident terms alone.
  const BurtonMillerEquation eq = make_burton_miller_equation(job.run, job.state);
  std::vector<Complex> b(static_cast<std::size_t>(model.nelem));
  // b has one entry per element, the incident terms at each collocation point.
  assemble_rhs(model, eq, job.sources, atm_user_incident(job), b);
  // With zero boundary values the direct evaluation gives the incident field alone.
  const std::vector<Complex> zeros(static_cast<std::size_t>(model.nelem));
  // This writes the incident pressure alone into field.field_p, which the loop below completes.
  evaluate_field_points_direct(model, job.run, job.sources, job.state, BoundarySolution{zeros, zeros},
                               job.user_field, field);
  atm_apply(t, b, field.field_p_scat, model.nfield, model.nelem);
  // Total pressure is the incident pressure plus the scattered pressure from T.
  for (std::int64_t i = 0; i < model.nfield; ++i) field.field_p[i] += field.field_p_scat[i];
}

void atm_keep_given_boundary_values(const AtmJob& job, AtmCase atm_case) {
  std::vector<Complex>& bc_value = job.model.bc_value;
  if (atm_pressure_given(atm_case)) {
    // With pressure given, the given values become the solution and bc_value is cleared. With
    // velocity given, the solution is zeroed.
    std::copy(bc_value.begin(), bc_value.end(), job.solution.begin());
    std::fill(bc_value.begin(), bc_value.end(), Complex{});
  } else {
    std::fill(job.solution.begin(), job.solution.end(), Complex{});
  }
  // T yields only pressures, so field velocities are zeroed in every case.
  std::fill(job.field.field_v.begin(), job.field.field_v.end(), Complex{});
}

}  // namespace orvanta
