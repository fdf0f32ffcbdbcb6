#include "solver/bem/dense_matrix.h"

#include <cstddef>

namespace orvanta {

std::vector<SourceTriangle> source_triangles(const BoundaryModel& model) {
  std::vector<SourceTriangle> triangles(static_cast<std::size_t>(model.nelem));
  for (std::int64_t e = 0; e < model.nelem; ++e) triangles[e] = source_triangle(model, e);
  return triangles;
}

void fill_collocation_column(const BoundaryModel& model, const BurtonMillerEquation& eq,
                             std::span<const SourceTriangle> triangles, std::int64_t j, std::span<Complex> column) {
  const SourceTriangle& source = triangles[j];
  const std::int64_t type = model.bc_type[j];
  const Complex z = model.bc_value[j];
  const ElementRulePoints points = element_rule_points(source);
  const SymmetryPlane* plane = eq.half_space ? &eq.plane : nullptr;
  const bool with_hbie = eq.with_hbie();
  for (std::int64_t i = 0; i < model.nelem; ++i) {
    if (i == j) {
      column[i] = diagonal_entry(eq, source, model.centroid[j], type, z);
    } else {
      const ElementKernelIntegrals in =
          integrate_rule_points(collocation_target(model, i), points, source.normal, eq.k, plane, with_hbie);
      column[i] = combine_off_diagonal(type, z, in, eq);
    }
  }
}

void cbem_fill_matrix(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> matrix) {
  const std::int64_t n = model.nelem;
  const std::vector<SourceTriangle> triangles = source_triangles(model);
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < n; ++j) {
    fill_collocation_column(model, eq, triangles, j, matrix.subspan(static_cast<std::size_t>(j * n), n));
  }
}

}  // namespace orvanta
