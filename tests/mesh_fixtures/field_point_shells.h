#pragma once
// Field points on concentric spheres around the origin: latitude-longitude grids joined
// into quadrilateral cells (listed so that (x2 - x1) x (x4 - x1) points outwards), so that
// velocities along the points' normals are computed too. One shell lies at r = 2, several
// from 1.2 to 3.
#include <cmath>
#include <numbers>

#include "mesh_fixtures/field_point_cube.h"
#include "solver/common/boundary_model.h"

namespace orvanta::test {

inline void add_field_shells(BoundaryModel& model, int shells, int nlat, int nlon) {
  for (int s = 0; s < shells; ++s) {
    const double radius = shells == 1 ? 2.0 : 1.2 + 1.8 * s / (shells - 1);
    const std::int64_t first = model.nfield;
    for (int a = 0; a < nlat; ++a) {
      const double theta = std::numbers::pi * (a + 0.5) / nlat;
      for (int b = 0; b < nlon; ++b) {
        const double phi = 2.0 * std::numbers::pi * b / nlon;
        model.field_xyz.push_back({radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                                   radius * std::cos(theta)});
        ++model.nfield;
      }
    }
    for (int a = 0; a + 1 < nlat; ++a) {
      for (int b = 0; b < nlon; ++b) {
        const std::int64_t p1 = first + a * nlon + b;
        const std::int64_t p2 = first + (a + 1) * nlon + b;
        const std::int64_t p3 = first + (a + 1) * nlon + (b + 1) % nlon;
        const std::int64_t p4 = first + a * nlon + (b + 1) % nlon;
        model.cell_nodes.push_back({p1, p2, p3, p4});
        ++model.ncell;
      }
    }
  }
  set_field_point_cube(model);
}

}  // namespace orvanta::test
