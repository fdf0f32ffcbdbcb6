// The order of each level of the FMM solve: the cell-size rule, raised where the level's
// translations need more for the run's accuracy, never above the expansion_order of
// input.fmm.
#include "solver/fmm/level_orders.h"
#include "solver/fmm/truncation_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "extent_fixtures.h"
#include "field_tree_fixtures.h"
#include "fmm_test_models.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_order_range.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {
namespace {

TEST(SolveExpansions, AccuracyIsTheToleranceAndNeverWorseThanOnePerMille) {
  EXPECT_EQ(expansion_accuracy(1e-4), 1e-4);
  EXPECT_EQ(expansion_accuracy(1e-6), 1e-6);
  EXPECT_EQ(expansion_accuracy(1e-2), 1e-3);
  EXPECT_EQ(expansion_accuracy(0.0), 1e-3);
}

TEST(SolveExpansions, OrderForAccuracyFollowsTheTruncationEstimate) {
  const double same_level = std::sqrt(3.0) / 3.0;  // cells one cell apart
  // 0.2 q^n <= accuracy, n whole.
  EXPECT_EQ(order_for_accuracy(same_level, 1e-3), 10);
  EXPECT_EQ(order_for_accuracy(same_level, 1e-4), 14);
  EXPECT_EQ(order_for_accuracy(0.5, 1e-4), 11);
  for (const double q : {0.3, 0.5, same_level, 0.8}) {
    const std::int64_t n = order_for_accuracy(q, 1e-4);
    EXPECT_LE(truncation_constant * std::pow(q, double(n)), 1e-4) << q;
    EXPECT_GT(truncation_constant * std::pow(q, double(n - 1)), 1e-4) << q;
  }
  EXPECT_EQ(order_for_accuracy(0.0, 1e-4), 0);
  EXPECT_EQ(order_for_accuracy(1.0, 1e-4), std::numeric_limits<std::int64_t>::max());
}

// At low frequency the cell-size rule gives the deep levels order 4 or 5; the accuracy of
// the run raises them, a finer tolerance more, and expansion_order caps them all.
TEST(SolveExpansions, LowFrequencyLevelsRiseForTheAccuracyUpToExpansionOrder) {
  const test::FmmModel m = test::sphere_model({"sphere"}, 3, 0.5);
  const auto orders = [&](std::int64_t p, double tolerance) {
    return test::sphere_system(m, 10, p, tolerance).layout.level_order;
  };
  const std::vector<std::int64_t> coarse = orders(16, 1e-2);
  const std::vector<std::int64_t> fine = orders(16, 1e-5);
  const std::vector<std::int64_t> capped = orders(8, 1e-5);
  ASSERT_GE(coarse.size(), 4u);
  ASSERT_EQ(fine.size(), coarse.size());
  ASSERT_EQ(capped.size(), coarse.size());
  const std::int64_t deepest = static_cast<std::int64_t>(coarse.size()) - 1;
  const SolveTree& tree = test::sphere_system(m, 10, 16).tree;
  for (std::int64_t l = 2; l <= deepest; ++l) {
    // The cell-size rule alone: g = trunc(kd + 3 ln(kd + pi)), at least 4, at most p - 2s.
    const double kd = std::abs(m.eq.k) * tree.cube.size / std::ldexp(1.0, static_cast<int>(l - 2));
    const auto g = static_cast<std::int64_t>(kd + 3.0 * std::log(kd + std::acos(-1.0)));
    const std::int64_t cell_size_rule = std::max<std::int64_t>(4, std::min<std::int64_t>({g, 16, 16 - 2 * (l - 2)}));
    EXPECT_GE(coarse[l], cell_size_rule) << l;
    EXPECT_GE(fine[l], coarse[l]) << l;
    EXPECT_LE(fine[l], 16) << l;
    EXPECT_GT(fine[l], cell_size_rule) << l;
    EXPECT_LE(capped[l], 8) << l;
  }
}

// Cells that reach across the plane z = 0 of a half space with their centres on the far side
// of what they hold, as the field cube (its corner at the smallest coordinates) makes them:
// a target cell whose mirrored centre lies 1.15 from a source's centre, the real one 2.1;
// and a source cell whose centre lies 1.15 from the mirror image of a target point, 2.1
// from the point. At k = 8.9e-4 the expansions that a fine tolerance asks for would leave
// the number range over the shorter distances: each level takes the order that the shortest
// distance its expansions are used over carries, images included, so that the source's
// multipole translated into the target's image comes out finite.
TEST(ExpansionLayout, ExpansionsUsedOverImagesKeepTheOrdersInTheNumberRange) {
  const std::vector<Point3> centroids{{0.5, 0.5, -1.9}, {3.5, 3.5, -0.02}, {0.0, 0.0, -2.15}};
  const std::vector<Point3> points{{0.5, 0.5, -0.02}, {3.5, 3.5, -1.6}, {4.0, 4.0, -2.0}};
  // Corner (0, 0, -2.15), side 4.2: the level-2 cells of the first point and of the second
  // element span z from -0.05 to 1.
  const auto cube = test::cube_around(centroids, points);
  const FieldTree tree = fmm_build_field_tree(centroids, points, cube.corner, cube.size, {2, 1, 1000, 1000});
  ASSERT_EQ(tree.nlevels, 2);
  const TargetRuns targets = tree.targets(points);
  const std::vector<CellExtent> extents = measure_cell_extents(tree, test::elements_at(centroids, 0.0), targets);
  const auto distance = [](const Point3& a, const Point3& b) {
    return std::sqrt(dot(difference(a, b), difference(a, b)));
  };
  const Complex k(8.9e-4, 0.0);
  for (const bool by_points : {false, true}) {
    SCOPED_TRACE(by_points ? "multipole evaluated at a point" : "translation");
    const std::int64_t source = test::cell_of_element(tree, 2, by_points ? 1 : 0);
    const std::int64_t target = test::cell_of_point(tree, 2, by_points ? 1 : 0);
    ASSERT_GE(source, 0);
    ASSERT_GE(target, 0);
    // Where the source's multipole meets the image: the target's mirrored centre, or the
    // point's mirror image.
    const Point3 at_image = mirrored(by_points ? points[1] : tree.centre(target), 2);
    const Point3 at_real = by_points ? points[1] : tree.centre(target);
    const double image = distance(at_image, tree.centre(source));
    ASSERT_NEAR(image, 1.15, 0.02);
    ASSERT_NEAR(distance(at_real, tree.centre(source)), 2.1, 0.02);
    ASSERT_LT(largest_order_in_range(std::abs(k) * image),
              largest_order_in_range(std::abs(k) * distance(at_real, tree.centre(source))));

    InteractionPlan plan;
    for (CellLists* lists : {&plan.translations, &plan.direct, &plan.multipole_to_points}) {
      lists->start.assign(static_cast<std::size_t>(tree.cell_count() + 1), 0);
    }
    CellLists& used = by_points ? plan.multipole_to_points : plan.translations;
    used.cells = {source};
    for (std::int64_t c = target + 1; c <= tree.cell_count(); ++c) used.start[c] = 1;
    if (by_points) plan.multipole_reach = {0.0};
    // As a fine tolerance asks of every pair.
    plan.source_order.assign(3, 40);
    plan.target_order.assign(3, 40);
    plan.image_plane = SymmetryPlane{2, 1.0};
    const ExpansionLayout layout = plan_expansion_layout(tree, extents, plan, k, 40);
    const std::int64_t p = layout.level_order[2];
    EXPECT_LE(p, largest_order_in_range(std::abs(k) * image));
    if (by_points) continue;
    std::vector<Complex> M(expansion_size(p), Complex{}), L(expansion_size(p), Complex{});
    M[0] = 1.0;
    fmm_translate_multipole_to_local({p, L, at_image}, {p, M, tree.centre(source)}, k, build_expansion_tables(p));
    EXPECT_TRUE(std::ranges::all_of(L, [](Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }))
        << "order " << p;
  }
}

}  // namespace
}  // namespace orvanta
