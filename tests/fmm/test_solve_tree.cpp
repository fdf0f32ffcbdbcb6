// The solve octree and its lists: the cells and leaves of small fixtures, the stops on
// the tree limits, and the property the product rests on: every (target, source) element
// pair is reached exactly once, by a direct block or by one translation.
#include "solver/fmm/solve_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "extent_fixtures.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/fmm/interaction_plan.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

OctreeCube cube_around(const std::vector<Point3>& points) {
  Point3 lo = points.front(), hi = points.front();
  for (const auto& p : points) {
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], p[d]);
      hi[d] = std::max(hi[d], p[d]);
    }
  }
  const double side = 1.05 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  return {{0.5 * (lo[0] + hi[0] - side), 0.5 * (lo[1] + hi[1] - side), 0.5 * (lo[2] + hi[2] - side)}, side};
}

SolveTreeLimits limits(std::int64_t max_leaf, std::int64_t max_level) {
  return {max_leaf, max_level, 1'000'000, 1'000'000, 100'000'000};
}

// Centroids on a 4 x 4 x 4 grid: one per cell of level 2.
std::vector<Point3> lattice_points() {
  std::vector<Point3> points;
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) points.push_back({double(x), double(y), double(z)});
  return points;
}

std::vector<Point3> random_points(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Point3> points(n);
  for (auto& p : points) p = {u(rng), u(rng), u(rng)};
  return points;
}

// Three tight clusters of very different sizes in a large box: deep, uneven branches.
std::vector<Point3> clustered_points() {
  std::mt19937 rng(7);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<Point3> points;
  const std::array<std::pair<Point3, double>, 3> clusters{{{{0.1, 0.2, 0.3}, 0.01}, {{0.9, 0.8, 0.1}, 0.05},
                                                            {{0.5, 0.1, 0.9}, 0.2}}};
  for (const auto& [c, s] : clusters)
    for (int i = 0; i < 300; ++i) points.push_back({c[0] + s * g(rng), c[1] + s * g(rng), c[2] + s * g(rng)});
  points.push_back({0.0, 0.0, 0.0});
  points.push_back({1.0, 1.0, 1.0});
  return points;
}

// A plane: every centroid has z = 0, which lies on a dividing plane of the cube.
std::vector<Point3> planar_points() {
  std::vector<Point3> points;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) points.push_back({x / 29.0, y / 29.0 + 0.01 * std::sin(x), 0.0});
  return points;
}

std::vector<Point3> sphere_centroids(int level) {
  return test::make_boundary_model(test::make_icosphere(1.0, level)).centroid;
}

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

// How often each (target, source) element pair is reached: once by each direct block
// that holds it, and once by each translation into the target's leaf or an ancestor.
std::vector<int> pair_coverage(const SolveTree& tree, const InteractionPlan& plan) {
  const auto n = static_cast<std::size_t>(tree.count(0));
  std::vector<int> reached(n * n, 0);
  const auto add_block = [&](std::int64_t t, std::int64_t s) {
    for (std::int64_t i = 0; i < tree.count(t); ++i)
      for (std::int64_t j = 0; j < tree.count(s); ++j) ++reached[(tree.first(t) + i) * n + tree.first(s) + j];
  };
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    for (const std::int64_t s : plan.direct.of(t)) add_block(t, s);
    for (const std::int64_t s : plan.translations.of(t)) add_block(t, s);
  }
  return reached;
}

struct CoverageCase {
  std::string name;
  std::vector<Point3> points;
  std::int64_t max_leaf;
  std::int64_t max_level;
};

class PairCoverage : public ::testing::TestWithParam<CoverageCase> {};

bool contains(std::span<const std::int64_t> list, std::int64_t c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

TEST_P(PairCoverage, EveryElementPairIsReachedExactlyOnce) {
  const CoverageCase& c = GetParam();
  const SolveTree tree = fmm_build_solve_tree(c.points, cube_around(c.points), limits(c.max_leaf, c.max_level));
  ASSERT_GE(tree.nlevels, 2);
  expect_consistent(tree, c.points);
  // Elements that fit their cells, then large ones among them (a quarter of the cube).
  for (const double large : {0.0, 0.25 * tree.cube.size}) {
    const std::vector<CellExtent> extents =
        measure_cell_extents(element_runs_of(tree), test::elements_at(c.points, large));
    // Orders 4 and 12 move the line between translated and direct finer and coarser partners.
    for (const std::int64_t p : {4, 12}) {
      const InteractionPlan plan = plan_interactions(tree, extents, p);
      const std::vector<int> reached = pair_coverage(tree, plan);
      const auto n = static_cast<std::size_t>(tree.count(0));
      std::int64_t wrong = 0;
      for (std::size_t k = 0; k < reached.size(); ++k) {
        if (reached[k] != 1 && wrong++ < 5)
          ADD_FAILURE() << "elements " << tree.element_perm[k / n] << " <- " << tree.element_perm[k % n]
                        << " reached " << reached[k] << " times (p = " << p << ", large " << large << ")";
      }
      EXPECT_EQ(wrong, 0);
      std::int64_t taken_apart = 0;
      for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
        const double side = tree.cube.cell_size(tree.cell_level[t]);
        for (const std::int64_t s : plan.translations.of(t)) {
          EXPECT_TRUE(translation_converges(extents[s], tree.centre(s), tree.centre(t), side)) << t << " <- " << s;
          // Where the elements fit, every translation is one the lists name, and every
          // partner of the interaction list is translated.
          if (large == 0.0) {
            EXPECT_TRUE(contains(tree.lists.interaction.of(t), s) || contains(tree.lists.fine.of(t), s) ||
                        contains(tree.lists.coarse.of(t), s))
                << t << " <- " << s;
          }
        }
        for (const std::int64_t s : tree.lists.interaction.of(t)) {
          const bool translated = contains(plan.translations.of(t), s);
          if (large == 0.0) {
            EXPECT_TRUE(translated) << t << " <- " << s;
          }
          taken_apart += translated ? 0 : 1;
        }
      }
      // The large elements do spoil some translations the lists ask for.
      if (large > 0.0) {
        EXPECT_GT(taken_apart, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, PairCoverage,
    ::testing::Values(CoverageCase{"lattice", lattice_points(), 1, 2}, CoverageCase{"lattice_deep", lattice_points(), 1, 6},
                      CoverageCase{"random_leaf1", random_points(400, 1), 1, 8},
                      CoverageCase{"random_leaf6", random_points(1200, 2), 6, 8},
                      CoverageCase{"random_shallow", random_points(800, 3), 4, 3},
                      CoverageCase{"clustered_leaf3", clustered_points(), 3, 12},
                      CoverageCase{"clustered_leaf20", clustered_points(), 20, 12},
                      CoverageCase{"planar_leaf2", planar_points(), 2, 8},
                      CoverageCase{"planar_leaf12", planar_points(), 12, 5},
                      CoverageCase{"sphere_leaf10", sphere_centroids(3), 10, 10},
                      CoverageCase{"sphere_leaf30", sphere_centroids(3), 30, 10}),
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
