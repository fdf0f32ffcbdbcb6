// Which points the field FMM hands to the direct evaluation, on made-up estimates and
// errors: errors far below the accuracy hand nothing on and cost a few points; errors the
// estimate understates are found where they are not among the largest estimates; the
// pressure and the velocity of a field are judged together against its scale, so that a
// column vanishing beside a strong partner hands nothing on while a weak field, total or
// scattered, still does; an estimate far above the accuracy hands its point on whatever
// the sample finds. (The physical cases are in test_field_error_estimate.cpp.)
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
constexpr double rho_c = 400.0;
constexpr double k = omega_rou / rho_c;

// n points, pressure 1 everywhere by the FMM and no velocity, each point's estimate
// `bound` (of the pressure, and of dp/dn in the units of a pressure: times k), what
// reaches each point 100 times its field; the direct sums differ from the FMM's by
// error_p and error_dpdn per point. No incident field unless `scattered`.
struct MadeUpField {
  std::int64_t n;
  FieldErrorBounds bounds;
  FieldResults field;
  std::vector<Complex> sums_p, sums_dpdn;
  std::vector<Complex> error_p, error_dpdn;
  bool scattered = false;
  std::int64_t direct_points = 0;  // how many points the check summed directly

  MadeUpField(std::int64_t points, double bound) : n(points), field(points, 1) {
    const auto size = static_cast<std::size_t>(points);
    bounds.p.assign(size, bound);
    bounds.dpdn.assign(size, k * bound);
    bounds.reach_p.assign(size, 100.0);
    bounds.reach_dpdn.assign(size, k * 100.0);
    field.field_p.assign(size, Complex(1.0, 0.0));
    field.field_v.assign(size, Complex(0.0, 0.0));
    sums_p = field.field_p;
    sums_dpdn = field.field_v;
    error_p.assign(size, Complex{});
    error_dpdn.assign(size, Complex{});
  }

  // The FMM's velocity at point i, and its dp/dn.
  void set_velocity(std::int64_t i, Complex v) {
    field.field_v[i] = v;
    sums_dpdn[i] = v * Complex(0.0, omega_rou);
  }

  FieldErrorCalibration calibrate(double points_affordable) {
    std::vector<std::int64_t> tree_order(static_cast<std::size_t>(n));
    std::iota(tree_order.begin(), tree_order.end(), std::int64_t{0});
    direct_points = 0;
    return calibrate_field_errors(
        bounds, {sums_p, sums_dpdn, field}, tree_order, {accuracy, omega_rou, rho_c, scattered, points_affordable},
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
  EXPECT_EQ(c.estimate_factor_p, 0.0);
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
  EXPECT_GT(c.estimate_factor_p, 0.0);
  std::vector<bool> beyond(static_cast<std::size_t>(f.n), false);
  for (const std::int64_t i : c.beyond) beyond[static_cast<std::size_t>(i)] = true;
  for (std::int64_t i = 0; i < f.n; ++i) {
    if (std::abs(f.error_p[i]) > accuracy) {
      EXPECT_TRUE(beyond[static_cast<std::size_t>(i)]) << i;
    }
  }
}

// A field's pressure and velocity against its scale, the larger of the largest |p| and
// rho c times the largest |v|, the total and the scattered field each against its own.
// Per case the FMM's values, its errors against the direct sums, and whether the 2,000
// points, all alike, go to the direct evaluation.
TEST(FieldErrorCalibration, PressureAndVelocityAreJudgedTogetherAgainstTheFieldsScale) {
  struct Case {
    const char* name;
    Complex p, v, p_scat;  // the FMM's values; the scattered velocity is |p_scat| v
    Complex error_p, error_dpdn;
    bool handed_on;
  };
  const Complex a_velocity(0.0, 1.0 / rho_c);  // rho c |v| = 1
  const Complex dpdn_of_a_velocity = a_velocity * Complex(0.0, omega_rou);
  const Case cases[] = {
      // The normal velocity on a plane through a pulsating body: what the boundary solution's
      // asymmetry leaves (1e-6 of the scale), the FMM's errors as large, against p = 1.
      {"velocity vanishing beside the pressure", 1.0, 1e-6 * a_velocity, 0.0, 0.0, 1e-6 * dpdn_of_a_velocity,
       false},
      // The pressure on a plane through an oscillating body, against rho c |v| = 1.
      {"pressure vanishing beside the velocity", 1e-6, a_velocity, 0.0, 1e-6, 0.0, false},
      // The velocity off by three times the accuracy against the scale.
      {"velocity off against the scale", 1.0, a_velocity, 0.0, 0.0, 3 * accuracy * dpdn_of_a_velocity, true},
      // A whole field weak: both columns of 1e-3 and off by 3e-7 = 3 times the accuracy of it.
      {"weak field", 1e-3, 1e-3 * a_velocity, 0.0, 3 * accuracy * 1e-3, 0.0, true},
      // A strong total field whose scattered part is weak against what reaches its points:
      // the errors are the scattered field's, 3 times the accuracy of its 1e-3.
      {"weak scattered field", 1.0, a_velocity, 1e-3, 3 * accuracy * 1e-3, 0.0, true},
  };
  for (const Case& c : cases) {
    MadeUpField f(2000, 20 * accuracy * std::abs(c.p_scat == 0.0 ? std::max(std::abs(c.p), 1e-3) : c.p_scat));
    f.scattered = c.p_scat != 0.0;
    for (std::int64_t i = 0; i < f.n; ++i) {
      const double wave = std::sin(0.3 * static_cast<double>(i));
      f.sums_p[i] = f.field.field_p[i] = c.p * wave;
      f.set_velocity(i, c.v * wave);
      if (f.scattered) {  // the scattered field as weak in both columns
        f.field.field_p_scat[i] = f.sums_p[i] = c.p_scat * wave;
        f.field.field_v_scat[i] = std::abs(c.p_scat) * f.field.field_v[i];
        f.sums_dpdn[i] *= std::abs(c.p_scat);
      }
      f.error_p[i] = c.error_p;
      f.error_dpdn[i] = c.error_dpdn;
    }
    const FieldErrorCalibration calibration = f.calibrate(1000.0);
    EXPECT_EQ(calibration.beyond.size(), c.handed_on ? static_cast<std::size_t>(f.n) : 0u) << c.name;
    EXPECT_EQ(calibration.all_points, c.handed_on) << c.name;
  }
}

// An estimate 300 times the accuracy against the field's scale hands its point on though
// no sampled error scales the estimate; one of 100 times does not.
TEST(FieldErrorCalibration, AnEstimateFarAboveTheAccuracyHandsItsPointOnWhateverTheSampleFinds) {
  MadeUpField f(1000, 1e-2 * accuracy);
  f.bounds.p[40] = 300 * accuracy;
  f.bounds.p[700] = 100 * accuracy;
  const FieldErrorCalibration c = f.calibrate(1000.0);
  EXPECT_EQ(c.estimate_factor_p, 0.0);
  EXPECT_TRUE(std::ranges::binary_search(c.sampled, std::int64_t{40}));
  EXPECT_EQ(c.beyond, std::vector<std::int64_t>{40});
  EXPECT_FALSE(c.all_points);
}

// Where nine points in ten or more are too weak for the FMM (their estimates 300 times the
// accuracy), the direct evaluation takes them all: the rest would save it little. Below
// that share only the weak ones change hands.
TEST(FieldErrorCalibration, NineInTenPointsTooWeakHandAllOfThemOn) {
  struct Case {
    std::int64_t weak;  // of 1,000 points
    bool all_points;
  };
  for (const Case c : {Case{950, true}, Case{900, true}, Case{850, false}}) {
    MadeUpField f(1000, 1e-2 * accuracy);
    for (std::int64_t i = 0; i < c.weak; ++i) f.bounds.p[i] = 300 * accuracy;
    const FieldErrorCalibration calibration = f.calibrate(1000.0);
    EXPECT_EQ(calibration.all_points, c.all_points) << c.weak;
    EXPECT_EQ(static_cast<std::int64_t>(calibration.beyond.size()), c.all_points ? f.n : c.weak) << c.weak;
  }
}

// Where the FMM's time affords only a few direct sums the first sample still takes four
// points, one of them the largest estimate: an error there beyond the accuracy is found
// and the point handed on, though no spread point meets it.
TEST(FieldErrorCalibration, TheFirstSampleTakesTheLargestEstimateEvenWhenFewPointsAreAffordable) {
  MadeUpField f(100, 1e-2 * accuracy);
  f.bounds.p[17] = accuracy;
  f.error_p[17] = 3 * accuracy;
  const FieldErrorCalibration c = f.calibrate(10.0);
  EXPECT_GT(c.estimate_factor_p, 0.0);
  EXPECT_EQ(c.beyond, std::vector<std::int64_t>{17});
  EXPECT_TRUE(std::ranges::binary_search(c.sampled, std::int64_t{17}));
  EXPECT_LT(f.direct_points, f.n / 2);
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

// The first sample alone where it finds nothing to fear; the full sample where it finds
// both an error beyond 1/32 of the accuracy and an estimate that, as tight as at the
// tightest sampled point and times the safety, would reach twice the accuracy somewhere.
// Per case the estimates (20 times the accuracy, or one point in ten 1,000 times less) and
// the errors: either sign alone costs the first sample of 20 points only.
TEST(FieldErrorCalibration, TheFullSampleFollowsOnlyWhereTheFirstFindsAnErrorAndARiskBoth) {
  struct Case {
    const char* name;
    bool spread_estimates;  // one point in ten has an estimate 1,000 times smaller
    double error;           // at every point, of the accuracy
    bool full_sample;
  };
  const Case cases[] = {
      {"an error beyond 1/32, no estimate at risk", false, 0.05, false},
      {"an estimate at risk, no error beyond 1/32", true, 1e-3, false},
      {"both", true, 0.05, true},
  };
  for (const Case& c : cases) {
    MadeUpField f(10000, 20 * accuracy);
    for (std::int64_t i = 0; i < f.n; ++i) {
      if (c.spread_estimates && i % 10 == 0) f.bounds.p[i] = 0.02 * accuracy;
      f.error_p[i] = c.error * accuracy;
    }
    f.calibrate(2000.0);
    if (c.full_sample) {
      EXPECT_GT(f.direct_points, 20) << c.name;
    } else {
      EXPECT_LE(f.direct_points, 20) << c.name;
    }
  }
}

// A field zero to the rounding of either evaluation (1e-13 where 100 reaches each point)
// is not judged: its errors of 1e-15, 1 % of it, hand nothing on.
TEST(FieldErrorCalibration, AFieldZeroToRoundingHandsNothingOn) {
  MadeUpField f(1000, 1e-14);
  for (std::int64_t i = 0; i < f.n; ++i) {
    f.sums_p[i] = f.field.field_p[i] = Complex(1e-13, 0.0);
    f.error_p[i] = Complex(1e-15, 0.0);
  }
  const FieldErrorCalibration c = f.calibrate(1000.0);
  EXPECT_TRUE(c.beyond.empty());
  EXPECT_FALSE(c.all_points);
}

// A staircase of clusters of 16 points, each found raising the estimate's factor so that
// the next, its estimate half as large, comes near its limit: every round would find a
// larger factor. The rounds stop after four all the same, so that the check sums no more
// than the first sample (20 points here), the full one (8 largest estimates, the column's
// largest value, 32 spread) and four rounds of 16 nearest and 32 spread points.
TEST(FieldErrorCalibration, TheFurtherRoundsStopAfterFourThoughTheFactorStillGrows) {
  MadeUpField f(4000, 1e-6 * accuracy);
  double bound = accuracy;
  double error = 0.5 * accuracy;
  for (std::int64_t cluster = 0; cluster < 12; ++cluster) {
    const std::int64_t first = 125 * (2 * cluster + 1) + 100;
    for (std::int64_t i = first; i < first + 16; ++i) {
      f.bounds.p[i] = bound;
      f.error_p[i] = error;
    }
    bound = cluster == 0 ? 0.4 * accuracy : 0.5 * bound;
    error = 0.45 * accuracy;
  }
  f.calibrate(2000.0);
  EXPECT_GT(f.direct_points, 20 + 41 + 48) << "fewer than two further rounds: the staircase ends early";
  EXPECT_LE(f.direct_points, 20 + 41 + 4 * 48);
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
  EXPECT_GT(c.estimate_factor_p, 0.0);
  EXPECT_EQ(static_cast<std::int64_t>(c.beyond.size()), f.n);
  EXPECT_TRUE(c.all_points);
  EXPECT_LE(f.direct_points, 11);
}

}  // namespace
}  // namespace orvanta
