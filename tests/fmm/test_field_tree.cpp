// The field octree: structure on random, clustered and planar clouds, items on dividing
// planes, the depth limits, and the two limit stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "field_tree_fixtures.h"
#include "solver/fmm/field_tree.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Builds field trees on generated and hand-placed clouds and checks their shape through
// expect_consistent. That helper walks every cell and compares counts, runs, child order and
// octant sides with the build rule. The parameterised cases, the dividing-plane case and the small
// depth and point-heavy cases all feed it or check cells directly. The last test catches the
// textio::RunStop that a tight cell or leaf limit throws, and compares its text. These generous
// limits (depth 5, leaf size 8, very high cell and leaf counts) are the baseline that the limit
// test then tightens one field at a time.
constexpr FieldTreeLimits generous{5, 8, 1'000'000, 1'000'000};

// Every run of a cell is the union of its children's runs, each item on the side of every
// dividing plane that its octant says (lower side when on the plane), and a cell is a leaf
// exactly when the build rule leaves it unsplit.
void expect_consistent(const FieldTree& tree, const std::vector<Point3>& centroids, const std::vector<Point3>& points,
                       const FieldTreeLimits& limits) {
  ASSERT_EQ(tree.cell_level[0], 0);
  EXPECT_EQ(tree.cell_elem_count[0], static_cast<std::int64_t>(centroids.size()));
  EXPECT_EQ(tree.cell_point_count[0], static_cast<std::int64_t>(points.size()));
  // nlevels is the index of the deepest level, not a count of levels. A tree with cells on levels
  // 0 to 2 has nlevels 2.
  std::int64_t deepest = 1;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    const std::int64_t l = tree.cell_level[c];
    // Cells are stored level by level, so level l owns the indices from level_start[l] up to
    // level_start[l + 1].
    ASSERT_GE(c, tree.level_start[l]);
    ASSERT_LT(c, tree.level_start[l + 1]);
    EXPECT_EQ(tree.find_cell_at(l, tree.coordinates(c)), c);
    // No empty cell is ever stored.
    EXPECT_GT(tree.cell_elem_count[c] + tree.cell_point_count[c], 0);
    deepest = std::max(deepest, l);
    // Elements and points are each compared with the same max_leaf_elements bound. Levels 0 and 1
    // always split, and max_level always stops. For example, with bound 8, a level-2 cell holding
    // 1 element and 9 points is not a leaf.
    const bool over =
        tree.cell_elem_count[c] > limits.max_leaf_elements || tree.cell_point_count[c] > limits.max_leaf_elements;
    EXPECT_EQ(tree.is_leaf(c), l == limits.max_level || (l >= 2 && !over)) << "cell " << c;
    if (tree.is_leaf(c)) continue;

    // The children's element and point runs must follow one another inside the parent's runs, in
    // child order. These cursors walk them.
    std::int64_t elem_next = tree.cell_elem_start[c];
    std::int64_t point_next = tree.cell_point_start[c];
    const Point3 centre = tree.centre(c);
    int previous_octant = -1;
    for (std::int64_t child = tree.cell_first_child[c]; child < tree.cell_first_child[c] + tree.cell_child_count[c];
         ++child) {
      EXPECT_EQ(tree.cell_parent[child], c);
      EXPECT_EQ(tree.cell_level[child], l + 1);
      EXPECT_EQ(tree.cell_elem_start[child], elem_next);
      EXPECT_EQ(tree.cell_point_start[child], point_next);
      elem_next += tree.cell_elem_count[child];
      point_next += tree.cell_point_count[child];
      const CellCoordinates i = tree.coordinates(child);
      // Bit d of the octant is the parity of coordinate d. Coordinates (5, 0, 2) give octant 1,
      // the upper x side only.
      const int octant = static_cast<int>((i[0] % 2) + 2 * (i[1] % 2) + 4 * (i[2] % 2));
      EXPECT_EQ(parent_coordinates(i), tree.coordinates(c));
      // Octants strictly increase, so siblings are sorted and no octant appears twice.
      EXPECT_GT(octant, previous_octant);
      previous_octant = octant;
      // A set bit means strictly above the centre, so an item lying exactly on a dividing plane
      // must be in the lower child.
      const auto on_its_side = [&](const Point3& x) {
        for (int d = 0; d < 3; ++d) {
          if (((octant >> d) & 1) != (x[d] > centre[d] ? 1 : 0)) return false;
        }
        return true;
      };
      for (std::int64_t e : tree.elements_of(child)) EXPECT_TRUE(on_its_side(centroids[e])) << "element " << e;
      for (std::int64_t p : tree.points_of(child)) EXPECT_TRUE(on_its_side(points[p])) << "point " << p;
    }
    // The children together must fill the parent's runs exactly, with no item lost or added.
    EXPECT_EQ(elem_next, tree.cell_elem_start[c] + tree.cell_elem_count[c]);
    EXPECT_EQ(point_next, tree.cell_point_start[c] + tree.cell_point_count[c]);
  }
  EXPECT_EQ(tree.nlevels, deepest);
}

// One parameter set: the cloud shape for elements and points, the depth limit, and the leaf size.
struct CloudCase {
  test::CloudShape elements;
  test::CloudShape points;
  std::int64_t max_level;
  std::int64_t max_leaf_elements;
};

class FieldTreeOnClouds : public ::testing::TestWithParam<CloudCase> {};

TEST_P(FieldTreeOnClouds, IsConsistent) {
  const CloudCase& c = GetParam();
  const auto centroids = test::make_cloud(c.elements, 300, 1);
  const auto points = test::make_cloud(c.points, 500, 2);
  const auto cube = test::cube_around(centroids, points);
  const FieldTreeLimits limits{c.max_level, c.max_leaf_elements, 1'000'000, 1'000'000};
  const FieldTree tree = fmm_build_field_tree(centroids, points, cube.corner, cube.size, limits);
  expect_consistent(tree, centroids, points, limits);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FieldTreeOnClouds,
                         ::testing::Values(CloudCase{test::CloudShape::random, test::CloudShape::random, 5, 8},
                                           CloudCase{test::CloudShape::clustered, test::CloudShape::random, 8, 4},
                                           CloudCase{test::CloudShape::planar, test::CloudShape::clustered, 6, 10},
                                           CloudCase{test::CloudShape::random, test::CloudShape::planar, 2, 3}),
                         [](const auto& info) {
                           // The leaf size is not in the name, because the cases already differ by
                           // shape or level.
                           return test::name_of(info.param.elements) + "_elements_" + test::name_of(info.param.points) +
                                  "_points_level" + std::to_string(info.param.max_level);
                         });

// The cube [0, 8]^3: dividing planes at 4 (level 1), 2 and 6 (level 2), odd numbers (level 3).
TEST(FieldTree, ItemsOnDividingPlanesGoToTheLowerSideAtEveryLevel) {
  struct Case {
    Point3 x;
    CellCoordinates leaf;  // on level 3
  };
  // Level-3 cells have side 1 and coordinate k covers [k, k+1]. For (6, 1, 3), x = 6 lies on a
  // level-2 plane and goes low to 5, y = 1 goes to 0, and z = 3 goes to 2. On the cube faces, 0
  // stays in cell 0 and 8 falls into the top cell 7.
  const Case cases[] = {
      {{4, 4, 4}, {3, 3, 3}},    // on the root's three planes: the upper corner of its lower cells
      {{2, 2, 2}, {1, 1, 1}},    // on the planes of level 1
      {{6, 1, 3}, {5, 0, 2}},    // on planes of levels 2 and 3 and of level 3
      {{0, 8, 4.5}, {0, 7, 4}},  // on the faces of the cube
  };
  std::vector<Point3> points;
  for (const auto& c : cases) points.push_back(c.x);
  // The one element far from the points, so that every point is alone in its leaf.
  const std::vector<Point3> centroids = {{7.9, 0.1, 7.9}};
  // A leaf size of 0 splits every cell that holds anything until depth 3 stops it, so each point
  // ends in a level-3 leaf.
  const FieldTree tree = fmm_build_field_tree(centroids, points, {0, 0, 0}, 8.0, {3, 0, 100, 100});
  for (std::size_t k = 0; k < points.size(); ++k) {
    // Finds the sorted position of point k in point_perm, then scans the level-3 cells for the
    // point run that contains that position.
    const auto leaf = std::find_if(tree.point_perm.begin(), tree.point_perm.end(),
                                   [&](std::int64_t p) { return p == static_cast<std::int64_t>(k); });
    const auto position = leaf - tree.point_perm.begin();
    std::int64_t cell = -1;
    for (std::int64_t c = tree.level_start[3]; c < tree.level_start[4]; ++c) {
      if (position >= tree.cell_point_start[c] && position < tree.cell_point_start[c] + tree.cell_point_count[c])
        cell = c;
    }
    ASSERT_GE(cell, 0) << k;
    EXPECT_EQ(tree.coordinates(cell), cases[k].leaf) << k;
  }
}

TEST(FieldTree, MaxLevelTwoMakesEveryLevelTwoCellALeaf) {
  const auto centroids = test::make_cloud(test::CloudShape::random, 400, 3);
  const auto points = test::make_cloud(test::CloudShape::random, 400, 4);
  const auto cube = test::cube_around(centroids, points);
  // A leaf size of 1 would split almost every cell, so any level-2 leaves here come from the depth
  // limit alone.
  const FieldTreeLimits limits{2, 1, 1'000'000, 1'000'000};
  const FieldTree tree = fmm_build_field_tree(centroids, points, cube.corner, cube.size, limits);
  EXPECT_EQ(tree.nlevels, 2);
  // No level-3 cells exist, so the stored cells end where level 3 would start.
  EXPECT_EQ(tree.level_start[3], tree.cell_count());
  for (std::int64_t c = tree.level_start[2]; c < tree.level_start[3]; ++c) EXPECT_TRUE(tree.is_leaf(c));
  expect_consistent(tree, centroids, points, limits);
}

TEST(FieldTree, FewElementsButManyPointsStillSplit) {
  // One element among 50 points in one corner: the level-2 cell there splits for its points.
  std::vector<Point3> points;
  // The points span x up to 0.06 and y up to 0.07 at z = 0.05. Together with the first element,
  // they all lie in the level-2 corner cell [0, 0.25)^3 of the unit cube. That cell holds 1
  // element, within the bound of 8, but 50 points, which exceed it.
  for (int i = 0; i < 50; ++i) points.push_back({0.01 * (i % 7), 0.01 * (i / 7), 0.05});
  const std::vector<Point3> centroids = {{0.02, 0.02, 0.02}, {0.9, 0.9, 0.9}};
  const FieldTree tree = fmm_build_field_tree(centroids, points, {0, 0, 0}, 1.0, {6, 8, 1000, 1000});
  EXPECT_GT(tree.nlevels, 2);
  const std::int64_t corner_cell = tree.find_cell_at(2, {0, 0, 0});
  ASSERT_GE(corner_cell, 0);
  EXPECT_EQ(tree.cell_elem_count[corner_cell], 1);
  EXPECT_FALSE(tree.is_leaf(corner_cell));
  expect_consistent(tree, centroids, points, {6, 8, 1000, 1000});
}

// Returns the text of the RunStop thrown by the build, or an empty string when the build
// completes.
std::string stop_text_of(const std::vector<Point3>& centroids, const std::vector<Point3>& points,
                         const FieldTreeLimits& limits) {
  const auto cube = test::cube_around(centroids, points);
  try {
    fmm_build_field_tree(centroids, points, cube.corner, cube.size, limits);
  } catch (const textio::RunStop& stop) {
    return stop.text;
  }
  return "";
}

TEST(FieldTree, CellAndLeafLimitsStopTheRunOnlyWhenExceeded) {
  const auto centroids = test::make_cloud(test::CloudShape::random, 200, 5);
  const auto points = test::make_cloud(test::CloudShape::clustered, 200, 6);
  const auto cube = test::cube_around(centroids, points);
  const FieldTree tree = fmm_build_field_tree(centroids, points, cube.corner, cube.size, generous);
  std::int64_t leaves = 0;  // the leaf limit counts levels 2 and deeper only
  for (std::int64_t c = tree.level_start[2]; c < tree.cell_count(); ++c) leaves += tree.is_leaf(c) ? 1 : 0;
  const std::int64_t cells = tree.cell_count();

  struct Case {
    std::int64_t ncellmx, nleafmx;
    const char* stop;
  };
  // Exact counts must pass, and one less of either limit must stop the run with its own message.
  // When both limits are far too low, the cell message is expected.
  const Case cases[] = {
      {cells, leaves, ""},
      {cells - 1, leaves, "exceed maximum cell number"},
      {cells, leaves - 1, "exceed maximum leaf number"},
      {1, 1, "exceed maximum cell number"},
  };
  for (const auto& c : cases) {
    FieldTreeLimits limits = generous;
    limits.ncellmx = c.ncellmx;
    limits.nleafmx = c.nleafmx;
    EXPECT_EQ(stop_text_of(centroids, points, limits), c.stop) << c.ncellmx << " " << c.nleafmx;
  }
}

}  // namespace
}  // namespace orvanta
