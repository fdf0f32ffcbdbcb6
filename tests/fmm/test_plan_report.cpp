// The note that tells the user what the order of input.fmm cost a pair plan: nothing when
// no pair failed for its order, otherwise how many went to smaller cells, what they added
// to the direct sums and to the point evaluations, and the order that would translate them.
#include "solver/fmm/plan_report.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

TEST(PlanReport, NoteSaysWhatTheOrderCapCostAndWhatLiftsIt) {
  const OrderSetting solve{"expansion_order", 16, 60};
  PlanReport report;
  report.translations = 5000;
  EXPECT_EQ(order_cap_note(report, solve, 0.0, "the matrix"), "");

  report.descended_for_order = 192;
  report.lifting_order = 22;
  EXPECT_EQ(order_cap_note(report, solve, 0.0, "the matrix"),
            " Note: expansion_order 16 of input.fmm is too low for the largest cells at this frequency: 192 of their "
            "translations went to smaller cells; expansion_order 22 would translate them.");

  report.direct_entries_for_order = 1000;
  report.point_evaluations = 72;
  report.lifting_order = 65;
  EXPECT_EQ(order_cap_note(report, {"field_expansion_order", 10, 40}, 0.123, "the element-point pairs"),
            " Note: field_expansion_order 10 of input.fmm is too low for the largest cells at this frequency: 192 of "
            "their translations went to smaller cells, adding 12 % of the element-point pairs to the direct sums and "
            "72 multipole expansions are evaluated at single points; even the highest field_expansion_order (40) "
            "would not translate them all.");
}

TEST(PlanReport, PercentagesKeepTwoDigits) {
  EXPECT_EQ(percentage(0.5), "50 %");
  EXPECT_EQ(percentage(0.0123), "1.2 %");
  EXPECT_EQ(percentage(0.00052), "0.052 %");
}

}  // namespace
}  // namespace orvanta
