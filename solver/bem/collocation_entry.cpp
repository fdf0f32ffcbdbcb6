/*
 * Builds the Burton-Miller equation for one frequency and gives the matrix entry A(i, j) for any
 * pair of elements. make_burton_miller_equation copies the wave number and weights from the
 * frequency state and, in a half space, the symmetry plane. collocation_matrix_entry sends i == j
 * to diagonal_entry and any other pair to off_diagonal_entry. Both combine kernel integrals by the
 * column's boundary-condition type.
 */
#include "solver/bem/collocation_entry.h"

namespace orvanta {

BurtonMillerEquation make_burton_miller_equation(const RunParameters& run, const FrequencyState& state) {
  BurtonMillerEquation eq;
  eq.k = state.k;
  eq.cbie_weight = state.cbie_weight;
  eq.hbie_coupling = state.hbie_coupling;
  eq.half_space = run.problem_space == half_space;
  // SymPlane is shifted down by one before it is stored, so 3 becomes 2.
  if (eq.half_space) eq.plane = {static_cast<int>(run.SymPlane) - 1, run.RHCoef};
  return eq;
}

Complex off_diagonal_entry(const BurtonMillerEquation& eq, const KernelTarget& target, const SourceTriangle& source,
                           std::int64_t bc_type, Complex z) {
  return combine_off_diagonal(bc_type, z, element_kernel_integrals(eq, target, source, eq.with_hbie()), eq);
}

Complex diagonal_entry(const BurtonMillerEquation& eq, const SourceTriangle& element, const Point3& centroid,
                       std::int64_t bc_type, Complex z) {
  const double cbie = eq.cbie_weight;
  const Complex beta = eq.hbie_coupling;
  const bool with_hbie = eq.with_hbie();
  const SelfElement self = self_element(element, centroid);
  Complex single_layer;
  Complex hypersingular;
  // Each self integral is formed only for the types that read it. The hypersingular one also needs
  // beta != 0; otherwise it stays zero.
  if (bc_type == bc_pressure || bc_type == bc_impedance) integrate_self_element_single_layer(eq.k, self, single_layer);
  if ((bc_type == bc_velocity || bc_type == bc_impedance) && with_hbie) {
    integrate_self_element_hypersingular(eq.k, self, hypersingular);
  }
  Complex entry;
  switch (bc_type) {
    case bc_pressure:
      entry = 0.5 * beta - cbie * single_layer;
      break;
    case bc_velocity:
      entry = 0.5 * cbie + beta * hypersingular;
      break;
    case bc_impedance:
      entry = cbie * (0.5 * z - single_layer) + beta * (z * hypersingular + 0.5);
      break;
    default:
      // Unknown types give 0 and skip the half-space image, as combine_off_diagonal does.
      return {};
  }
  // The mirrored element does not meet its own centroid, so its image terms combine like an
  // off-diagonal entry.
  if (eq.half_space) {
    const KernelTarget own{centroid, element.normal};
    const ElementKernelIntegrals image = integrate_element_kernels_image(own, element, eq.k, eq.plane, with_hbie);
    entry += combine_off_diagonal(bc_type, z, image, eq);
  }
  return entry;
}

Complex collocation_matrix_entry(const BoundaryModel& model, const BurtonMillerEquation& eq, std::int64_t i,
                                 std::int64_t j) {
  const SourceTriangle source = source_triangle(model, j);
  if (i == j) return diagonal_entry(eq, source, model.centroid[j], model.bc_type[j], model.bc_value[j]);
  return off_diagonal_entry(eq, collocation_target(model, i), source, model.bc_type[j], model.bc_value[j]);
}

}  // namespace orvanta
