#pragma once
// Field points on a square grid joined into quadrilateral field cells, so that every
// point has a normal and field velocities can be checked.
#include <cstdint>

#include "solver/common/boundary_model.h"

namespace orvanta::test {

// Appends the n x n points point_at(a, b), a, b = 0..n-1 (a fastest), and the (n-1)^2
// cells between them.
template <typename PointAt>
void add_field_grid(BoundaryModel& model, int n, PointAt point_at) {
  const std::int64_t first = model.nfield;
  for (int b = 0; b < n; ++b) {
    for (int a = 0; a < n; ++a) {
      model.field_xyz.push_back(point_at(a, b));
      ++model.nfield;
    }
  }
  for (int b = 0; b + 1 < n; ++b) {
    for (int a = 0; a + 1 < n; ++a) {
      const std::int64_t p = first + b * n + a;
      model.cell_nodes.push_back({p, p + 1, p + n + 1, p + n});
      ++model.ncell;
    }
  }
}

}  // namespace orvanta::test
