// Triangle rules: stored constants, weight sums, polynomial exactness, the rule in force.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/bem/quadrature.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

double factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// Mean of xi^a * zeta^b over the triangle (zeta the third area coordinate): 2 a! b! / (a+b+2)!.
double rule_mean(const TriangleRule& rule, int a, int b) {
  double sum = 0.0;
  for (std::int64_t i = 0; i < rule.npoints; ++i) {
    sum += rule.weight[i] * std::pow(rule.xi[i], a) * std::pow(1.0 - rule.xi[i] - rule.eta[i], b);
  }
  return sum;
}

struct RuleCase {
  std::int64_t id;
  std::int64_t npoints;
  int exact_degree;
  double weight_sum;
  double tolerance;  // the stored constants carry 10 to 16 digits
};

TEST(TriangleRule, WeightsAndPolynomialExactness) {
  const RuleCase cases[] = {{1, 1, 1, 1.0, 1e-15},
                            {3, 3, 2, 1.0, 1e-15},
                            {8, 6, 4, 1.0, 1e-14},
                            {11, 9, 5, 1.0, 1e-14},
                            {15, 16, 7, 0.9999999998, 3e-10},
                            {16, 64, 15, 1.0, 1e-11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const TriangleRule rule = make_triangle_rule(c.id);
    ASSERT_EQ(rule.npoints, c.npoints);
    double sum = 0.0;
    for (std::int64_t i = 0; i < rule.npoints; ++i) sum += rule.weight[i];
    EXPECT_NEAR(sum, c.weight_sum, 1e-15);
    for (int degree = 0; degree <= c.exact_degree; ++degree) {
      for (int a = 0; a <= degree; ++a) {
        const double exact = 2.0 * factorial(a) * factorial(degree - a) / factorial(degree + 2);
        EXPECT_NEAR(rule_mean(rule, a, degree - a), exact, c.tolerance) << "degree " << degree << " a " << a;
      }
    }
    // One degree higher is no longer exact: the table is the rule it claims to be (the
    // 64-point rule is exact far beyond what any element integral asks).
    if (c.id == 16) continue;
    const int d = c.exact_degree + 1;
    double worst = 0.0;
    for (int a = 0; a <= d; ++a) {
      worst = std::max(worst,
                       std::abs(rule_mean(rule, a, d - a) - 2.0 * factorial(a) * factorial(d - a) / factorial(d + 2)));
    }
    EXPECT_GT(worst, 1e-6);
  }
}

TEST(TriangleRule, StoredValuesAreTakenAsGiven) {
  const TriangleRule centroid = make_triangle_rule(1);
  EXPECT_EQ(centroid.xi[0], 0.3333333333333333);
  EXPECT_EQ(centroid.eta[0], 0.3333333333333333);
  EXPECT_EQ(centroid.weight[0], 1.0);

  const TriangleRule six = make_triangle_rule(8);
  EXPECT_EQ(six.eta[0], 0.091576213509771);
  EXPECT_EQ(1.0 - six.xi[0] - six.eta[0], 0.09157621350977004);

  const TriangleRule sixty_four = make_triangle_rule(16);
  EXPECT_EQ(sixty_four.xi[0], 0.95536604471);
  EXPECT_EQ(sixty_four.eta[0], 0.0008862103848242247);
  EXPECT_EQ(sixty_four.weight[0], 0.0003335674062677772);
  for (int j = 1; j < 8; ++j) EXPECT_EQ(sixty_four.xi[j], sixty_four.xi[0]);

  const TriangleRule sixteen = make_triangle_rule(15);
  EXPECT_EQ(sixteen.xi[5], 0.2768430136);
  EXPECT_EQ(sixteen.eta[5], 0.33000947820757187 * (1.0 - 0.2768430136));
  EXPECT_EQ(sixteen.weight[5], 0.6521451548625461 * 0.203464568);
}

TEST(TriangleRule, RuleInForceAndBadId) {
  set_triangle_rule(16);
  const TriangleRule before = current_triangle_rule();
  set_triangle_rule(8);
  const TriangleRule& now = current_triangle_rule();
  EXPECT_EQ(now.npoints, 6);
  for (int i = 6; i < 64; ++i) {
    EXPECT_EQ(now.xi[i], before.xi[i]);
    EXPECT_EQ(now.weight[i], before.weight[i]);
  }
  // A rule point is the area-coordinate combination of the nodes in stored order.
  const Point3 y = rule_point(now, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(y[0], now.xi[0]);
  EXPECT_EQ(y[1], now.eta[0]);

  testing::internal::CaptureStdout();
  try {
    set_triangle_rule(2);
    ADD_FAILURE() << "rule id 2 was accepted";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, "");
  }
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find(" Error in nrule value: nrule ="), std::string::npos);
  EXPECT_NE(console.find("    Check input.dat file!"), std::string::npos);
  EXPECT_EQ(current_triangle_rule().npoints, 6);
}

}  // namespace
}  // namespace orvanta
