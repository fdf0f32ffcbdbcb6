// The order of each level of the FMM solve: the cell-size rule, raised where the level's
// translations need more for the run's accuracy, never above the expansion_order of
// input.fmm.
#include "solver/fmm/level_orders.h"
#include "solver/fmm/truncation_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "fmm_test_models.h"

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

}  // namespace
}  // namespace orvanta
