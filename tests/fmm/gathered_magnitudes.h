#pragma once
// What each field point gathers from the boundary: the sum over the elements of the
// magnitudes of their terms (each with its image in a half space), for the pressure and for
// its derivative along the point's normal. A fast evaluation's error over it is checked as
// strictly where the point's field is a small share of what reaches it (a far body's, or
// terms that cancel) as where it is all of it.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "solver/common/boundary_model.h"

namespace orvanta::test {

struct GatheredMagnitudes {
  std::vector<double> p;
  std::vector<double> dpdn;  // zero at points without a normal
};

// With pressures p and normal derivatives q on the elements.
inline GatheredMagnitudes gathered_magnitudes(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                              std::span<const Complex> p, std::span<const Complex> q) {
  const std::vector<Point3> normals = field_point_normal(model);
  const std::vector<SourceTriangle> elements = source_triangles(model);
  GatheredMagnitudes gathered{std::vector<double>(model.nfield, 0.0), std::vector<double>(model.nfield, 0.0)};
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      const ElementKernelIntegrals in =
          element_kernel_integrals(eq, {model.field_xyz[i], normals[i]}, elements[e], true);
      gathered.p[i] += std::abs(q[e] * in.single_layer) + std::abs(p[e] * in.double_layer);
      gathered.dpdn[i] += std::abs(q[e] * in.adjoint) + std::abs(p[e] * in.hypersingular);
    }
  }
  return gathered;
}

}  // namespace orvanta::test
