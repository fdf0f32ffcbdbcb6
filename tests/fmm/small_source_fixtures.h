#pragma once
// Small sources whose expansions the field FMM must get right at a few dozen points: a
// plate just below a reflecting plane, in a cell of the field cube that reaches across
// the plane, and a single element in the corner of its cell. The field cube is placed by
// two extra points so that the cells of level 2 are about 1 m wide.
#include <cstdint>

#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/common/boundary_model.h"

namespace orvanta::test {

// Two field points that place the field cube: its corner at (0, 0, bottom - 2), its side 4
// (1.05 times the extent along x), so that the cells of level 2 are 1 wide and their layer
// nearest the plane spans z from `bottom` to `bottom` + 1.
inline void place_field_cube(BoundaryModel& model, double bottom) {
  model.field_xyz.push_back({0.0, 0.0, bottom - 2.0});
  model.field_xyz.push_back({4.0 / 1.05, 3.2, -1.5});
  model.nfield += 2;
  set_field_point_cube(model);
}

// n x n field points (n - 1 squared field cells, so that velocities are checked) at height
// z over [x0, x1] x [y0, y1].
inline void add_point_grid(BoundaryModel& model, int n, double x0, double x1, double y0, double y1, double z) {
  add_field_grid(model, n, [&](int a, int b) {
    return Point3{x0 + (x1 - x0) * a / (n - 1), y0 + (y1 - y0) * b / (n - 1), z};
  });
}

// A square plate of n x n squares, two triangles each, at height z over [x0, x1] x [y0, y1],
// its normals up: the fluid lies below it.
inline TriangleMesh plate(double x0, double x1, double y0, double y1, double z, int n) {
  TriangleMesh mesh;
  for (int b = 0; b <= n; ++b) {
    for (int a = 0; a <= n; ++a) mesh.nodes.push_back({x0 + (x1 - x0) * a / n, y0 + (y1 - y0) * b / n, z});
  }
  for (int b = 0; b < n; ++b) {
    for (int a = 0; a < n; ++a) {
      const std::int64_t i = b * (n + 1) + a;
      mesh.triangles.push_back({i, i + 1, i + n + 2});
      mesh.triangles.push_back({i, i + n + 2, i + n + 1});
    }
  }
  return mesh;
}

// A plate 2 cm below the plane (0.9 wide, 512 elements) fills the part below the plane of a
// cell of level 2 that reaches from 0.05 below it to 0.95 above it: the cell's centre lies
// 0.45 above the plane, 0.79 from the plate's farthest vertex. The points, on a grid in the
// cell beneath the next one, face the plate from `depth` below the plane.
inline BoundaryModel plate_under_the_plane(double depth) {
  BoundaryModel model = make_boundary_model(plate(1.05, 1.95, 1.05, 1.95, -0.02, 16));
  add_point_grid(model, 8, 1.05, 1.95, 1.05, 1.95, -depth);
  place_field_cube(model, -0.05);
  return model;
}

// One small element (8 cm) in the corner of its cell of level 2 (the cells 1.02 m wide),
// 0.74 m from the cell's centre, and 36 points (indices 2 on) in the cell three along x,
// whose centre lies 2.51 m from the source's.
inline BoundaryModel element_in_a_cell_corner() {
  TriangleMesh mesh;
  mesh.nodes = {{1.9, 1.9, 1.92}, {1.98, 1.9, 1.92}, {1.98, 1.98, 1.92}};
  mesh.triangles = {{0, 1, 2}};
  BoundaryModel model = make_boundary_model(mesh);
  // Two points that make the field cube's corner the origin.
  model.field_xyz = {{0.0, 0.0, 0.0}, {4.0 / 1.05, 0.0, 0.0}};
  model.nfield = 2;
  add_field_grid(model, 6, [](int a, int b) { return Point3{3.1 + 0.16 * a, 0.1 + 0.16 * b, 0.5}; });
  set_field_point_cube(model);
  return model;
}

}  // namespace orvanta::test
