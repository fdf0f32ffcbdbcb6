// Evaluation of local expansions: skipped parts, order 0, the centre, and the local
// expansion of a point source reproducing h_0 and its normal derivative.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "fmm/point_source_expansion.h"
#include "fmm/random_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

using C = std::complex<double>;

Point3 minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double norm(const Point3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

TEST(LocalExpansionEvaluation, ZeroWeightsOrderZeroAndCentre) {
  const std::vector<C> L{C(0.4, -0.2), C(1.0), C(2.0), C(3.0)};
  const C k(1.5, 0.1);
  const Point3 r{0.2, -0.1, 0.3};
  const Point3 normal{0.0, 0.6, 0.8};
  EXPECT_EQ(fmm_evaluate_local_expansion({1, L}, r, k, {0.0, 0.0, normal}), C{});

  // Order 0: L_00 (c j_0(k|r|) + beta dR_00).
  std::vector<C> dR(1);
  compute_regular_wave_function_derivatives(0, r, dR, k, 1.0, normal);
  const C z = k * norm(r);
  const C beta(0.3, -2.0);
  const C expected = L[0] * (0.7 * std::sin(z) / z + beta * dR[0]);
  EXPECT_LE(std::abs(fmm_evaluate_local_expansion({0, L}, r, k, {0.7, beta, normal}) - expected), 1e-15);

  // At the centre only L_00 is seen by the value, only order 1 by the derivative.
  EXPECT_EQ(fmm_evaluate_local_expansion({1, L}, {0.0, 0.0, 0.0}, k, {2.0, 0.0, normal}), 2.0 * L[0]);
  const C at_centre = fmm_evaluate_local_expansion({1, L}, {0.0, 0.0, 0.0}, k, {0.0, 1.0, normal});
  EXPECT_TRUE(std::isfinite(at_centre.real()) && std::isfinite(at_centre.imag()));
}

TEST(LocalExpansionEvaluation, PointSourceExpansionReproducesTheKernel) {
  const Point3 centre{0.1, -0.2, 0.05};
  const Point3 source{2.3, 1.1, -1.4};
  const Point3 x{0.5, 0.1, -0.3};
  const Point3 normal{0.48, -0.6, 0.64};
  for (const C k : {C(2.0, 0.0), C(3.0, 0.5), C(0.05, 0.0)}) {
    const double R = norm(minus(x, source));
    std::vector<C> h(2);
    compute_spherical_hankel(1, k * R, h);
    const C value = h[0];
    // d/dN h_0(k|x - y|) = -k h_1(kR) (x - y).N / R
    const Point3 d = minus(x, source);
    const C derivative = -k * h[1] * (d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]) / R;
    double previous = 1e300;
    for (const std::int64_t p : {4, 8, 14, 22}) {
      const auto L = point_source_local(p, source, centre, k);
      const C f = fmm_evaluate_local_expansion({p, L}, minus(x, centre), k, {1.0, 0.0, normal});
      const C g = fmm_evaluate_local_expansion({p, L}, minus(x, centre), k, {0.0, 1.0, normal});
      const C both = fmm_evaluate_local_expansion({p, L}, minus(x, centre), k, {0.5, C(0.0, 2.0), normal});
      EXPECT_LE(std::abs(both - (0.5 * f + C(0.0, 2.0) * g)), 1e-14 * (std::abs(f) + std::abs(g)));
      const double error = std::abs(f - value) / std::abs(value) + std::abs(g - derivative) / std::abs(derivative);
      EXPECT_LT(error, previous) << "p " << p << " k " << k;
      previous = error;
    }
    EXPECT_LT(previous, 1e-9) << k;
  }
}

TEST(LocalExpansionEvaluation, SumsEqualTheWaveFunctionsWeightedTermByTerm) {
  // The evaluation shares one set of Bessel values and harmonics between the value and the
  // derivative and stores no wave function: its sums equal sum (2n+1) L_nm R_nm and
  // sum (2n+1) L_nm dR_nm formed from the wave functions themselves.
  const Point3 normal{0.48, -0.6, 0.64};
  for (const C k : {C(2.0, 0.0), C(3.0, 0.5)}) {
    for (const std::int64_t p : {0, 1, 9, 20}) {
      const auto L = random_expansion(p, static_cast<unsigned>(p));
      for (const Point3 r : {Point3{0.3, -0.1, 0.2}, Point3{0.0, 0.0, -0.35}, Point3{-0.2, 0.0, 0.0}, Point3{}}) {
        std::vector<C> R(expansion_size(p)), dR(expansion_size(p));
        compute_regular_wave_functions(p, r, R, k, 1.0);
        compute_regular_wave_function_derivatives(p, r, dR, k, 1.0, normal);
        C f = 0.0, g = 0.0;
        double size = 0.0;
        for (std::int64_t n = 0; n <= p; ++n) {
          for (std::int64_t m = -n; m <= n; ++m) {
            const std::int64_t i = expansion_index(n, m);
            f += static_cast<double>(2 * n + 1) * L[i] * R[i];
            g += static_cast<double>(2 * n + 1) * L[i] * dR[i];
            size += static_cast<double>(2 * n + 1) * std::abs(L[i]) * (std::abs(R[i]) + std::abs(dR[i]));
          }
        }
        const C beta(0.3, -1.2);
        EXPECT_LE(std::abs(fmm_evaluate_local_expansion({p, L}, r, k, {1.0, 0.0, normal}) - f), 1e-15 * size) << p;
        EXPECT_LE(std::abs(fmm_evaluate_local_expansion({p, L}, r, k, {0.0, 1.0, normal}) - g), 1e-15 * size) << p;
        EXPECT_LE(std::abs(fmm_evaluate_local_expansion({p, L}, r, k, {0.7, beta, normal}) - (0.7 * f + beta * g)),
                  2e-15 * size)
            << p;
        const LocalExpansionValue both = fmm_evaluate_local_expansion_and_derivative({p, L}, r, k, normal);
        EXPECT_LE(std::abs(both.value - f), 1e-15 * size) << p;
        EXPECT_LE(std::abs(both.derivative - g), 1e-15 * size) << p;
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
