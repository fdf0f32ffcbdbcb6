#pragma once
// Closed icosahedral sphere meshes for tests: 20 * 4^level triangles (20, 80, 320, 1280,
// 5120 for level 0..4), every node on the sphere. The vertex order of each triangle makes
// (x2-x1)x(x3-x1) point INTO the sphere, the mesh convention of the boundary equations.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "solver/common/boundary_model.h"

namespace orvanta::test {

struct TriangleMesh {
  std::vector<Point3> nodes;
  std::vector<std::array<std::int64_t, 3>> triangles;  // 0-based node indices
};

namespace icosphere_detail {

inline Point3 scaled_to(const Point3& p, double radius) {
  const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return {p[0] * radius / len, p[1] * radius / len, p[2] * radius / len};
}

inline Point3 cross(const Point3& a, const Point3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline Point3 minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace icosphere_detail

// A sphere of the given radius centred at `centre`, subdivided `level` times.
inline TriangleMesh make_icosphere(double radius, int level, Point3 centre = {0.0, 0.0, 0.0}) {
  using namespace icosphere_detail;
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<Point3> unit = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (auto& p : unit) p = scaled_to(p, 1.0);
  // Counter-clockwise seen from outside: the normal of this order points outwards.
  std::vector<std::array<std::int64_t, 3>> tris = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int l = 0; l < level; ++l) {
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> midpoint_of;
    auto midpoint = [&](std::int64_t a, std::int64_t b) {
      const auto key = std::minmax(a, b);
      auto it = midpoint_of.find(key);
      if (it != midpoint_of.end()) return it->second;
      const Point3& pa = unit[a];
      const Point3& pb = unit[b];
      unit.push_back(scaled_to({pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]}, 1.0));
      const auto id = static_cast<std::int64_t>(unit.size()) - 1;
      midpoint_of.emplace(key, id);
      return id;
    };
    std::vector<std::array<std::int64_t, 3>> finer;
    finer.reserve(tris.size() * 4);
    for (const auto& tri : tris) {
      const auto ab = midpoint(tri[0], tri[1]);
      const auto bc = midpoint(tri[1], tri[2]);
      const auto ca = midpoint(tri[2], tri[0]);
      finer.push_back({tri[0], ab, ca});
      finer.push_back({tri[1], bc, ab});
      finer.push_back({tri[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    tris = std::move(finer);
  }
  TriangleMesh mesh;
  mesh.nodes.reserve(unit.size());
  for (const auto& p : unit) {
    mesh.nodes.push_back({centre[0] + radius * p[0], centre[1] + radius * p[1], centre[2] + radius * p[2]});
  }
  // Reverse every triangle so that the normal points into the body.
  mesh.triangles.reserve(tris.size());
  for (const auto& tri : tris) mesh.triangles.push_back({tri[0], tri[2], tri[1]});
  return mesh;
}

// Geometry of a model from a triangle mesh: element centroids, unit normals
// (x2-x1)x(x3-x1), and the bounding cube (side 1.05 times the largest extent, centred on
// the nodes). Boundary conditions are left empty for the test to fill; one panel.
inline BoundaryModel make_boundary_model(const TriangleMesh& mesh) {
  using namespace icosphere_detail;
  BoundaryModel model;
  model.nnode = static_cast<std::int64_t>(mesh.nodes.size());
  model.nelem = static_cast<std::int64_t>(mesh.triangles.size());
  model.node_xyz = mesh.nodes;
  model.element_nodes = mesh.triangles;
  model.bc_type.assign(model.nelem, bc_velocity);
  model.bc_value_input.assign(model.nelem, Complex{});
  model.bc_value.assign(model.nelem, Complex{});
  model.panel_id.assign(model.nelem, 1);
  model.centroid.resize(model.nelem);
  model.normal.resize(model.nelem);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    const Point3& x1 = mesh.nodes[mesh.triangles[e][0]];
    const Point3& x2 = mesh.nodes[mesh.triangles[e][1]];
    const Point3& x3 = mesh.nodes[mesh.triangles[e][2]];
    for (int d = 0; d < 3; ++d) model.centroid[e][d] = (x1[d] + x2[d] + x3[d]) / 3.0;
    Point3 n = cross(minus(x2, x1), minus(x3, x1));
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    model.normal[e] = {n[0] / len, n[1] / len, n[2] / len};
  }
  Point3 lo = mesh.nodes.front();
  Point3 hi = mesh.nodes.front();
  for (const auto& p : mesh.nodes) {
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], p[d]);
      hi[d] = std::max(hi[d], p[d]);
    }
  }
  const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  model.box_size = 1.05 * extent;
  for (int d = 0; d < 3; ++d) model.box_corner[d] = 0.5 * (lo[d] + hi[d]) - 0.5 * model.box_size;
  return model;
}

}  // namespace orvanta::test
