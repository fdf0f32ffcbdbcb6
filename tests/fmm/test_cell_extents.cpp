// The extent of a cell's elements, and the test that decides whether a translation from
// it converges: every translation between cells that fit their elements passes, with the
// largest ratios exactly where the lists put them; an element reaching toward the target,
// or so large that the target needs its near-singular integration, stops it.
#include "solver/fmm/cell_extents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvanta {
namespace {

constexpr double sqrt3 = 1.7320508075688772;

SourceTriangle triangle(const Point3& a, const Point3& b, const Point3& c) { return {a, b, c, {0.0, 0.0, 1.0}, 0.0}; }

// The extent of a cube of side `side` centred at `centre` whose elements reach its
// corners and no farther, with elements far smaller than the cube.
CellExtent fitting(const Point3& centre, double side) {
  const double h = 0.5 * side;
  const Point3 lower{centre[0] - h, centre[1] - h, centre[2] - h};
  const Point3 upper{centre[0] + h, centre[1] + h, centre[2] + h};
  return {sqrt3 * h, {lower, upper}, {centre, centre}};
}

TEST(CellExtents, MeasureVerticesAndNearZones) {
  // The root of a unit cube around the origin with one element in a corner and one small
  // element reaching out of the cube.
  const std::vector<SourceTriangle> elements{
      triangle({-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {-0.5, 0.5, -0.5}),
      triangle({0.4, 0.4, 0.4}, {0.8, 0.4, 0.4}, {0.4, 0.4, 0.5}),
  };
  const std::vector<std::int64_t> code{0}, level{0}, start{0}, count{2}, perm{1, 0};
  const std::vector<CellExtent> extents =
      measure_cell_extents({{{-0.5, -0.5, -0.5}, 1.0}, code, level, start, count, perm}, elements);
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
}

struct RatioCase {
  std::string name;
  Point3 source_centre;
  double source_side;
  Point3 target_centre;
  double target_side;
  double multipole;
  double local;
};

class FittingCells : public ::testing::TestWithParam<RatioCase> {};

// The configurations the lists translate at their closest: same level one cell apart, a
// cell twice as large one target cell apart, a cell half as large half a target cell apart.
TEST_P(FittingCells, TranslationConvergesWithTheRatioOfItsGeometry) {
  const RatioCase& c = GetParam();
  const CellExtent source = fitting(c.source_centre, c.source_side);
  const TranslationRatios q = translation_ratios(source, c.source_centre, c.target_centre, c.target_side);
  EXPECT_NEAR(q.multipole, c.multipole, 1e-12);
  EXPECT_NEAR(q.local, c.local, 1e-12);
  EXPECT_TRUE(translation_converges(source, c.source_centre, c.target_centre, c.target_side));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FittingCells,
    ::testing::Values(RatioCase{"same_level", {0, 0, 0}, 1, {2, 0, 0}, 1, sqrt3 / 2 / 1.5, sqrt3 / 2 / 1.5},
                      RatioCase{"same_level_diagonal", {0, 0, 0}, 1, {2, 2, 2}, 1, 0.5 / 1.5, 0.5 / 1.5},
                      RatioCase{"coarser_source", {1, 1, 1}, 2, {3.5, 0.5, 0.5}, 1, sqrt3 / 2, sqrt3 / 2 / 1.5},
                      RatioCase{"finer_source", {-0.75, 0.25, 0.25}, 0.5, {0.5, 0.5, 0.5}, 1,
                                sqrt3 / 4 / 0.75, sqrt3 / 2}),
    [](const auto& info) { return info.param.name; });

TEST(CellExtents, AnElementReachingTowardTheTargetStopsTheTranslation) {
  const Point3 source_centre{0, 0, 0};
  const Point3 target_centre{2, 0, 0};
  CellExtent source = fitting(source_centre, 1.0);
  // Reaching 0.4 beyond the face that looks at the target: the target's corners are 0.87
  // from its centre, the vertex 1.1.
  source.vertices.upper[0] = 0.9;
  source.radius = std::hypot(0.9, std::hypot(0.5, 0.5));
  EXPECT_NEAR(translation_ratios(source, source_centre, target_centre, 1.0).local, sqrt3 / 2 / 1.1, 1e-12);
  EXPECT_TRUE(translation_converges(source, source_centre, target_centre, 1.0));
  source.vertices.upper[0] = 1.1;  // local ratio 0.87 / 0.9
  EXPECT_FALSE(translation_converges(source, source_centre, target_centre, 1.0));

  // A vertex far behind the source reaches no closer to the target but spoils its multipole.
  CellExtent behind = fitting(source_centre, 1.0);
  behind.radius = 1.4;  // over the 1.5 to the target cube
  behind.vertices.lower[0] = -1.4;
  EXPECT_FALSE(translation_converges(behind, source_centre, target_centre, 1.0));
}

TEST(CellExtents, TargetsThatNeedNearSingularIntegrationStopTheTranslation) {
  const Point3 source_centre{0, 0, 0};
  const Point3 target_centre{2, 0, 0};
  CellExtent source = fitting(source_centre, 1.0);
  source.near_zone = {{-0.3, -0.3, -0.3}, {1.49, 0.3, 0.3}};
  EXPECT_TRUE(translation_converges(source, source_centre, target_centre, 1.0));
  source.near_zone.upper[0] = 1.51;
  EXPECT_FALSE(translation_converges(source, source_centre, target_centre, 1.0));
}

}  // namespace
}  // namespace orvanta
