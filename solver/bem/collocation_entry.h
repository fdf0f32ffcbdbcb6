#pragma once
// The Burton-Miller collocation equation at the centroid x_i of element i:
//   cbie*[p/2 + sum int dG/dn_y p - sum int G q] + beta*[q/2 + sum int d2G/dn_x dn_y p - sum int dG/dn_x q]
// and its entry A(i, j): the coefficient of element j's solved value u_j (q_j for a given
// pressure or impedance, p_j for a given normal velocity). The dense matrix, the
// known-value right-hand side and the fast solvers all take their entries from here.
#include <cstdint>
#include <optional>
#include <utility>

#include "solver/bem/element_integrals.h"
#include "solver/bem/self_element_integrals.h"
#include "solver/common/boundary_model.h"
#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

struct BurtonMillerEquation {
  Complex k;
  double cbie_weight = 1.0;
  Complex hbie_coupling;  // beta
  bool half_space = false;
  SymmetryPlane plane;  // used in a half space only

  // beta counts as zero only when both parts compare equal to 0 (a NaN part is nonzero).
  bool with_hbie() const { return !(hbie_coupling.real() == 0.0 && hbie_coupling.imag() == 0.0); }
  // The plane whose images the integrals add, none in the full space.
  const SymmetryPlane* image_plane() const { return half_space ? &plane : nullptr; }
  // The plane whose images add to the field: none in the full space, nor where RHCoef is 0,
  // which every image term carries. The fast methods plan and evaluate images only here.
  std::optional<SymmetryPlane> contributing_image_plane() const {
    return half_space && plane.coefficient != 0.0 ? std::optional(plane) : std::nullopt;
  }
};

BurtonMillerEquation make_burton_miller_equation(const RunParameters& run, const FrequencyState& state);

// The four integrals of one element at a target (a collocation or a field point), with the
// image target in a half space; the adjoint and hypersingular ones only `with_derivatives`.
inline ElementKernelIntegrals element_kernel_integrals(const BurtonMillerEquation& eq, const KernelTarget& target,
                                                       const SourceTriangle& element, bool with_derivatives) {
  return integrate_rule_points(target, element_rule_points(element), element.normal, eq.k, eq.image_plane(),
                               with_derivatives);
}

// Collocation point and normal of element i.
inline KernelTarget collocation_target(const BoundaryModel& model, std::int64_t i) {
  return {model.centroid[i], model.normal[i]};
}

inline SelfElement self_element(const SourceTriangle& t, const Point3& centroid) {
  return {t.p1, t.p2, t.p3, t.normal, t.area, centroid};
}

// Off-diagonal entry from the four integrals for a column of `bc_type` with working value z
// (z is read for the impedance type only). Types other than 1..3 give 0.
inline Complex combine_off_diagonal(std::int64_t bc_type, Complex z, const ElementKernelIntegrals& in,
                                    const BurtonMillerEquation& eq) {
  const double cbie = eq.cbie_weight;
  const Complex beta = eq.hbie_coupling;
  switch (bc_type) {
    case bc_pressure:
      return -(cbie * in.single_layer + beta * in.adjoint);
    case bc_velocity:
      return cbie * in.double_layer + beta * in.hypersingular;
    case bc_impedance:
      return cbie * (z * in.double_layer - in.single_layer) + beta * (z * in.hypersingular - in.adjoint);
    default:
      return {};
  }
}

// A known value that moves to the right-hand side: a given pressure (type 1) or normal
// derivative (type 2) that is not exactly zero. Impedance elements have none.
inline bool has_known_value(std::int64_t bc_type, Complex z) {
  return (bc_type == bc_pressure || bc_type == bc_velocity) && !(z.real() == 0.0 && z.imag() == 0.0);
}

// The column type whose entry multiplies a known value: a given pressure takes the entry
// of a velocity column and a given normal derivative that of a pressure column.
inline std::int64_t known_value_entry_type(std::int64_t bc_type) {
  return bc_type == bc_pressure ? bc_velocity : bc_pressure;
}

// A(i, j) for i != j: the integrals of source element j at the collocation point of i,
// combined by the column's `bc_type` and value (`bc_type` passed so that the known-value
// right-hand side can ask for the entry of the known quantity).
Complex off_diagonal_entry(const BurtonMillerEquation& eq, const KernelTarget& target, const SourceTriangle& source,
                           std::int64_t bc_type, Complex z);

// A(j, j): the self terms of element j (single layer for types 1 and 3, hypersingular for
// types 2 and 3 when beta != 0) and the free terms 1/2, plus in a half space the image of
// the element on itself.
Complex diagonal_entry(const BurtonMillerEquation& eq, const SourceTriangle& element, const Point3& centroid,
                       std::int64_t bc_type, Complex z);

// Column j of the matrix, entry by entry: the source's rule points are formed once for
// all the rows asked for. The column's entries are combined by `bc_type` (normally the
// element's own; the known-value right-hand side asks for the other one).
class CollocationColumn {
 public:
  CollocationColumn(const BoundaryModel& model, const BurtonMillerEquation& eq, const SourceTriangle& source,
                    std::int64_t j, std::int64_t bc_type)
      : model_(model), eq_(eq), source_(source), j_(j), bc_type_(bc_type), z_(model.bc_value[j]),
        points_(element_rule_points(source)) {}

  // A(i, j): the self terms for i = j, else the integrals over j at i's collocation point.
  Complex entry(std::int64_t i) const {
    if (i == j_) return diagonal_entry(eq_, source_, model_.centroid[j_], bc_type_, z_);
    return combine_off_diagonal(bc_type_, z_, integrals_at(i), eq_);
  }

  // A(i, j) combined by the column's bc_type and by `other_type`, from the same integrals:
  // the dense fill and the FMM solve take the system's entries and the known values' ones
  // in one pass.
  std::pair<Complex, Complex> entries(std::int64_t i, std::int64_t other_type) const {
    if (i == j_) {
      const Complex own = entry(i);
      return {own, other_type == bc_type_ ? own : diagonal_entry(eq_, source_, model_.centroid[j_], other_type, z_)};
    }
    const ElementKernelIntegrals in = integrals_at(i);
    return {combine_off_diagonal(bc_type_, z_, in, eq_), combine_off_diagonal(other_type, z_, in, eq_)};
  }

 private:
  ElementKernelIntegrals integrals_at(std::int64_t i) const {
    return integrate_rule_points(collocation_target(model_, i), points_, source_.normal, eq_.k, eq_.image_plane(),
                                 eq_.with_hbie());
  }

  const BoundaryModel& model_;
  const BurtonMillerEquation& eq_;
  const SourceTriangle& source_;
  std::int64_t j_;
  std::int64_t bc_type_;
  Complex z_;
  ElementRulePoints points_;
};

// A(i, j) of the model with the element's own boundary condition (row i, column j, 0-based).
Complex collocation_matrix_entry(const BoundaryModel& model, const BurtonMillerEquation& eq, std::int64_t i,
                                 std::int64_t j);

}  // namespace orvanta
