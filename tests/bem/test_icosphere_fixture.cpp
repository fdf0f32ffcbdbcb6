// The sphere meshes the solver tests build on: closed, on the sphere, normals inwards.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "mesh_fixtures/icosphere.h"

namespace orvanta::test {
namespace {

TEST(Icosphere, SizesNormalsAndClosure) {
  const int expected_triangles[] = {20, 80, 320, 1280};
  for (int level = 0; level < 4; ++level) {
    const double radius = 2.5;
    const Point3 centre = {1.0, -2.0, 0.5};
    const auto mesh = make_icosphere(radius, level, centre);
    const auto model = make_boundary_model(mesh);
    ASSERT_EQ(model.nelem, expected_triangles[level]);
    EXPECT_EQ(model.nnode, model.nelem / 2 + 2);  // Euler: V - E + F = 2 with E = 3F/2

    for (const auto& p : mesh.nodes) {
      const double r = std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]);
      EXPECT_NEAR(r, radius, 1e-12);
    }
    // Every edge is used once in each direction: the surface is closed and consistently oriented.
    std::map<std::pair<std::int64_t, std::int64_t>, int> directed;
    for (const auto& t : mesh.triangles) {
      for (int i = 0; i < 3; ++i) ++directed[{t[i], t[(i + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
    // Normals point into the sphere.
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      double outward = 0.0;
      for (int d = 0; d < 3; ++d) outward += model.normal[e][d] * (model.centroid[e][d] - centre[d]);
      EXPECT_LT(outward, 0.0);
    }
    // The coarsest mesh reaches only 0.85 of the radius along the axes.
    EXPECT_LE(model.box_size, 1.05 * 2.0 * radius + 1e-12);
    EXPECT_GE(model.box_size, 1.05 * 2.0 * 0.85 * radius);
  }
}

TEST(Icosphere, AreaApproachesSphere) {
  const auto mesh = make_icosphere(1.0, 4);
  double area = 0.0;
  for (const auto& t : mesh.triangles) {
    const auto& a = mesh.nodes[t[0]];
    const auto& b = mesh.nodes[t[1]];
    const auto& c = mesh.nodes[t[2]];
    const Point3 n = icosphere_detail::cross(icosphere_detail::minus(b, a), icosphere_detail::minus(c, a));
    area += 0.5 * std::hypot(n[0], n[1], n[2]);
  }
  EXPECT_NEAR(area, 4.0 * std::numbers::pi, 0.01 * 4.0 * std::numbers::pi);
}

}  // namespace
}  // namespace orvanta::test
