// Field-point normals from the cells of the field mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/bem/field_point_normal.h"

namespace orvanta {
namespace {

BoundaryModel field_mesh(std::vector<Point3> points, std::vector<std::array<std::int64_t, 4>> cells) {
  BoundaryModel model;
  model.nfield = static_cast<std::int64_t>(points.size());
  model.ncell = static_cast<std::int64_t>(cells.size());
  model.field_xyz = std::move(points);
  model.cell_nodes = std::move(cells);
  return model;
}

void expect_vector(const Point3& actual, const Point3& expected) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(actual[a], expected[a], 1e-15) << "component " << a;
}

TEST(FieldPointNormal, FlatMeshGivesThePlaneNormalEverywhere) {
  // Two cells side by side in the plane z = 1, both counter-clockwise seen from +z.
  const auto model = field_mesh({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}},
                                {{0, 1, 4, 3}, {1, 2, 5, 4}});
  for (const auto& n : field_point_normal(model)) expect_vector(n, {0, 0, 1});
}

TEST(FieldPointNormal, PointsOnAFoldGetAUnitNormal) {
  // A cell in z = 0 (normal +z) and a cell in x = 1 (normal +x) sharing the edge x = 1, z = 0.
  const auto model = field_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, -1}, {1, 1, -1}},
                                {{0, 1, 2, 3}, {1, 4, 5, 2}});
  const auto normals = field_point_normal(model);
  const double h = 1.0 / std::sqrt(2.0);
  expect_vector(normals[0], {0, 0, 1});
  expect_vector(normals[1], {h, 0, h});
  expect_vector(normals[2], {h, 0, h});
  expect_vector(normals[4], {1, 0, 0});
}

TEST(FieldPointNormal, PointsWithoutANormalGetTheZeroVector) {
  struct Case {
    const char* what;
    BoundaryModel model;
    std::int64_t point;
  };
  const Case cases[] = {
      {"point in no cell", field_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {7, 7, 7}}, {{0, 1, 2, 3}}), 4},
      {"no cells at all", field_mesh({{0, 0, 0}, {1, 0, 0}}, {}), 1},
      // Points 1, 2 and 4 on one line: the cell has no normal of its own.
      {"collinear points 1, 2, 4", field_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {{0, 1, 2, 3}}), 0},
      // The same square listed once each way round: the two normals cancel.
      {"opposite cells", field_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 3, 2, 1}}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto normals = field_point_normal(c.model);
    ASSERT_EQ(static_cast<std::int64_t>(normals.size()), c.model.nfield);
    for (const auto& n : normals) {
      for (double x : n) EXPECT_FALSE(std::isnan(x));
    }
    EXPECT_EQ(normals[c.point], (Point3{0, 0, 0}));
  }
}

}  // namespace
}  // namespace orvanta
