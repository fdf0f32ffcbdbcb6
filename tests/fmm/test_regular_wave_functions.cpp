// Regular wave functions and their normal derivatives: the plane-wave expansion, central
// differences, the exact limits at the expansion centre, and the coaxial seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "fmm/random_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/spherical_bessel.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {
namespace {

using C = std::complex<double>;
// The imaginary unit, used for the i^n factors of the expansion and for the exponent of the plane
// wave.
constexpr C I(0.0, 1.0);

// Returns R_nm(r) for every order n up to p, all multiplied by c. The OrderZero test shows R_00 =
// c j_0(k|r|), and the centre test shows R_00 = c at the origin.
std::vector<C> wave_functions(std::int64_t p, const Point3& r, C k, C c = 1.0) {
  std::vector<C> R(expansion_size(p));
  compute_regular_wave_functions(p, r, R, k, c);
  return R;
}

// Returns the derivatives of the c-scaled functions along the given direction, in the same layout
// as wave_functions.
std::vector<C> wave_derivatives(std::int64_t p, const Point3& r, C k, const Point3& normal, C c = 1.0) {
  std::vector<C> dR(expansion_size(p));
  compute_regular_wave_function_derivatives(p, r, dR, k, c, normal);
  return dR;
}

// Scales v to length one; every caller passes a nonzero vector.
Point3 unit(Point3 v) {
  const double s = 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] * s, v[1] * s, v[2] * s};
}

double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Real wave numbers, wave numbers with positive and negative imaginary parts, and a small one at
// 0.2, so each test covers several regimes of k.
const C wave_numbers[] = {C(3.0, 0.0), C(2.5, 0.4), C(0.2, 0.0), C(6.0, -0.3)};

TEST(RegularWaveFunctions, ExpandAPlaneWaveAndItsNormalDerivative) {
  // e^(ik d.r) = sum over n of (2n+1) i^n sum over m of R_nm(r) Y_n^m(d).
  const Point3 d = unit({0.3, -0.5, 0.8});
  const Point3 normal = unit({-0.2, 0.9, 0.4});
  // |r| reaches about 1.27 and |k| about 6, so |k r| stays under 8; j_n falls off fast once n
  // passes |k r|, and order 45 takes the truncated series well below 1e-13.
  const std::int64_t p = 45;
  std::vector<C> Yd(expansion_size(p));
  compute_spherical_harmonics(p, Yd, d);
  for (const C k : wave_numbers) {
    // The third point lies within about 2e-9 of the origin, so the expansion is also checked right
    // beside the centre.
    for (const Point3 r : {Point3{0.4, 0.3, -0.5}, Point3{-1.1, 0.2, 0.6}, Point3{1e-9, 0.0, 2e-9}}) {
      const C c(0.7, -0.2);
      const auto R = wave_functions(p, r, k, c);
      const auto dR = wave_derivatives(p, r, k, normal, c);
      C value = 0.0, derivative = 0.0, in = 1.0;
      for (std::int64_t n = 0; n <= p; ++n) {
        for (std::int64_t m = -n; m <= n; ++m) {
          value += static_cast<double>(2 * n + 1) * in * R[expansion_index(n, m)] * Yd[expansion_index(n, m)];
          derivative += static_cast<double>(2 * n + 1) * in * dR[expansion_index(n, m)] * Yd[expansion_index(n, m)];
        }
        in *= I;
      }
      // With a complex k, |plane| can exceed 1, so the tolerances below are relative to max(1,
      // |plane|).
      const C plane = c * std::exp(I * k * dot(d, r));
      EXPECT_LE(std::abs(value - plane), 1e-13 * std::max(1.0, std::abs(plane))) << k;
      // The derivative of c e^(ik d.r) along the normal brings down i k (d.normal).
      const C expected = I * k * dot(d, normal) * plane;
      EXPECT_LE(std::abs(derivative - expected), 1e-13 * std::max(1.0, std::abs(expected))) << k;
    }
  }
}

TEST(RegularWaveFunctions, DerivativesMatchCentralDifferences) {
  const std::int64_t p = 12;
  // The error of a central difference is O(h^2), about 1e-10 here. Rounding adds about 1e-16/h,
  // which is 1e-11. Both stay under the 1e-8 bound.
  const double h = 1e-5;
  for (const C k : wave_numbers) {
    // Two of the points lie on the z and x axes, where the azimuth is degenerate or zero.
    for (const Point3 r : {Point3{0.4, 0.3, -0.5}, Point3{0.0, 0.0, 0.7}, Point3{-0.3, 0.0, 0.0}}) {
      const Point3 normal = unit({0.6, -0.3, 0.7});
      const auto dR = wave_derivatives(p, r, k, normal);
      const auto ahead = wave_functions(p, {r[0] + h * normal[0], r[1] + h * normal[1], r[2] + h * normal[2]}, k);
      const auto behind = wave_functions(p, {r[0] - h * normal[0], r[1] - h * normal[1], r[2] - h * normal[2]}, k);
      for (std::size_t i = 0; i < dR.size(); ++i) {
        const C difference = (ahead[i] - behind[i]) / (2.0 * h);
        EXPECT_LE(std::abs(dR[i] - difference), 1e-8) << i << " k " << k;
      }
    }
  }
}

// EXPECT_EQ demands exact values at r = 0: R_00 equals c, and every higher order is exactly zero.
TEST(RegularWaveFunctions, ExactLimitsAtTheCentre) {
  const std::int64_t p = 6;
  const C k(2.0, 0.3), c(0.5, 1.5);
  const auto R = wave_functions(p, {0.0, 0.0, 0.0}, k, c);
  EXPECT_EQ(R[0], c);
  for (std::size_t i = 1; i < R.size(); ++i) EXPECT_EQ(R[i], C{});

  // Only order 1 survives in the derivative, and it is what the functions do right beside
  // the centre (within 1e-12 of it, and a difference across it).
  const Point3 normal = unit({0.3, -0.4, 0.85});
  const auto at_centre = wave_derivatives(p, {0.0, 0.0, 0.0}, k, normal, c);
  // Near the centre the derivatives change by O(|k|^2 |r|), about 1e-12 at this offset, so they
  // must agree with the centre values to 1e-11.
  const auto beside = wave_derivatives(p, {1e-12, -2e-12, 0.5e-12}, k, normal, c);
  // A step of 1e-6 keeps the truncation error tiny. The rounding error is about 1e-16/h = 1e-10,
  // which is under the 1e-9 bound.
  const double h = 1e-6;
  const auto ahead = wave_functions(p, {h * normal[0], h * normal[1], h * normal[2]}, k, c);
  const auto behind = wave_functions(p, {-h * normal[0], -h * normal[1], -h * normal[2]}, k, c);
  for (std::int64_t n = 0; n <= p; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) {
      const std::int64_t i = expansion_index(n, m);
      if (n != 1) {
        EXPECT_EQ(at_centre[i], C{}) << i;
      }
      EXPECT_LE(std::abs(at_centre[i] - beside[i]), 1e-11) << i;
      EXPECT_LE(std::abs(at_centre[i] - (ahead[i] - behind[i]) / (2.0 * h)), 1e-9) << i;
    }
  }
  // Near zero, j_1(z) behaves like z/3. So the (1,0) derivative at the centre is c k n_z / 3, with
  // n_z the z component of the normal.
  EXPECT_NEAR(std::abs(at_centre[expansion_index(1, 0)] - c * k * normal[2] / 3.0), 0.0, 1e-15);
}

// At order 0, R is c j_0(k rho) with j_0(z) = sin z / z. Its derivative along the normal follows
// the chain rule: c k j_0'(z) (normal.r / rho), with j_0'(z) = (cos z - sin z / z) / z.
TEST(RegularWaveFunctions, OrderZeroClosedForms) {
  const C k(1.7, 0.2), c(0.3, -0.6);
  const Point3 r{0.3, -0.2, 0.4};
  const Point3 normal = unit({1.0, 1.0, -0.5});
  const double rho = std::sqrt(dot(r, r));
  const C z = k * rho;
  const auto R = wave_functions(0, r, k, c);
  const auto dR = wave_derivatives(0, r, k, normal, c);
  ASSERT_EQ(R.size(), 1u);
  EXPECT_LE(std::abs(R[0] - c * std::sin(z) / z), 1e-15);
  const C j0_derivative = (std::cos(z) - std::sin(z) / z) / z;
  EXPECT_LE(std::abs(dR[0] - c * k * (dot(normal, r) / rho) * j0_derivative), 1e-15);
}

TEST(RegularWaveFunctions, MomentsOfBothLayersAddTheSeparateFunctions) {
  // M += a R + b dR from one set of Bessel values and harmonics, also at the centre and with
  // either factor zero (that part skipped).
  const Point3 normal = unit({0.2, -0.7, 0.5});
  const C a(0.4, -1.1), b(-0.3, 0.8);
  struct Case {
    std::int64_t p;
    Point3 r;
    C value_factor, derivative_factor;
  };
  for (const C k : wave_numbers) {
    // The cases cover order 0, a point on the z axis, the exact centre, a zero factor on either
    // side, and order 20.
    for (const Case& c : {Case{10, {0.3, -0.2, 0.25}, a, b}, Case{0, {0.3, -0.2, 0.25}, a, b},
                          Case{7, {0.0, 0.0, -0.4}, a, b}, Case{7, {0.0, 0.0, 0.0}, a, b},
                          Case{7, {0.1, 0.5, -0.2}, a, 0.0}, Case{7, {0.1, 0.5, -0.2}, 0.0, b},
                          Case{20, {-0.6, 0.1, 0.3}, a, b}}) {
      // A nonzero starting expansion, so the function must add into M rather than overwrite it.
      std::vector<C> M = random_expansion(c.p, 7);
      std::vector<C> expected = M;
      // value_factor scales the functions and derivative_factor scales the derivatives, so
      // expected gains a R + b dR.
      const auto R = wave_functions(c.p, c.r, k, c.value_factor);
      const auto dR = wave_derivatives(c.p, c.r, k, normal, c.derivative_factor);
      for (std::size_t i = 0; i < M.size(); ++i) expected[i] += R[i] + dR[i];
      add_regular_wave_functions_and_derivatives(c.p, c.r, M, k, c.value_factor, c.derivative_factor, normal);
      for (std::size_t i = 0; i < M.size(); ++i) {
        EXPECT_LE(std::abs(M[i] - expected[i]), 1e-14 * std::max(1.0, std::abs(expected[i])))
            << "p " << c.p << " i " << i << " k " << k;
      }
    }
  }
}

TEST(CoaxialSeeds, HoldTheOrderZeroValuesOnly) {
  const std::int64_t p = 8;
  std::vector<C> A(expansion_size(p)), B(expansion_size(p));
  // At the origin only index 0 is nonzero in either seed, and it is exactly 1 in both.
  fmm_set_coaxial_seeds(p, {0.0, 0.0, 0.0}, A, B, C(2.0, 0.1));
  for (std::size_t i = 0; i < A.size(); ++i) {
    EXPECT_EQ(A[i], i == 0 ? C(1.0) : C{});
    EXPECT_EQ(B[i], i == 0 ? C(1.0) : C{});
  }
  const C k(2.0, 0.1);
  const double d = 1.3;
  // For a point on the z axis at distance d, only m = 0 entries are set.
  fmm_set_coaxial_seeds(p, {0.0, 0.0, d}, A, B, k);
  std::vector<C> j(p + 1);
  compute_spherical_bessel(p, k * d, j);
  for (std::int64_t n = 0; n <= p; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) {
      const std::int64_t i = expansion_index(n, m);
      if (m != 0) {
        EXPECT_EQ(A[i], C{});
        EXPECT_EQ(B[i], C{});
        continue;
      }
      // A holds sqrt(2n+1) j_n(k d), and the exact comparison uses the same Bessel routine.
      EXPECT_EQ(A[i], std::sqrt(2.0 * n + 1.0) * j[n]);
      // B equals A with the sign parity(n), so odd orders flip sign.
      EXPECT_EQ(B[i], parity(n) * A[i]);
    }
  }
}

}  // namespace
}  // namespace orvanta
