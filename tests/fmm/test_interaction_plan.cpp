// The pair plan of both octrees: every element reaches every target point exactly once, by
// a direct sum, by a translation into the target cell (or an ancestor) or by its multipole
// evaluated at the target's points; every translation it makes passes the translation
// rule; and where the elements fit their cells and the cells are small against the
// wavelength it is the lists' own plan. Large elements (graded meshes), high wave numbers
// and far points make it descend.
#include "solver/fmm/interaction_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "extent_fixtures.h"
#include "field_tree_fixtures.h"
#include "solve_tree_fixtures.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/interaction_lists.h"
#include "solver/fmm/translation_rule.h"

namespace orvanta {
namespace {

constexpr double accuracy = 1e-4;

// How often each (target point, element) pair is reached.
std::vector<int> coverage(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan) {
  const std::size_t nelem = tree.element_perm.size();
  std::vector<int> reached(targets.perm.size() * nelem, 0);
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    for (const CellLists* lists : {&plan.direct, &plan.translations, &plan.multipole_to_points}) {
      for (const std::int64_t s : lists->of(t)) {
        for (const std::int64_t i : targets.of(t)) {
          for (const std::int64_t e : tree.elements_of(s)) ++reached[static_cast<std::size_t>(i) * nelem + e];
        }
      }
    }
  }
  return reached;
}

// Exactly-once coverage, and every expansion the plan uses judged sound by the rule.
void expect_sound(const Octree& tree, std::span<const CellExtent> extents, const TargetRuns& targets,
                  const PlanSettings& settings, const InteractionPlan& plan, const std::string& what) {
  const std::vector<int> reached = coverage(tree, targets, plan);
  const std::int64_t wrong = std::ranges::count_if(reached, [](int n) { return n != 1; });
  EXPECT_EQ(wrong, 0) << what;
  TranslationRule rule(settings.accuracy, settings.k);
  const std::int64_t p = settings.max_order;
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    for (const std::int64_t s : plan.translations.of(t)) {
      EXPECT_TRUE(rule.judge(extents[s], tree.centre(s), p, extents[t], tree.centre(t), p).translates())
          << what << ": " << t << " <- " << s;
    }
    for (const std::int64_t s : plan.multipole_to_points.of(t)) {
      EXPECT_FALSE(tree.has_children(t)) << what;
      EXPECT_TRUE(rule.judge(extents[s], tree.centre(s), p, extents[t], tree.centre(t), p).multipole.converges)
          << what << ": " << t << " <- " << s;
    }
  }
}

bool contains(std::span<const std::int64_t> list, std::int64_t c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

struct SolveCase {
  std::string name;
  std::vector<Point3> points;
  std::int64_t max_leaf;
  std::int64_t max_level;
};

class SolvePlan : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolvePlan, ReachesEveryPairOnceThroughSoundTranslations) {
  const SolveCase& c = GetParam();
  const SolveTree tree =
      fmm_build_solve_tree(c.points, test::cube_around(c.points), test::limits(c.max_leaf, c.max_level));
  ASSERT_GE(tree.nlevels, 2);
  const TargetRuns targets = tree.targets(c.points);
  // Elements that fit their cells, then large ones among them (a quarter of the cube); cells
  // small against the wavelength, then up to 40 wavelengths across the cube.
  for (const double large : {0.0, 0.25 * tree.cube.size}) {
    const std::vector<CellExtent> extents = measure_cell_extents(tree, test::elements_at(c.points, large), targets);
    for (const double k_size : {0.01, 250.0}) {
      // Orders 4 and 12 move the line between judged and direct finer and coarser partners.
      for (const std::int64_t p : {4, 12}) {
        const PlanSettings settings{p, accuracy, Complex(k_size / tree.cube.size, 0.0), 6, {}, {}};
        const InteractionPlan plan =
            build_interaction_plan(tree, extents, targets, settings, solve_plan_candidates(tree, p));
        const std::string what = "p " + std::to_string(p) + ", large " + std::to_string(large) + ", k size " +
                                 std::to_string(k_size);
        expect_sound(tree, extents, targets, settings, plan, what);
        if (large > 0.0 || k_size > 1.0) continue;
        // Fitting elements, small cells: every partner of the interaction list is translated
        // and every translation is one the lists name.
        EXPECT_EQ(plan.report.descended_for_order, 0) << what;
        for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
          EXPECT_TRUE(plan.multipole_to_points.of(t).empty()) << what;
          for (const std::int64_t s : tree.lists.interaction.of(t)) {
            EXPECT_TRUE(contains(plan.translations.of(t), s)) << what << ": " << t << " <- " << s;
          }
          for (const std::int64_t s : plan.translations.of(t)) {
            EXPECT_TRUE(contains(tree.lists.interaction.of(t), s) || contains(tree.lists.fine.of(t), s) ||
                        contains(tree.lists.coarse.of(t), s))
                << what << ": " << t << " <- " << s;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SolvePlan,
    ::testing::Values(SolveCase{"lattice", test::lattice_points(), 1, 2},
                      SolveCase{"lattice_deep", test::lattice_points(), 1, 6},
                      SolveCase{"random_leaf1", test::random_points(400, 1), 1, 8},
                      SolveCase{"random_leaf6", test::random_points(1200, 2), 6, 8},
                      SolveCase{"random_shallow", test::random_points(800, 3), 4, 3},
                      SolveCase{"clustered_leaf3", test::clustered_points(), 3, 12},
                      SolveCase{"clustered_leaf20", test::clustered_points(), 20, 12},
                      SolveCase{"planar_leaf2", test::planar_points(), 2, 8},
                      SolveCase{"planar_leaf12", test::planar_points(), 12, 5},
                      SolveCase{"sphere_leaf10", test::sphere_centroids(3), 10, 10},
                      SolveCase{"sphere_leaf30", test::sphere_centroids(3), 30, 10}),
    [](const auto& info) { return info.param.name; });

// Between cells many wavelengths wide no order of input.fmm carries the coarse levels: the
// plan descends, says so, and names the order that would lift it.
TEST(SolvePlan, CellsLargeInWavelengthsDescendForTheirOrder) {
  const std::vector<Point3> points = test::sphere_centroids(4);
  const SolveTree tree = fmm_build_solve_tree(points, test::cube_around(points), test::limits(20, 10));
  const TargetRuns targets = tree.targets(points);
  const std::vector<CellExtent> extents = measure_cell_extents(tree, test::elements_at(points, 0.0), targets);
  const auto plan_at = [&](double ka, std::int64_t p) {
    const PlanSettings settings{p, accuracy, Complex(ka, 0.0), 6, {}, {}};
    return build_interaction_plan(tree, extents, targets, settings, solve_plan_candidates(tree, p));
  };
  const InteractionPlan low = plan_at(1.0, 16);
  const InteractionPlan high = plan_at(30.0, 16);
  const InteractionPlan high_lifted = plan_at(30.0, 60);
  EXPECT_EQ(low.report.descended_for_order, 0);
  EXPECT_GT(high.report.descended_for_order, 0);
  EXPECT_GT(high.report.lifting_order, 16);
  EXPECT_GT(high.report.direct_entries, low.report.direct_entries);
  EXPECT_LT(high_lifted.report.descended_for_order, high.report.descended_for_order);
}

struct FieldCase {
  test::CloudShape elements;
  test::CloudShape points;
  std::int64_t max_level;
  std::int64_t max_leaf;
  double far = 1.0;  // the points scaled away from the elements by this
};

class FieldPlan : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldPlan, ReachesEveryPairOnceThroughSoundTranslations) {
  const FieldCase& c = GetParam();
  const auto centroids = test::make_cloud(c.elements, 250, 11);
  auto points = test::make_cloud(c.points, 300, 12);
  for (Point3& x : points) {
    for (double& v : x) v *= c.far;
  }
  const auto cube = test::cube_around(centroids, points);
  const FieldTree tree =
      fmm_build_field_tree(centroids, points, cube.corner, cube.size, {c.max_level, c.max_leaf, 100000, 100000});
  ASSERT_GE(tree.nlevels, 2);
  const TargetRuns targets = tree.targets(points);
  for (const double large : {0.0, 0.25 * cube.size}) {
    const std::vector<CellExtent> extents = measure_cell_extents(tree, test::elements_at(centroids, large), targets);
    for (const double k_size : {0.01, 250.0}) {
      const PlanSettings settings{10, accuracy, Complex(k_size / cube.size, 0.0), 6, {}, {}};
      const InteractionPlan plan =
          build_interaction_plan(tree, extents, targets, settings, field_plan_candidates(tree, c.max_leaf));
      expect_sound(tree, extents, targets, settings, plan,
                   "large " + std::to_string(large) + ", k size " + std::to_string(k_size));
      if (large == 0.0 && k_size < 1.0 && c.far == 1.0) {
        EXPECT_EQ(plan.report.descended_for_order, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, FieldPlan,
                         ::testing::Values(FieldCase{test::CloudShape::random, test::CloudShape::random, 6, 6},
                                           FieldCase{test::CloudShape::random, test::CloudShape::random, 2, 6},
                                           FieldCase{test::CloudShape::clustered, test::CloudShape::random, 8, 5},
                                           FieldCase{test::CloudShape::random, test::CloudShape::clustered, 8, 5},
                                           FieldCase{test::CloudShape::planar, test::CloudShape::random, 6, 4},
                                           FieldCase{test::CloudShape::planar, test::CloudShape::planar, 7, 3},
                                           FieldCase{test::CloudShape::clustered, test::CloudShape::planar, 4, 40},
                                           FieldCase{test::CloudShape::random, test::CloudShape::random, 8, 10, 30.0},
                                           FieldCase{test::CloudShape::clustered, test::CloudShape::random, 10, 20,
                                                     100.0}),
                         [](const auto& info) {
                           return test::name_of(info.param.elements) + "_elements_" + test::name_of(info.param.points) +
                                  "_points_level" + std::to_string(info.param.max_level) + "_leaf" +
                                  std::to_string(info.param.max_leaf) + "_far" +
                                  std::to_string(static_cast<int>(info.param.far));
                         });

// Field plans, where the accuracy is asked at the points: elements in a slab touching the
// plane z = 0 (every seventh one reaching over several cells), points on their side of the
// plane from half a millimetre off it, in the full space and with images. The target leaves
// beside large elements split their points: the farther ones take the source's multipole,
// the nearer ones its elements. Every point that takes an expansion lies where the
// source's multipole converges by the rule and outside the near-singular zone of every one
// of its elements, and so does the point's mirror image: an expansion formed from the plain
// rule points cannot stand in for the integration those zones ask for.
struct PointsCase {
  std::string name;
  unsigned seed;
  std::int64_t max_leaf;
  int side;          // +1 the slab and the points above the plane, -1 below it
  bool images;       // RHCoef 1, or the full space
  double k;          // against a cube of about 2.7
};

class FieldPlanAtPoints : public ::testing::TestWithParam<PointsCase> {};

TEST_P(FieldPlanAtPoints, ExpansionsReachOnlyPointsWhereTheyHold) {
  const PointsCase& c = GetParam();
  std::mt19937 rng(c.seed);
  std::uniform_real_distribution<double> across(-1.0, 1.0), off(0.0, 1.0);
  std::vector<Point3> centroids, points;
  for (int i = 0; i < 300; ++i) centroids.push_back({across(rng), across(rng), c.side * (0.001 + 0.3 * off(rng))});
  for (int i = 0; i < 600; ++i) {
    points.push_back({1.3 * across(rng), 1.3 * across(rng), c.side * (0.0005 + off(rng))});
  }
  const auto cube = test::cube_around(centroids, points);
  const FieldTree tree =
      fmm_build_field_tree(centroids, points, cube.corner, cube.size, {10, c.max_leaf, 100000, 100000});
  const TargetRuns targets = tree.targets(points);
  const std::vector<CellExtent> extents = measure_cell_extents(tree, test::elements_at(centroids, 0.3), targets);
  const std::optional<SymmetryPlane> plane =
      c.images ? std::optional(SymmetryPlane{2, 1.0}) : std::nullopt;
  constexpr std::int64_t p = 16;
  const PlanSettings settings{p, accuracy, Complex(c.k, 0.0), 6, plane, {true, true}};
  const InteractionPlan plan =
      build_interaction_plan(tree, extents, targets, settings, field_plan_candidates(tree, c.max_leaf));
  const std::vector<int> reached = coverage(tree, targets, plan);
  EXPECT_EQ(std::ranges::count_if(reached, [](int n) { return n != 1; }), 0);

  TranslationRule rule(accuracy, settings.k, settings.demands);
  std::int64_t split_points = 0;
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    for (std::int64_t j = plan.multipole_to_points.start[t]; j < plan.multipole_to_points.start[t + 1]; ++j) {
      const std::int64_t s = plan.multipole_to_points.cells[j];
      const Point3 centre = tree.centre(s);
      for (const std::int64_t i : targets.of(t)) {
        const Point3& x = targets.position[i];
        if (!reached_by_multipole(plan.multipole_reach[j], centre, x, plan.image_plane)) continue;
        if (plan.multipole_reach[j] > 0.0) ++split_points;
        std::vector<Point3> seen{x};
        if (plane) seen.push_back(mirrored(x, plane->axis));
        for (const Point3& y : seen) {
          const Point3 r = difference(y, centre);
          EXPECT_FALSE(boxes_overlap(Box3{y, y}, extents[s].near_zone)) << t << " <- " << s << ", point " << i;
          EXPECT_TRUE(rule.judge_side(extents[s].radius, std::sqrt(dot(r, r)), p).converges)
              << t << " <- " << s << ", point " << i;
        }
      }
    }
  }
  EXPECT_GT(split_points, 0) << "no leaf split its points";
}

INSTANTIATE_TEST_SUITE_P(Slabs, FieldPlanAtPoints,
                         ::testing::Values(PointsCase{"full_leaf20", 1, 20, 1, false, 0.5},
                                           PointsCase{"above_leaf20", 1, 20, 1, true, 0.5},
                                           PointsCase{"below_leaf60", 2, 60, -1, true, 0.5},
                                           PointsCase{"above_leaf60_k5", 2, 60, 1, true, 5.0},
                                           PointsCase{"below_leaf20_k5", 3, 20, -1, true, 5.0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvanta
