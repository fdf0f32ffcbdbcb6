// Spherical harmonics: special directions, the addition relation with the Legendre
// polynomials, and the literal solid-harmonic recurrence as a reference.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {
namespace {

using C = std::complex<double>;

// Computes the harmonics into a fresh vector of expansion_size(p) entries, so each test reads its
// coefficients by expansion_index(n, m) without shared state.
std::vector<C> harmonics(std::int64_t p, const Point3& v) {
  std::vector<C> Y(expansion_size(p));
  compute_spherical_harmonics(p, Y, v);
  return Y;
}

// The scaled solid harmonics T(n, m) = |v|^n P_n^m e^(i m phi) / (n+m)! by their defining
// recurrence, turned into Y_n^m = sqrt((n-m)!(n+m)!) T(n, m). Exact enough for low orders.
std::vector<C> literal_harmonics(std::int64_t p, const Point3& v) {
  // r2 is |v|^2 rather than 1, so the recurrences below keep the factor |v|^n and this reference
  // also covers the non-unit vectors of the last test.
  const double x = v[0], y = v[1], z = v[2], r2 = x * x + y * y + z * z;
  std::vector<std::vector<C>> T(p + 1, std::vector<C>(p + 1));
  std::vector<C> Y(expansion_size(p));
  const auto factorial = [](std::int64_t k) {
    double f = 1.0;
    for (std::int64_t i = 2; i <= k; ++i) f *= static_cast<double>(i);
    return f;
  };
  T[0][0] = 1.0;
  if (p >= 1) T[1][0] = z;
  // The m = 0 column divides by n*n, which is (n+m)(n-m) at m = 0; at n = 2 it gives T(2, 0) =
  // (3z^2 - r2)/4.
  for (std::int64_t n = 2; n <= p; ++n) T[n][0] = (double(2 * n - 1) * z * T[n - 1][0] - r2 * T[n - 2][0]) / double(n * n);
  for (std::int64_t m = 1; m <= p; ++m) {
    // Each diagonal step multiplies by (x + iy)/(2m); for v = (1, 0, 0) this gives T(1, 1) = 1/2,
    // and Y_1^1 = sqrt(0! 2!) / 2 = sqrt(0.5), the value the special-direction test expects.
    T[m][m] = T[m - 1][m - 1] * C(x, y) / double(2 * m);
    // The guard keeps T[m + 1] inside the (p+1) by (p+1) table when m reaches p.
    if (m < p) T[m + 1][m] = z * T[m][m];
    for (std::int64_t n = m + 2; n <= p; ++n)
      T[n][m] = (double(2 * n - 1) * z * T[n - 1][m] - r2 * T[n - 2][m]) / double((n + m) * (n - m));
  }
  for (std::int64_t n = 0; n <= p; ++n) {
    for (std::int64_t m = 0; m <= n; ++m) {
      Y[expansion_index(n, m)] = std::sqrt(factorial(n - m) * factorial(n + m)) * T[n][m];
      // Negative orders come from the positive ones, so the reference only ever evaluates the
      // recurrences for m >= 0.
      Y[expansion_index(n, -m)] = parity(m) * std::conj(Y[expansion_index(n, m)]);
    }
  }
  return Y;
}

TEST(SphericalHarmonics, SpecialDirections) {
  const auto up = harmonics(12, {0.0, 0.0, 1.0});
  const auto down = harmonics(12, {0.0, 0.0, -1.0});
  for (std::int64_t n = 0; n <= 12; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) {
      // Along +z every harmonic with m != 0 vanishes and every Y_n^0 equals 1; along -z, Y_n^0
      // equals parity(n).
      EXPECT_NEAR(std::abs(up[expansion_index(n, m)] - (m == 0 ? 1.0 : 0.0)), 0.0, 1e-15);
      EXPECT_NEAR(std::abs(down[expansion_index(n, m)] - (m == 0 ? parity(n) : 0.0)), 0.0, 1e-15);
    }
  }
  const auto x_axis = harmonics(1, {1.0, 0.0, 0.0});
  EXPECT_NEAR(std::abs(x_axis[expansion_index(1, 1)] - std::sqrt(0.5)), 0.0, 1e-16);
  EXPECT_NEAR(std::abs(x_axis[expansion_index(1, -1)] + std::sqrt(0.5)), 0.0, 1e-16);
  // On the x axis z = 0, so T(1, 0) = z is exactly zero, not merely small.
  EXPECT_EQ(std::abs(x_axis[expansion_index(1, 0)]), 0.0);
  const auto order_zero = harmonics(0, {0.3, -0.4, 0.2});
  ASSERT_EQ(order_zero.size(), 1u);
  // Order 0 holds the single entry Y_0^0, which is 1 for any direction.
  EXPECT_EQ(order_zero[0], C(1.0, 0.0));
  // The zero vector: only Y_0^0 survives.
  const auto zero = harmonics(4, {0.0, 0.0, 0.0});
  // Index 0 is Y_0^0; every other entry must be exactly zero at the origin.
  for (std::size_t i = 1; i < zero.size(); ++i) EXPECT_EQ(zero[i], C{});
}

TEST(SphericalHarmonics, AdditionRelationGivesLegendrePolynomials) {
  // The fixed seed makes the twenty direction pairs the same on every run.
  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  const std::int64_t p = 60;
  for (int trial = 0; trial < 20; ++trial) {
    Point3 a{normal(random), normal(random), normal(random)};
    Point3 b{normal(random), normal(random), normal(random)};
    // Near the axis x + iy is about 1e-9, which exercises the small-azimuth case.
    if (trial == 0) b = {-1e-9, 2e-9, 1.0};  // almost on the axis
    const auto unit = [](Point3 v) {
      const double s = 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      return Point3{v[0] * s, v[1] * s, v[2] * s};
    };
    // The directions are normalized because the harmonics carry |v|^n and the relation with
    // P_n(cos) holds for unit vectors only.
    a = unit(a);
    b = unit(b);
    const auto Ya = harmonics(p, a);
    const auto Yb = harmonics(p, b);
    const double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    for (std::int64_t n = 0; n <= p; ++n) {
      C sum = 0.0;
      for (std::int64_t m = -n; m <= n; ++m) sum += Ya[expansion_index(n, m)] * std::conj(Yb[expansion_index(n, m)]);
      // At each degree n, the sum over m of Y(a) conj(Y(b)) must equal P_n of the cosine between
      // the directions, up to degree 60, with no imaginary part.
      EXPECT_NEAR(sum.real(), std::legendre(static_cast<unsigned>(n), cosine), 1e-13) << n;
      EXPECT_NEAR(sum.imag(), 0.0, 1e-13) << n;
    }
  }
}

TEST(SphericalHarmonics, AgreeWithTheSolidHarmonicRecurrenceAlsoForNonUnitVectors) {
  // The last two vectors have lengths of about 1.53 and 0.2, so the factor |v|^n is checked both
  // above and below one.
  for (const Point3 v : {Point3{0.36, -0.48, 0.8}, Point3{-0.6, 0.0, -0.8}, Point3{1.3, 0.4, -0.7},
                         Point3{0.0, 0.2, 0.0}}) {
    const std::int64_t p = 14;
    const auto mine = harmonics(p, v);
    const auto literal = literal_harmonics(p, v);
    for (std::size_t i = 0; i < mine.size(); ++i) {
      // max(1, |literal|) makes the bound absolute for small entries and relative for large ones.
      EXPECT_LE(std::abs(mine[i] - literal[i]), 1e-13 * std::max(1.0, std::abs(literal[i]))) << i;
    }
  }
}

}  // namespace
}  // namespace orvanta
