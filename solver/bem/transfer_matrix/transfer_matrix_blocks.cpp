/*
 * Fills the boundary matrices Dp and Dq and the field matrices Fp and Fq, one boundary element per
 * column j. Columns are computed independently in an OpenMP loop from the element's rule points.
 * Each thread writes only its own columns, so the loop needs no locking. Off-diagonal boundary
 * entries and every field entry come from integrate_rule_points. Boundary diagonals come from
 * diagonal_entry.
 */
#include "solver/bem/transfer_matrix/transfer_matrix_blocks.h"

#include "solver/bem/dense_matrix.h"
#include "solver/bem/element_integrals.h"

namespace orvanta {

void atm_fill_boundary_matrices(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> dp,
                                std::span<Complex> dq) {
  const std::int64_t n = model.nelem;
  // Built once before the parallel region and only read inside it.
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  const SymmetryPlane* plane = eq.image_plane();
  const bool with_hbie = eq.with_hbie();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < n; ++j) {
    const SourceTriangle& element = triangles[j];
    const ElementRulePoints points = element_rule_points(element);
    // Column j starts at j * n, since the matrices are column-major with leading dimension n. For
    // n = 3, entry (1, 2) is dp[1 + 2 * 3] = dp[7].
    Complex* dp_column = dp.data() + j * n;
    Complex* dq_column = dq.data() + j * n;
    for (std::int64_t i = 0; i < n; ++i) {
      if (i == j) {
        // The velocity column's diagonal, and the pressure column's negated: free terms,
        // self integrals and the element's own image in a half space.
        dp_column[i] = diagonal_entry(eq, element, model.centroid[j], bc_velocity, Complex{});
        dq_column[i] = -diagonal_entry(eq, element, model.centroid[j], bc_pressure, Complex{});
        continue;
      }
      const ElementKernelIntegrals in =
          integrate_rule_points(collocation_target(model, i), points, element.normal, eq.k, plane, with_hbie);
      // The same integrals feed both matrices: once weighted as a velocity element, once as a
      // pressure element and negated.
      dp_column[i] = combine_off_diagonal(bc_velocity, Complex{}, in, eq);
      dq_column[i] = -combine_off_diagonal(bc_pressure, Complex{}, in, eq);
    }
  }
}

void atm_build_field_matrices(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> fp,
                              std::span<Complex> fq) {
  const std::int64_t nf = model.nfield;
  const std::int64_t n = model.nelem;
  // An empty field or boundary leaves Fp and Fq untouched and builds no triangles.
  if (nf <= 0 || n <= 0) return;
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  const SymmetryPlane* plane = eq.image_plane();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < n; ++j) {
    const SourceTriangle& element = triangles[j];
    const ElementRulePoints points = element_rule_points(element);
    for (std::int64_t i = 0; i < nf; ++i) {
      // Field points carry no normal here: only the two integrals without it are kept.
      const KernelTarget target{model.field_xyz[i], Point3{}};
      // false: field rows need only the single- and double-layer integrals, whatever the equation
      // uses on the boundary.
      const ElementKernelIntegrals in = integrate_rule_points(target, points, element.normal, eq.k, plane, false);
      // Stored at i + j * nf, which is column-major with leading dimension nf.
      fq[i + j * nf] = in.single_layer;
      fp[i + j * nf] = in.double_layer;
    }
  }
}

}  // namespace orvanta
