// The lists of the field downward pass: every element reaches every field point exactly
// once, by a near sum or through one far cell, and far cells never touch their target.
// (The pair plan that judges the far cells is checked in test_interaction_plan.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "field_tree_fixtures.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/field_tree.h"

namespace orvanta {
namespace {

// Builds a field tree from an element cloud and a point cloud for each parameter case, then asks
// collect_field_interactions for the far and near lists of every cell at level 2 or deeper that
// holds points. Each far source is checked against the target's cube by centre distance. Then
// every element of every listed source is credited to every point of the target. The counting runs
// over non-leaf targets too, so across each point's chain of cells from level 2 down to its leaf,
// the lists must together name each element exactly once.
struct CoverageCase {
  test::CloudShape elements;
  test::CloudShape points;
  std::int64_t max_level;
  std::int64_t max_leaf_elements;
};

// Whether the cubes of two cells are apart (not even touching).
bool separated(const FieldTree& tree, std::int64_t target, std::int64_t source) {
  const Point3 t = tree.centre(target);
  const Point3 s = tree.centre(source);
  // Two cubes touch or overlap when, on every axis, their centres are at most the sum of their
  // half sides apart. For example, cells of sides 1 and 0.5 give 0.75. The small relative
  // tolerance makes cubes that share only a face, edge or corner count as not separated.
  const double half_sides =
      0.5 * (tree.cube.cell_size(tree.cell_level[target]) + tree.cube.cell_size(tree.cell_level[source]));
  for (int d = 0; d < 3; ++d) {
    if (std::abs(t[d] - s[d]) > half_sides * (1.0 + 1e-12)) return true;
  }
  return false;
}

class FieldInteractionCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(FieldInteractionCoverage, EveryElementReachesEveryPointOnce) {
  const CoverageCase& c = GetParam();
  const auto centroids = test::make_cloud(c.elements, 250, 11);
  const auto points = test::make_cloud(c.points, 300, 12);
  const auto cube = test::cube_around(centroids, points);
  // The third and fourth limits are set high so that no cell or leaf limit stops the build.
  const FieldTree tree = fmm_build_field_tree(centroids, points, cube.corner, cube.size,
                                              {c.max_level, c.max_leaf_elements, 100000, 100000});
  // Targets start at level 2, so the tree must have that level.
  ASSERT_GE(tree.nlevels, 2);

  // reached[e][i]: how often element e reaches point i.
  std::vector<std::vector<int>> reached(centroids.size(), std::vector<int>(points.size(), 0));
  FieldInteractions interactions;
  for (std::int64_t target = tree.level_start[2]; target < tree.cell_count(); ++target) {
    // A cell without points has nothing to reach, so it is not asked for lists.
    if (tree.cell_point_count[target] == 0) continue;
    collect_field_interactions(tree, c.max_leaf_elements, target, interactions);
    for (const std::int64_t source : interactions.far) {
      EXPECT_TRUE(separated(tree, target, source)) << target << " " << source;
    }
    // Far and near sources count alike, because the property is about total reach, whichever way
    // an element gets there.
    for (const auto* list : {&interactions.far, &interactions.near}) {
      for (const std::int64_t source : *list) {
        for (const std::int64_t e : tree.elements_of(source)) {
          for (const std::int64_t i : tree.points_of(target)) ++reached[e][i];
        }
      }
    }
  }
  // A pair counted zero times or more than once is wrong. The post-increment counts every wrong
  // pair but reports only the first five. It runs only when the count is not 1, because of
  // short-circuiting.
  int wrong = 0;
  for (std::size_t e = 0; e < centroids.size(); ++e) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (reached[e][i] != 1 && wrong++ < 5) ADD_FAILURE() << "element " << e << " point " << i << ": " << reached[e][i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The cases mix cloud shapes, shallow and deep limits, and small and large leaf sizes. Test names
// take the form "<elements>_elements_<points>_points_level6_leaf6".
INSTANTIATE_TEST_SUITE_P(Trees, FieldInteractionCoverage,
                         ::testing::Values(CoverageCase{test::CloudShape::random, test::CloudShape::random, 6, 6},
                                           CoverageCase{test::CloudShape::random, test::CloudShape::random, 2, 6},
                                           CoverageCase{test::CloudShape::clustered, test::CloudShape::random, 8, 5},
                                           CoverageCase{test::CloudShape::random, test::CloudShape::clustered, 8, 5},
                                           CoverageCase{test::CloudShape::planar, test::CloudShape::random, 6, 4},
                                           CoverageCase{test::CloudShape::planar, test::CloudShape::planar, 7, 3},
                                           CoverageCase{test::CloudShape::clustered, test::CloudShape::planar, 4, 40}),
                         [](const auto& info) {
                           return test::name_of(info.param.elements) + "_elements_" + test::name_of(info.param.points) +
                                  "_points_level" + std::to_string(info.param.max_level) + "_leaf" +
                                  std::to_string(info.param.max_leaf_elements);
                         });

}  // namespace
}  // namespace orvanta
