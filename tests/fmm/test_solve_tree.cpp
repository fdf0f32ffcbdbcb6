// The solve octree and its lists: the cells and leaves of small fixtures, the stops on
// the tree limits, and the structure every tree must have. That the lists, through the
// pair plan, reach every element pair exactly once is checked in test_interaction_plan.cpp.
#include "solver/fmm/solve_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "solve_tree_fixtures.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

using test::cube_around;
using test::lattice_points;
using test::limits;
using test::random_points;

TEST(SolveTree, LatticeHasOneElementPerLeafOnLevelTwo) {
  const auto points = lattice_points();
  const SolveTree tree = fmm_build_solve_tree(points, cube_around(points), limits(1, 2));
  EXPECT_EQ(tree.cell_count(), 73);
  EXPECT_EQ(tree.leaf_count(), 64);
  EXPECT_EQ(tree.nlevels, 2);
  EXPECT_EQ(tree.level_start, (std::vector<std::int64_t>{0, 1, 9, 73}));
  EXPECT_EQ(tree.leaf_block_words, 64 * 2);
  for (const std::int64_t c : tree.leaf_cells) {
    EXPECT_EQ(tree.cell_level[c], 2);
    EXPECT_EQ(tree.count(c), 1);
    // Every lattice neighbour of a one-element leaf is a leaf of its own level: the near
    // list is the 3 x 3 x 3 block around it, clipped at the faces.
    const CellCoordinates x = tree.coordinates(c);
    std::int64_t expected = 1;
    for (int d = 0; d < 3; ++d) expected *= (x[d] == 0 || x[d] == 3) ? 2 : 3;
    EXPECT_EQ(std::ssize(tree.lists.near.of(c)), expected);
    EXPECT_TRUE(tree.lists.fine.of(c).empty());
    EXPECT_TRUE(tree.lists.coarse.of(c).empty());
  }
}

struct StopCase {
  const char* name;
  SolveTreeLimits limits;
  const char* message;
};

class TreeLimitStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(TreeLimitStops, StopWithTheirMessage) {
  const auto points = lattice_points();
  try {
    fmm_build_solve_tree(points, cube_around(points), GetParam().limits);
    FAIL() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lattice, TreeLimitStops,
    ::testing::Values(StopCase{"ncellmx", {1, 2, 72, 64, 1000}, " Exceed maximum cell number (Increase value of 'ncellmx')"},
                      StopCase{"nleafmx", {1, 2, 73, 63, 1000}, " Exceed maximum leaf number (Increase value of 'nleafmx')"},
                      StopCase{"temp_limit", {1, 2, 73, 64, 127},
                               " Exceed maximum temp array size (Try to increase value of 'nstk')"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SolveTree, LatticeFitsItsLimitsExactly) {
  const auto points = lattice_points();
  EXPECT_EQ(fmm_build_solve_tree(points, cube_around(points), {1, 2, 73, 64, 128}).cell_count(), 73);
}

// Structure every tree must have: cells nest, leaves partition the elements.
void expect_consistent(const SolveTree& tree, const std::vector<Point3>& points) {
  std::vector<int> in_leaf(points.size(), 0);
  for (const std::int64_t c : tree.leaf_cells)
    for (const std::int64_t e : tree.elements_of(c)) ++in_leaf[e];
  if (tree.nlevels >= 2) {
    EXPECT_TRUE(std::ranges::all_of(in_leaf, [](int n) { return n == 1; }));
  }
  std::int64_t leaves = 0;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    leaves += tree.is_leaf(c);
    const std::int64_t level = tree.cell_level[c];
    EXPECT_TRUE(c >= tree.level_start[level] && c < tree.level_start[level + 1]);
    const double h = tree.cube.cell_size(level);
    const Point3 centre = tree.centre(c);
    for (const std::int64_t e : tree.elements_of(c)) {
      for (int d = 0; d < 3; ++d) {
        EXPECT_LE(std::abs(points[e][d] - centre[d]), 0.5 * h * (1 + 1e-12));
      }
    }
    std::int64_t in_children = 0;
    for (std::int64_t k = 0; k < tree.cell_child_count[c]; ++k) {
      const std::int64_t child = tree.cell_first_child[c] + k;
      EXPECT_EQ(tree.cell_parent[child], c);
      EXPECT_EQ(tree.first(child), tree.first(c) + in_children);
      EXPECT_EQ(parent_coordinates(tree.coordinates(child)), tree.coordinates(c));
      in_children += tree.count(child);
    }
    if (tree.cell_child_count[c] > 0) {
      EXPECT_EQ(in_children, tree.count(c));
    }
    // Levels 0 and 1 always split; a big cell splits until the deepest level.
    if (level < 2 || (tree.is_big(c) && level < tree.nlevels)) {
      EXPECT_GT(tree.cell_child_count[c], 0) << c;
    }
    if (tree.is_leaf(c)) {
      EXPECT_EQ(tree.cell_child_count[c], 0) << c;
    }
  }
  EXPECT_EQ(leaves, tree.leaf_count());
}

struct ShapeCase {
  std::string name;
  std::vector<Point3> points;
  std::int64_t max_leaf;
  std::int64_t max_level;
};

class TreeShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TreeShapes, AreConsistent) {
  const ShapeCase& c = GetParam();
  const SolveTree tree = fmm_build_solve_tree(c.points, cube_around(c.points), limits(c.max_leaf, c.max_level));
  ASSERT_GE(tree.nlevels, 2);
  expect_consistent(tree, c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TreeShapes,
    ::testing::Values(ShapeCase{"lattice", lattice_points(), 1, 2}, ShapeCase{"random", random_points(1200, 2), 6, 8},
                      ShapeCase{"clustered", test::clustered_points(), 3, 12},
                      ShapeCase{"planar", test::planar_points(), 2, 8},
                      ShapeCase{"sphere", test::sphere_centroids(3), 10, 10}),
    [](const auto& info) { return info.param.name; });

TEST(SolveTree, MaxLevelOneGivesNoLeaves) {
  const auto points = random_points(50, 4);
  const SolveTree tree = fmm_build_solve_tree(points, cube_around(points), limits(4, 1));
  EXPECT_EQ(tree.nlevels, 1);
  EXPECT_EQ(tree.leaf_count(), 0);
}

TEST(SolveTree, SubdivisionStopsWhenNoCellIsBig) {
  // Two points: levels 0 and 1 split, the level-2 cells are leaves, nothing deeper.
  const std::vector<Point3> points{{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}};
  const SolveTree tree = fmm_build_solve_tree(points, cube_around(points), limits(1, 9));
  EXPECT_EQ(tree.nlevels, 2);
  EXPECT_EQ(tree.cell_count(), 5);
  EXPECT_EQ(tree.leaf_count(), 2);
}

}  // namespace
}  // namespace orvanta
