// Scaling of the given values, the exchange after a solve, and the high-frequency solve.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/control/boundary_values.h"
#include "solver/control/high_frequency_solve.h"

namespace orvanta {
namespace {

// Angular frequency is two_pi times the frequency in Hz, so the tests' 100 Hz gives omega of about
// 628.32.
constexpr double two_pi = 6.283185307179586;

// One element per entry of types; values must match it index by index, since nelem is taken from
// the count of types alone.
BoundaryModel with_types(std::vector<std::int64_t> types, std::vector<Complex> values) {
  BoundaryModel model;
  model.nelem = static_cast<std::int64_t>(types.size());
  model.bc_type = std::move(types);
  model.bc_value = std::move(values);
  return model;
}

TEST(BoundaryValues, ScalingByType) {
  const double omega = two_pi * 100.0;
  // After scaling, type 1 keeps its value, type 2 is multiplied by i omega rou, type 3 is divided
  // by i omega rou, and type 7 is untouched.
  auto model = with_types({1, 2, 3, 7}, {Complex(2, 0), Complex(1, 0), Complex(400, 0), Complex(5, 5)});
  scale_bc_values(model, omega, 1.2);
  EXPECT_EQ(model.bc_value[0], Complex(2, 0));
  EXPECT_NEAR(model.bc_value[1].real(), 0.0, 1e-12);
  EXPECT_NEAR(model.bc_value[1].imag(), 753.9822368615503, 1e-9);  // i 2 pi 100 1.2
  // 400 / (i 753.98) = -0.5305 i.
  EXPECT_NEAR(std::abs(model.bc_value[2] - Complex(0, -400.0 / (omega * 1.2))), 0.0, 1e-14);
  EXPECT_EQ(model.bc_value[3], Complex(5, 5));  // an unknown type is left alone
}

TEST(BoundaryValues, ExchangeLeavesPressureAndNormalDerivative) {
  // Working values after scaling: p for type 1, q for type 2, the ratio p/q for type 3.
  const Complex ratio(0.5, -0.25);
  auto model = with_types({1, 2, 3}, {Complex(2, 0), Complex(0, 3), ratio});
  std::vector<Complex> solution{Complex(7, 1), Complex(-4, 2), Complex(6, -6)};  // q, p, q
  // Type 1 swaps the solved q with the given p. Type 2 leaves both sides alone. Type 3 turns the
  // solved q into p = q times the ratio and keeps q in the model.
  exchange_boundary_values_by_bc_type_omp(model, solution);
  EXPECT_EQ(solution[0], Complex(2, 0));
  EXPECT_EQ(model.bc_value[0], Complex(7, 1));
  EXPECT_EQ(solution[1], Complex(-4, 2));
  EXPECT_EQ(model.bc_value[1], Complex(0, 3));
  // (6 - 6i)(0.5 - 0.25i) = 1.5 - 4.5i.
  EXPECT_EQ(solution[2], Complex(6, -6) * ratio);
  EXPECT_EQ(model.bc_value[2], Complex(6, -6));
}

TEST(HighFrequencySolve, PressureOfAVibratingElement) {
  const double omega = two_pi * 100.0;
  const double rou = 1.2;
  const double cspeed = 343.0;
  auto model = with_types({2, 2}, {Complex(1, 0), Complex(0, 2)});
  // Velocity 1 becomes q = i omega rou. The solve gives p = i q / k, which is i i omega rou /
  // (omega / c) = -rou c = -411.6.
  scale_bc_values(model, omega, rou);
  std::vector<Complex> solution;
  ::testing::internal::CaptureStdout();
  hfbem_solve(model, Complex(omega / cspeed, 0.0), solution);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // p = -rou cspeed v for a real wave number.
  EXPECT_NEAR(std::abs(solution[0] - Complex(-rou * cspeed, 0)), 0.0, 1e-10);
  EXPECT_NEAR(std::abs(solution[1] - Complex(0, -2 * rou * cspeed)), 0.0, 1e-10);
  // Every element is type 2, so no warning about non-velocity BCs is printed.
  EXPECT_EQ(out.find("non velocity"), std::string::npos);
  EXPECT_NE(out.find("  Evaluating the solution using high frequency BEM approximation ..."), std::string::npos);
  EXPECT_NE(out.find("  CPU time used for solution ="), std::string::npos);
}

TEST(HighFrequencySolve, ComplexWaveNumberAndOneWarningForOtherTypes) {
  std::vector<std::int64_t> types(1000, bc_velocity);
  types[10] = bc_pressure;
  types[20] = bc_impedance;
  // These values are not scaled, so element 0 gets i (10 i) / (2 + 0.1 i) = -10 / (2 + 0.1 i).
  auto model = with_types(types, std::vector<Complex>(1000, Complex(0, 10)));
  const Complex k(2.0, 0.1);
  std::vector<Complex> solution;
  ::testing::internal::CaptureStdout();
  hfbem_solve(model, k, solution);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NEAR(std::abs(solution[0] - Complex(0, 1) * Complex(0, 10) / k), 0.0, 1e-14);
  const std::string warning = " Some elements are specified with non velocity BCs; Solution may be incorrect";
  const auto first = out.find(warning);
  ASSERT_NE(first, std::string::npos);
  // Two elements are not velocity-given, yet a second search from first + 1 finds nothing, so the
  // warning appears once.
  EXPECT_EQ(out.find(warning, first + 1), std::string::npos);
}

}  // namespace
}  // namespace orvanta
