// The extent of a cell: how far its elements reach, where a target needs their
// near-singular integration, and where its target points lie.
#include "solver/fmm/cell_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvanta {
namespace {

SourceTriangle triangle(const Point3& a, const Point3& b, const Point3& c) { return {a, b, c, {0.0, 0.0, 1.0}, 0.0}; }

TEST(CellExtents, MeasureVerticesAndNearZones) {
  // The root of a unit cube around the origin with one element in a corner and one small
  // element reaching out of the cube.
  const std::vector<SourceTriangle> elements{
      triangle({-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {-0.5, 0.5, -0.5}),
      triangle({0.4, 0.4, 0.4}, {0.8, 0.4, 0.4}, {0.4, 0.4, 0.5}),
  };
  Octree tree;
  tree.cube = {{-0.5, -0.5, -0.5}, 1.0};
  tree.cell_code = {0};
  tree.cell_level = {0};
  tree.cell_elem_start = {0};
  tree.cell_elem_count = {2};
  tree.element_perm = {1, 0};
  const std::vector<Point3> points{{0.1, 0.2, -0.3}, {5.0, 5.0, 5.0}, {-0.4, 0.0, 0.1}};
  const std::vector<std::int64_t> point_perm{0, 2}, point_start{0}, point_count{2};
  const std::vector<CellExtent> extents =
      measure_cell_extents(tree, elements, {point_perm, point_start, point_count, points});
  ASSERT_EQ(extents.size(), 1u);
  const CellExtent& e = extents[0];
  EXPECT_NEAR(e.radius, std::sqrt(0.64 + 0.16 + 0.16), 1e-15);
  EXPECT_EQ(e.vertices.lower, (Point3{-0.5, -0.5, -0.5}));
  EXPECT_EQ(e.vertices.upper, (Point3{0.8, 0.5, 0.5}));
  // Twice the longest edge around each centroid: the corner element (edge sqrt 2, centroid
  // (-1/6, -1/6, -1/2)) reaches farthest on every side but +z, where the small one (edge
  // sqrt 0.17, centroid z 1.3/3) still falls short of it.
  const double reach = 2.0 * std::sqrt(2.0);
  EXPECT_NEAR(e.near_zone.lower[2], -0.5 - reach, 1e-15);
  EXPECT_NEAR(e.near_zone.upper[0], -1.0 / 6.0 + reach, 1e-15);
  EXPECT_NEAR(e.near_zone.upper[2], -0.5 + reach, 1e-15);
  // The cell's two points, not the one outside its run.
  EXPECT_NEAR(e.target_radius, std::sqrt(0.16 + 0.01), 1e-15);
  EXPECT_EQ(e.targets.lower, (Point3{-0.4, 0.0, -0.3}));
  EXPECT_EQ(e.targets.upper, (Point3{0.1, 0.2, 0.1}));
}

// Elements surround a centre when it lies within the half diagonal of their vertices'
// box from its middle: a patch in one corner sits off it, and so does a small flat patch
// 0.4 from it, while a wide one as far away does not.
TEST(CellExtents, ElementsOffTheirCentre) {
  const Point3 centre{0.0, 0.0, 0.0};
  const auto extent = [](const Point3& lower, const Point3& upper) {
    CellExtent e;
    e.vertices = {lower, upper};
    return e;
  };
  EXPECT_FALSE(elements_off_centre(extent({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}), centre));
  EXPECT_FALSE(elements_off_centre(extent({-0.2, -0.5, -0.5}, {0.9, 0.5, 0.5}), centre));
  EXPECT_TRUE(elements_off_centre(extent({0.3, 0.3, 0.3}, {0.5, 0.5, 0.5}), centre));
  EXPECT_FALSE(elements_off_centre(extent({-0.5, -0.5, 0.4}, {0.5, 0.5, 0.45}), centre));
  EXPECT_TRUE(elements_off_centre(extent({-0.1, -0.1, 0.4}, {0.1, 0.1, 0.45}), centre));
}

}  // namespace
}  // namespace orvanta
