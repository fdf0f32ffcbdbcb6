// Spherical Bessel and Hankel functions against high-precision values, closed forms,
// the Wronskian and the recurrences, for real and complex arguments of every size.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

using C = std::complex<double>;
// The imaginary unit, used in the closed form of h_0 and in the Wronskian.
constexpr C I(0.0, 1.0);

// Returns j_0 through j_n at z.
std::vector<C> bessel(std::int64_t n, C z) {
  std::vector<C> j(n + 1);
  compute_spherical_bessel(n, z, j);
  return j;
}

// Returns h_0 through h_n at z. The order-zero closed form below shows these are j_n + i y_n.
std::vector<C> hankel(std::int64_t n, C z) {
  std::vector<C> h(n + 1);
  compute_spherical_hankel(n, z, h);
  return h;
}

// A reference entry: the argument re + i im, the order n, and the expected j_n and h_n.
struct Reference {
  double re, im;
  int n;
  C j, h;
};

// 40-digit values of sqrt(pi/2z) J_(n+1/2)(z) and of the same with Y, rounded to 17 digits.
const Reference references[] = {
    {2.0, 0.3, 0, {0.45550848290552028, -0.13168885082704598}, {0.35201343553077899, 0.10134256416697301}},
    {2.0, 0.3, 1, {0.446114620510627, 0.0056881411337270967}, {0.2809097133874253, -0.32827722583036033}},
    {2.0, 0.3, 5, {0.0021434399730137973, 0.0017956606300454408}, {-12.650415015723921, -11.767629020156161}},
    {2.0, 0.3, 12, {-1.0591296299749005e-10, 5.403654632726696e-10}, {-34315625.652776788, 12079704.374879877}},
    {0.5, 0.0, 8, {1.1261439602121289e-10, 0.0}, {1.1261439602121289e-10, -1046527178.0488363}},
    {50.0, 5.0, 0, {-0.243771616758535, 1.4564487099281093}, {-4.7882313935438832e-5, -0.00012524956772441324}},
    {50.0, 5.0, 3, {1.4594874872779568, 0.068251316216472693}, {0.00013174390139384081, -3.3156404030487248e-5}},
    {50.0, 5.0, 20, {-0.79443632394008619, -0.60743048157425125}, {-0.00013919512301481985, 0.00016561414086408699}},
    {50.0, 5.0, 49, {0.022003363084853679, 0.048753459097637556}, {-0.0037113808264092777, -0.0074334341506281391}},
    {50.0, 5.0, 60, {-0.00021200871585800133, -6.7663276491285986e-5}, {0.2556263311317374, 1.2204171812780737}},
    {3000.0, 0.0, 0, {7.3063324760939357e-5, 0.0}, {7.3063324760939357e-5, 0.00032522739996191683}},
    {3000.0, 0.0, 1, {0.00032525175440350381, 0.0}, {0.00032525175440350381, -7.2954915627618718e-5}},
    {3000.0, 0.0, 7, {-0.00032589565632108052, 0.0}, {-0.00032589565632108052, 7.0024838327062114e-5}},
    {3000.0, 0.0, 25, {0.00033122653844444338, 0.0}, {0.00033122653844444338, -3.7471374455461118e-5}},
    // Large damped arguments: j_n decays with n well before n reaches |z|.
    {1200.0, 40.0, 1100, {6188.7009197175353, 407.59752754687591}, {1.2917725891623956e-10, -3.9793924835461321e-11}},
    {1001.0, 100.0, 500, {4.7456189780968707e+33, -2.5017892923209914e+34}, {9.0588970129361716e-42, 2.0346349467140184e-41}},
    {1e-05, 2e-06, 0, {0.999999999984, -6.6666666666026669e-12}, {-19229.769231769243, -96153.846148846154}},
    {1e-05, 2e-06, 1, {3.3333333333040003e-6, 6.666666666469333e-7}, {-3698224852.0710016, -8875739645.4704123}},
    {1e-05, 2e-06, 3, {8.380952380920214e-18, 5.6380952380465446e-18}, {-9.8473442807179112e+20, -9.7652830784567222e+20}},
    {1e-05, 2e-06, 30, {9.4529498842358174e-193, -3.5723540551296098e-193}, {2.5959193623648274e+194, -1.5694118211331261e+195}},
    {20.0, 30.0, 0, {125366185287.24332, -79025313412.242285}, {4.3307389773960412e-16, -2.5589498840077324e-15}},
    {20.0, 30.0, 4, {88350124561.68593, -77422751786.627286}, {1.0197630600761583e-15, -3.1008971877712061e-15}},
    {20.0, 30.0, 15, {-6108991575.0251967, 6665328355.8891774}, {-1.4205033165401406e-14, 3.8300839949262242e-14}},
    {7.5, -0.4, 2, {-0.1462198155003464, -0.010606479589247114}, {-0.19878010190309011, -0.020129120206847376}},
    {7.5, -0.4, 9, {0.026552099664775478, -0.0086626229864697124}, {0.14424966147796758, -0.41531071698207693}},
    {7.5, -0.4, 18, {2.1627415967041289e-7, -2.6123284303443243e-7}, {9249.1041524744523, -7013.6695838673404}},
    {0.01, 0.001, 0, {0.9999835000783415, -3.3333003334484245e-6}, {-8.901506586473294, -99.004904363815883}},
    {0.01, 0.001, 2, {6.5999552334459656e-6, 1.3333144762672036e-6}, {-870624.31305455279, -2824466.8366685867}},
    {0.01, 0.001, 25, {-3.0252887524423429e-84, 2.2992484727379922e-84}, {-2.6846705426201141e+83, 4.3767666576999005e+83}},
};

TEST(SphericalBessel, MatchesHighPrecisionValuesForEverySizeOfArgument) {
  for (const auto& ref : references) {
    const C z(ref.re, ref.im);
    // Asking for more orders than needed must not change the lower ones.
    for (const int top : {ref.n, ref.n + 7}) {
      const auto j = bessel(top, z);
      const auto h = hankel(top, z);
      EXPECT_LE(std::abs(j[ref.n] - ref.j), 2e-13 * std::abs(ref.j)) << "j_" << ref.n << " at " << z << " top " << top;
      EXPECT_LE(std::abs(h[ref.n] - ref.h), 2e-13 * std::abs(ref.h)) << "h_" << ref.n << " at " << z << " top " << top;
    }
  }
}

TEST(SphericalBessel, ClosedFormsOfOrderZero) {
  // The arguments include a real one, a tiny one at 1e-3(1+i), and large ones with damping of
  // either sign.
  for (const C z : {C(2.0, 0.3), C(0.7, 0.0), C(15.0, -2.0), C(1e-3, 1e-3), C(250.0, 4.0)}) {
    const auto j = bessel(0, z);
    const auto h = hankel(0, z);
    EXPECT_LE(std::abs(j[0] - std::sin(z) / z), 1e-15 * std::abs(std::sin(z) / z));
    const C h0 = -I * std::exp(I * z) / z;  // j_0 + i y_0 with y_0 = -cos z / z
    EXPECT_LE(std::abs(h[0] - h0), 1e-14 * std::abs(h0)) << z;
  }
  // An absolute 1e-16 check of one j_0 value, tighter than the relative checks above.
  const auto j = bessel(0, C(2.0, 0.3));
  EXPECT_NEAR(j[0].real(), 0.45550848290552026, 1e-16);
  EXPECT_NEAR(j[0].imag(), -0.13168885082704598, 1e-16);
}

TEST(SphericalBessel, WronskianAndRecurrenceHold) {
  // j_n h_(n-1) - j_(n-1) h_n = i / z^2, and j_(n-1) + j_(n+1) = (2n+1)/z j_n.
  const int top = 40;
  // The arguments range from 1e-4 to |z| near 80, with real, slightly complex and strongly
  // imaginary (5 + 12i) values.
  for (const C z : {C(0.3, 0.0), C(2.0, 0.3), C(9.0, 0.5), C(33.0, -1.0), C(80.0, 8.0), C(5.0, 12.0), C(1e-4, 0.0)}) {
    const auto j = bessel(top, z);
    const auto h = hankel(top, z);
    for (int n = 1; n <= top; ++n) {
      const C wronskian = j[n] * h[n - 1] - j[n - 1] * h[n];
      // The two products can be much larger than their difference, so the tolerance scales with
      // their magnitudes.
      const double size = std::abs(j[n] * h[n - 1]) + std::abs(j[n - 1] * h[n]);
      EXPECT_LE(std::abs(wronskian - I / (z * z)), 1e-13 * size) << "n " << n << " z " << z;
    }
    for (int n = 1; n < top; ++n) {
      const C lhs = j[n - 1] + j[n + 1];
      const C rhs = static_cast<double>(2 * n + 1) / z * j[n];
      // The bound is relative to the size of the terms, because j_n can be tiny where the two
      // sides nearly cancel.
      EXPECT_LE(std::abs(lhs - rhs), 1e-13 * (std::abs(j[n - 1]) + std::abs(rhs))) << "n " << n << " z " << z;
    }
  }
}

TEST(SphericalBessel, StaysAccurateAtZerosOfOrderZero) {
  // sin z vanishes to rounding: the higher orders must not inherit that rounding error.
  for (const double z : {std::numbers::pi, 2.0 * std::numbers::pi, 3.0 * std::numbers::pi, 10.0 * std::numbers::pi,
                         4.4934094579090641 /* a zero of j_1 */}) {
    const auto j = bessel(20, C(z, 0.0));
    for (unsigned n = 0; n <= 20; ++n) {
      // std::sph_bessel from the C++17 special functions gives the real-valued reference.
      const double expected = std::sph_bessel(n, z);
      EXPECT_NEAR(j[n].real(), expected, 1e-14 + 1e-12 * std::abs(expected)) << "n " << n << " z " << z;
      // A real argument must give an imaginary part of exactly zero, not just a small one.
      EXPECT_EQ(j[n].imag(), 0.0);
    }
  }
}

TEST(SphericalBessel, SmallArgumentsAndHighOrders) {
  // z = 0 and |z| below 1e-8 in any direction: the leading series term.
  for (const C z : {C(0.0, 0.0), C(5e-9, 0.0), C(0.0, 5e-9), C(-3e-9, 4e-9), C(1e-8, 0.0)}) {
    const auto j = bessel(6, z);
    std::vector<C> d(7), jd(7);
    // The variant that also returns derivatives must give exactly the same j values as
    // compute_spherical_bessel.
    compute_spherical_bessel_with_derivatives(6, z, jd, d);
    // term holds z^n / (1*3*5*...*(2n+1)), the leading series term. For example, n = 1 gives z/3
    // and n = 2 gives z^2/15.
    C term = 1.0;
    double factorial = 1.0;
    for (int n = 0; n <= 6; ++n) {
      EXPECT_LE(std::abs(j[n] - term), 1e-15 * std::abs(term)) << n << " " << z;
      EXPECT_EQ(jd[n], j[n]);
      factorial *= (2 * n + 3);
      term *= z / static_cast<double>(2 * n + 3);
    }
    // At leading order j_0' = -z/3, j_1' = 1/3 and j_2' = 2z/15. Since |z| is at most 1e-8, the
    // absolute 1e-20 bounds sit well below those terms.
    EXPECT_LE(std::abs(d[0] + z / 3.0), 1e-20);
    EXPECT_NEAR(d[1].real(), 1.0 / 3.0, 1e-15);
    EXPECT_LE(std::abs(d[2] - 2.0 * z / 15.0), 1e-20);
  }
  // High order at a small argument: no overflow, and every order above the underflow
  // threshold as the power series gives it.
  const auto series = [](int n, C z) {
    C leading = 1.0;
    // leading is z^n / (3*5*...*(2n+1)).
    for (int l = 1; l <= n; ++l) leading *= z / static_cast<double>(2 * l + 1);
    C sum = 0.0, term = 1.0;
    for (int k = 0; k < 12; ++k) {
      sum += term;
      // Each term is the last one times -z^2 / (2(k+1)(2n+2k+3)). For |z| up to 0.5, twelve terms
      // converge far below 1e-13 relative.
      term *= -z * z / (2.0 * (k + 1) * (2 * n + 2 * k + 3));
    }
    return leading * sum;
  };
  for (const C z : {C(1e-7, 0.0), C(1e-3, 2e-4), C(0.05, 0.0), C(0.4, -0.3)}) {
    // At z = 1e-7, order 120 lies far below the smallest double. The values must still be finite,
    // with no overflow or NaN.
    const auto j = bessel(120, z);
    for (int n = 0; n <= 120; ++n) {
      ASSERT_TRUE(std::isfinite(j[n].real()) && std::isfinite(j[n].imag())) << n << " " << z;
      const C expected = series(n, z);
      // Below 1e-290 the values enter the subnormal range, where a relative comparison means
      // nothing, so they are skipped.
      if (std::abs(expected) < 1e-290) continue;
      EXPECT_LE(std::abs(j[n] - expected), 1e-13 * std::abs(expected)) << n << " " << z;
    }
  }
}

TEST(SphericalBessel, DerivativesMatchCentralDifferences) {
  for (const C z : {C(0.4, 0.0), C(3.0, 0.2), C(25.0, -1.5), C(2e-6, 1e-6)}) {
    const int top = 15;
    std::vector<C> j(top + 1), dj(top + 1);
    compute_spherical_bessel_with_derivatives(top, z, j, dj);
    // The values returned with the derivatives must equal the plain values exactly.
    EXPECT_EQ(j, bessel(top, z));
    // The step is 1e-5 times |z|, capped at 1e-5. At z = 2e-6 + 1e-6i it is about 2.2e-11, still
    // small beside z. The 1e-15/step term allows for rounding in the difference.
    const double step = 1e-5 * std::min(1.0, std::abs(z));
    const auto above = bessel(top, z + step);
    const auto below = bessel(top, z - step);
    for (int n = 0; n <= top; ++n) {
      const C difference = (above[n] - below[n]) / (2.0 * step);
      EXPECT_LE(std::abs(dj[n] - difference), 1e-8 * (std::abs(dj[n]) + std::abs(j[n])) + 1e-15 / step) << n << " " << z;
    }
  }
  // Order 0 alone: j_0' = -j_1, accurate also where cos z - sin z / z cancels.
  std::vector<C> j(1), dj(1);
  compute_spherical_bessel_with_derivatives(0, C(1e-6, 0.0), j, dj);
  // -j_1(z) = -(z/3 - z^3/30 + ...). For z = 1e-6 that is -3.3333e-7 + 3.33e-20, checked to 1e-21,
  // so the cubic term must come out right.
  EXPECT_NEAR(dj[0].real(), -1e-6 / 3.0 + 1e-18 / 30.0, 1e-21);
}

TEST(SphericalBessel, RealArgumentsGiveRealValues) {
  // Real arguments of every size up to 2500 must give imaginary parts of exactly zero at all 31
  // orders.
  for (const double z : {0.3, 4.0, 77.0, 2500.0}) {
    for (const C value : bessel(30, C(z, 0.0))) EXPECT_EQ(value.imag(), 0.0) << z;
  }
}

TEST(SphericalHankel, WaveNumberZeroStaysFinite) {
  // At z = 0 the results are finite. The real parts are j_n(0): 1 at order 0 and 0 above. The
  // imaginary parts are -1e300 at every order.
  const auto h = hankel(5, C(0.0, 0.0));
  EXPECT_EQ(h[0], C(1.0, -1e300));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(h[n], C(0.0, -1e300));
}

}  // namespace
}  // namespace orvanta
