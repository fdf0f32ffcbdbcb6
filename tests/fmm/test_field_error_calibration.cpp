// The check of the field FMM's estimate against a sample of direct sums, on made-up
// estimates and errors: errors far below the accuracy hand nothing on and cost a few
// points; errors the estimate understates are found where they are not among the largest
// estimates; a column that is zero to rounding is not judged by its FMM values, which are
// all error there. (The physical cases are in test_field_error_estimate.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "solver/fmm/field_error_calibration.h"

namespace orvanta {
namespace {

constexpr double accuracy = 1e-4;
constexpr double omega_rou = 10.0;

// n points, pressure 1 everywhere by the FMM and no velocity, each point's estimate
// `bound` (of the pressure and of dp/dn), what reaches each point 100 times its field; the
// direct sums differ from the FMM's by error_p and error_dpdn per point.
struct MadeUpField {
  std::int64_t n;
  FieldErrorBounds bounds;
  FieldResults field;
  std::vector<Complex> sums_p, sums_dpdn;
  std::vector<Complex> error_p, error_dpdn;
  std::int64_t direct_points = 0;  // how many points the check summed directly

  MadeUpField(std::int64_t points, double bound) : n(points), field(points, 1) {
    const auto size = static_cast<std::size_t>(points);
    bounds.p.assign(size, bound);
    bounds.dpdn.assign(size, bound);
    bounds.reach_p.assign(size, 100.0);
    bounds.reach_dpdn.assign(size, 100.0 * omega_rou);
    field.field_p.assign(size, Complex(1.0, 0.0));
    field.field_v.assign(size, Complex(0.0, 0.0));
    sums_p = field.field_p;
    sums_dpdn = field.field_v;
    error_p.assign(size, Complex{});
    error_dpdn.assign(size, Complex{});
  }

  FieldErrorCalibration calibrate(double points_affordable) {
    std::vector<std::int64_t> tree_order(static_cast<std::size_t>(n));
    std::iota(tree_order.begin(), tree_order.end(), std::int64_t{0});
    direct_points = 0;
    return calibrate_field_errors(
        bounds, {sums_p, sums_dpdn, field}, tree_order, accuracy, omega_rou, false, points_affordable,
        [&](std::span<const std::int64_t> points, std::span<Complex> p, std::span<Complex> dpdn) {
          for (const std::int64_t i : points) {
            p[i] = sums_p[i] + error_p[i];
            dpdn[i] = sums_dpdn[i] + error_dpdn[i];
          }
          direct_points += static_cast<std::int64_t>(points.size());
        });
  }
};

// Estimates of 20 times the accuracy with errors of 1/100 of it: nothing changes hands,
// and the sample takes a few percent of the points the FMM's time would sum directly.
TEST(FieldErrorCalibration, HarmlessErrorsHandNothingOnAndCostAFewPoints) {
  MadeUpField f(10000, 20 * accuracy);
  for (std::int64_t i = 0; i < f.n; ++i) f.error_p[i] = 1e-2 * accuracy * std::cos(0.1 * i);
  const FieldErrorCalibration c = f.calibrate(1000.0);
  EXPECT_TRUE(c.beyond.empty());
  EXPECT_EQ(c.scale_p, 0.0);
  EXPECT_GT(f.direct_points, 0);
  EXPECT_LE(f.direct_points, 30);
  EXPECT_EQ(f.direct_points, static_cast<std::int64_t>(c.sampled.size()));
}

// Four clusters of 150 points, where the FMM errs by 3 times the accuracy, the estimate
// there smaller than anywhere else: the spread sample reaches them, the scale follows them,
// and every point whose error exceeds the accuracy is handed on.
TEST(FieldErrorCalibration, ErrorsTheEstimateRanksLowAreFoundBySpreadPoints) {
  MadeUpField f(4000, 20 * accuracy);
  for (std::int64_t i = 0; i < f.n; ++i) f.error_p[i] = 1e-3 * accuracy;
  for (const std::int64_t first : {300, 1400, 2150, 3500}) {
    for (std::int64_t i = first; i < first + 150; ++i) {
      f.bounds.p[i] = 5 * accuracy;
      f.error_p[i] = 3 * accuracy;
    }
  }
  const FieldErrorCalibration c = f.calibrate(2000.0);
  EXPECT_GT(c.scale_p, 0.0);
  std::vector<bool> beyond(static_cast<std::size_t>(f.n), false);
  for (const std::int64_t i : c.beyond) beyond[static_cast<std::size_t>(i)] = true;
  for (std::int64_t i = 0; i < f.n; ++i) {
    if (std::abs(f.error_p[i]) > accuracy) {
      EXPECT_TRUE(beyond[static_cast<std::size_t>(i)]) << i;
    }
  }
}

// The normal velocity along normals for which the field has none (the velocity on a plane
// through a pulsating source): the FMM's values are its errors, 1e-9 against the 100 that
// reach the points, and the direct ones zero to rounding. Nothing is handed on for it.
TEST(FieldErrorCalibration, AColumnZeroToRoundingIsNotJudged) {
  MadeUpField f(2000, 20 * accuracy);
  for (std::int64_t i = 0; i < f.n; ++i) {
    f.sums_dpdn[i] = Complex(0.0, 1e-9 * omega_rou * std::sin(0.3 * i));
    f.field.field_v[i] = f.sums_dpdn[i] / Complex(0.0, omega_rou);
    f.error_dpdn[i] = -f.sums_dpdn[i] + Complex(1e-17, 0.0);
  }
  const FieldErrorCalibration c = f.calibrate(1000.0);
  EXPECT_TRUE(c.beyond.empty());
  EXPECT_EQ(c.scale_dpdn, 0.0);
}

// Where the FMM's time affords only a few direct sums the first sample still takes four
// points, one of them the largest estimate: an error there beyond the accuracy is found
// and the point handed on, though no spread point meets it.
TEST(FieldErrorCalibration, TheFirstSampleTakesTheLargestEstimateEvenWhenFewPointsAreAffordable) {
  MadeUpField f(100, 1e-2 * accuracy);
  f.bounds.p[17] = accuracy;
  f.error_p[17] = 3 * accuracy;
  const FieldErrorCalibration c = f.calibrate(10.0);
  EXPECT_GT(c.scale_p, 0.0);
  EXPECT_EQ(c.beyond, std::vector<std::int64_t>{17});
  EXPECT_LE(f.direct_points, 4 + 8 + 32 + 1);
}

// A first cluster of points, the largest estimates, errs by half the accuracy: its scale
// flags it and brings a second cluster, between the spread points, near its limit without
// flagging it. The further round sums the points nearest their limit, finds the second
// cluster's error of twice the accuracy and hands it on too.
TEST(FieldErrorCalibration, FurtherRoundsFindErrorsNearTheLimitOfTheScaleFoundSoFar) {
  MadeUpField f(4000, 1e-2 * accuracy);
  for (std::int64_t i = 1000; i < 1020; ++i) {
    f.bounds.p[i] = accuracy;
    f.error_p[i] = 0.5 * accuracy;
  }
  for (std::int64_t i = 60; i < 80; ++i) {
    f.bounds.p[i] = 0.4 * accuracy;
    f.error_p[i] = 2 * accuracy;
  }
  const FieldErrorCalibration c = f.calibrate(2000.0);
  std::vector<bool> beyond(static_cast<std::size_t>(f.n), false);
  for (const std::int64_t i : c.beyond) beyond[static_cast<std::size_t>(i)] = true;
  for (std::int64_t i = 60; i < 80; ++i) EXPECT_TRUE(beyond[static_cast<std::size_t>(i)]) << i;
  for (std::int64_t i = 1000; i < 1020; ++i) EXPECT_TRUE(beyond[static_cast<std::size_t>(i)]) << i;
}

// The FMM's largest value is its error at one point (1.5 where the direct sum gives 1),
// whose estimate is the smallest and which no spread point meets: the sample takes the
// column's largest value, finds the error and hands the point on.
TEST(FieldErrorCalibration, TheSampleTakesEachColumnsLargestValue) {
  MadeUpField f(1000, 1e-2 * accuracy);
  f.bounds.p[500] = 1e-4 * accuracy;
  f.sums_p[500] = f.field.field_p[500] = Complex(1.5, 0.0);
  f.error_p[500] = Complex(-0.5, 0.0);
  const FieldErrorCalibration c = f.calibrate(1000.0);
  EXPECT_TRUE(std::ranges::binary_search(c.sampled, std::int64_t{500}));
  EXPECT_TRUE(std::ranges::binary_search(c.beyond, std::int64_t{500}));
}

// The FMM's pressure is all error (1e-3 where the direct sums give 1): the column's largest
// value comes from the sampled direct sums, not from the FMM's values less their estimate,
// and every point is handed on. The direct evaluation then takes them all, so the first
// sample (ten points and the column's largest value) is the only one.
TEST(FieldErrorCalibration, TheSampledDirectValuesSetTheLargestValue) {
  MadeUpField f(1000, 1e-2);
  for (std::int64_t i = 0; i < f.n; ++i) {
    f.sums_p[i] = f.field.field_p[i] = Complex(1e-3, 0.0);
    f.error_p[i] = Complex(1.0 - 1e-3, 0.0);
  }
  const FieldErrorCalibration c = f.calibrate(1000.0);
  EXPECT_GT(c.scale_p, 0.0);
  EXPECT_EQ(static_cast<std::int64_t>(c.beyond.size()), f.n);
  EXPECT_LE(f.direct_points, 11);
}

}  // namespace
}  // namespace orvanta
