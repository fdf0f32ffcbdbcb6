// The three translations against the addition theorem and against direct sums of the
// kernel G = e^(ikR)/(4 pi R) and its normal derivatives, for real and complex k.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "fmm/point_source_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/spherical_bessel.h"
#include "solver/fmm/spherical_harmonics.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {
namespace {

using C = std::complex<double>;
// The imaginary unit.
constexpr C I(0.0, 1.0);

Point3 minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 plus(const Point3& a, const Point3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Point3& a) { return std::sqrt(dot(a, a)); }
// Divides by the norm, so callers pass only nonzero vectors.
Point3 unit(const Point3& a) {
  const double s = 1.0 / norm(a);
  return {a[0] * s, a[1] * s, a[2] * s};
}

// A real wave number, a damped complex one with a positive imaginary part, and one small against
// the cell sizes used.
const C wave_numbers[] = {C(3.0, 0.0), C(2.0, 0.35), C(0.3, 0.0)};

// Multipole coefficients about c of h_0(k|x - y|): M_nm = R_nm(y - c).
std::vector<C> point_multipole(std::int64_t p, const Point3& y, const Point3& c, C k) {
  std::vector<C> M(expansion_size(p));
  // With scale 1.0 the coefficients are exactly R_nm(y - c), the multipole expansion of h_0(k|x -
  // y|) about c.
  compute_regular_wave_functions(p, minus(y, c), M, k, 1.0);
  return M;
}

// sum over n of (2n+1) sum over m of M_nm h_n(k|r|) Y_n^m(r^): a multipole expansion at r.
C evaluate_multipole(std::int64_t p, const std::vector<C>& M, const Point3& r, C k) {
  std::vector<C> Y(expansion_size(p)), h(p + 1);
  compute_harmonics_of_direction(p, r, Y);
  compute_spherical_hankel(p, k * norm(r), h);
  C sum = 0.0;
  for (std::int64_t n = 0; n <= p; ++n) {
    // Evaluates the expansion with the weight (2n+1), using the harmonics of the direction of r
    // and h_n(k|r|).
    for (std::int64_t m = -n; m <= n; ++m) sum += static_cast<double>(2 * n + 1) * M[expansion_index(n, m)] * h[n] * Y[expansion_index(n, m)];
  }
  return sum;
}

// The spherical Hankel function of order zero; ik/(4 pi) h0(kR) equals the kernel e^(ikR)/(4 pi
// R).
C h0(C z) { return -I * std::exp(I * z) / z; }

// Divides by the reference's magnitude, so the reference must be nonzero.
double relative(C value, C reference) { return std::abs(value - reference) / std::abs(reference); }

TEST(TranslationOperators, OrderZeroTranslationsMultiplyByTheRadialFunction) {
  const auto tables = build_expansion_tables(3);
  const Point3 source_centre{0.2, -0.4, 0.9};
  const Point3 target_centre{1.1, 0.3, -0.2};
  const C k(2.2, 0.15);
  const double d = norm(minus(target_centre, source_centre));
  const C coefficient(0.8, -1.3);
  const std::vector<C> source{coefficient};
  // A nonzero starting value shows that each translation adds its result to the target rather than
  // overwriting it.
  const C start(0.25, 0.5);

  std::vector<C> target{start};
  fmm_translate_multipole_to_multipole({0, target, target_centre}, {0, source, source_centre}, k, tables);
  // At order 0, M2M and L2L add the coefficient times j_0(kd) = sin(kd)/(kd), where d is the
  // distance between the centres.
  EXPECT_LE(std::abs(target[0] - (start + std::sin(k * d) / (k * d) * coefficient)), 1e-15);

  target = {start};
  fmm_translate_multipole_to_local({0, target, target_centre}, {0, source, source_centre}, k, tables);
  // M2L instead adds h_0(kd) times the coefficient.
  EXPECT_LE(std::abs(target[0] - (start + h0(k * d) * coefficient)), 1e-15);

  target = {start};
  fmm_translate_local_to_local({0, target, target_centre}, {0, source, source_centre}, k, tables);
  EXPECT_LE(std::abs(target[0] - (start + std::sin(k * d) / (k * d) * coefficient)), 1e-15);
}

TEST(TranslationOperators, MultipoleToLocalConvergesToThePointSource) {
  const Point3 source_centre{0.0, 0.0, 0.0};
  const Point3 y{0.15, -0.2, 0.1};
  const Point3 x_offset{-0.1, 0.2, 0.15};
  for (const Point3 target_centre : {Point3{2.0, 0.0, 0.0}, Point3{1.2, -1.0, 1.4}, Point3{0.0, 0.0, 2.0},
                                     Point3{0.0, 0.0, -2.0}}) {
    const Point3 x = plus(target_centre, x_offset);
    for (const C k : wave_numbers) {
      const C exact = h0(k * norm(minus(x, y)));
      // Starting at 1e300 lets the first order pass; after that each higher order must strictly
      // reduce the error.
      double previous = 1e300;
      for (const std::int64_t p : {3, 6, 10, 14, 18}) {
        const auto tables = build_expansion_tables(p);
        const auto M = point_multipole(p, y, source_centre, k);
        std::vector<C> L(expansion_size(p));
        fmm_translate_multipole_to_local({p, L, target_centre}, {p, M, source_centre}, k, tables);
        const double error = relative(fmm_evaluate_local_expansion({p, L}, x_offset, k, {}), exact);
        EXPECT_LT(error, previous) << "p " << p << " k " << k << " centre " << target_centre[2];
        previous = error;
      }
      // By order 18 the field at a point 0.29 from the target centre must be within 1e-8 of the
      // point source.
      EXPECT_LT(previous, 1e-8) << k;
    }
  }
}

TEST(TranslationOperators, MultipoleToLocalCoefficientsApproachTheLocalExpansion) {
  // With the source near its centre, low-order coefficients approach L_nm = h_n Y_n^m,
  // also when target and source orders differ in either direction.
  const Point3 source_centre{0.3, 0.1, -0.2};
  const Point3 target_centre{-1.4, 1.3, 0.9};
  // The source is about 0.037 from its centre, so the truncation of the multipole barely matters
  // and M2L should reproduce the local coefficients.
  const Point3 y = plus(source_centre, {0.02, -0.03, 0.01});
  for (const C k : wave_numbers) {
    const auto exact = point_source_local(3, y, target_centre, k);
    // The pairs cover a target order below, above and equal to the source order.
    for (const auto& [pt, ps] : {std::pair<std::int64_t, std::int64_t>{6, 12}, {12, 6}, {10, 10}}) {
      // The tables are built for the larger of the two orders.
      const auto tables = build_expansion_tables(std::max(pt, ps));
      const auto M = point_multipole(ps, y, source_centre, k);
      std::vector<C> L(expansion_size(pt));
      fmm_translate_multipole_to_local({pt, L, target_centre}, {ps, M, source_centre}, k, tables);
      for (std::int64_t i = 0; i < expansion_size(3); ++i) {
        // The bound is relative to the order-0 coefficient, since the higher coefficients can be
        // much smaller.
        EXPECT_LE(std::abs(L[i] - exact[i]), 1e-6 * std::abs(exact[0])) << i << " pt " << pt << " ps " << ps;
      }
    }
  }
}

TEST(TranslationOperators, MultipoleToMultipoleMovesTheSourceExpansion) {
  const Point3 child{0.25, -0.25, 0.25};
  const Point3 parent{0.5, -0.5, 0.5};
  const Point3 y = plus(child, {0.05, 0.08, -0.06});
  const Point3 far_point{3.0, 1.5, -2.0};
  for (const C k : wave_numbers) {
    // Coefficients of low order approach R_nm(y - parent) as the source order rises.
    const auto exact = point_multipole(4, y, parent, k);
    // ps rises while pt stays 14, so the error measures only the truncation of the child
    // expansion.
    double previous = 1e300;
    for (const std::int64_t ps : {2, 5, 9, 14}) {
      const std::int64_t pt = 14;
      const auto tables = build_expansion_tables(pt);
      const auto M = point_multipole(ps, y, child, k);
      std::vector<C> parent_M(expansion_size(pt));
      fmm_translate_multipole_to_multipole({pt, parent_M, parent}, {ps, M, child}, k, tables);
      double error = 0.0;
      for (std::int64_t i = 0; i < expansion_size(4); ++i) error = std::max(error, std::abs(parent_M[i] - exact[i]));
      // The max with 1e-14 allows the error to stop falling once it reaches round-off.
      EXPECT_LT(error, std::max(previous, 1e-14)) << "ps " << ps << " k " << k;
      previous = error;
      // At the highest source order, the moved expansion is also evaluated at a point about 4 from
      // the parent and compared with the exact field.
      if (ps == 14) {
        const C field = evaluate_multipole(pt, parent_M, minus(far_point, parent), k);
        EXPECT_LT(relative(field, h0(k * norm(minus(far_point, y)))), 1e-10) << k;
      }
    }
    EXPECT_LT(previous, 1e-10) << k;
  }
}

TEST(TranslationOperators, MultipoleToMultipoleKeepsEveryOrderAccurateAtSmallKd) {
  // High orders of a small source are tiny; a later M2L multiplies them by h_n(kd), which is
  // huge at small kd, so they must be right relative to their own size, not to order 0.
  const Point3 child{0.25, -0.25, 0.25}, parent{0.5, -0.5, 0.5};
  const Point3 y{0.3, -0.17, 0.19};
  const std::int64_t p = 18;
  const auto tables = build_expansion_tables(p);
  for (const C k : {C(0.3, 0.0), C(0.05, 0.01), C(3.0, 0.0)}) {
    const auto M = point_multipole(p, y, child, k);
    const auto exact = point_multipole(p, y, parent, k);
    std::vector<C> moved(expansion_size(p));
    fmm_translate_multipole_to_multipole({p, moved, parent}, {p, M, child}, k, tables);
    for (std::int64_t n = 0; n <= p; ++n) {
      double size = 0.0, error = 0.0;
      for (std::int64_t m = -n; m <= n; ++m) {
        size = std::max(size, std::abs(exact[expansion_index(n, m)]));
        error = std::max(error, std::abs(moved[expansion_index(n, m)] - exact[expansion_index(n, m)]));
      }
      // The error in each degree n is bounded relative to that degree's own largest coefficient.
      EXPECT_LE(error, 1e-12 * size) << "n " << n << " k " << k;
    }
  }
}

TEST(TranslationOperators, LocalToLocalMovesTheFieldOfAFarSource) {
  const Point3 parent{1.0, 1.0, 1.0};
  const Point3 y{-1.5, 2.0, 3.2};
  // The second child lies straight above its parent along z, which covers a translation along the
  // axis.
  for (const Point3 child : {Point3{0.75, 1.25, 0.75}, Point3{1.0, 1.0, 1.3}}) {
    const Point3 x = plus(child, {0.1, -0.05, 0.12});
    for (const C k : wave_numbers) {
      const C exact = h0(k * norm(minus(x, y)));
      const auto exact_local = point_source_local(3, y, child, k);
      double previous = 1e300;
      for (const std::int64_t p : {4, 8, 12, 16}) {
        const auto tables = build_expansion_tables(p);
        const auto L = point_source_local(p, y, parent, k);
        std::vector<C> child_L(expansion_size(p));
        fmm_translate_local_to_local({p, child_L, child}, {p, L, parent}, k, tables);
        const double error = relative(fmm_evaluate_local_expansion({p, child_L}, minus(x, child), k, {}), exact);
        EXPECT_LT(error, previous) << "p " << p << " k " << k;
        previous = error;
        // At the highest order the low local coefficients about the child must also match the
        // point source's.
        if (p == 16) {
          for (std::int64_t i = 0; i < expansion_size(3); ++i)
            EXPECT_LE(std::abs(child_L[i] - exact_local[i]), 1e-7 * std::abs(exact_local[0])) << i;
        }
      }
      EXPECT_LT(previous, 1e-9) << k;
    }
  }
}

TEST(TranslationOperators, ResultsAreAddedAndIndependentOfTheTableOrder) {
  const std::int64_t pt = 7, ps = 5;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<C> source(expansion_size(ps));
  for (auto& value : source) value = C(uniform(random), uniform(random));
  const Point3 source_centre{0.1, 0.2, 0.3};
  const Point3 target_centre{-1.9, 0.7, 2.1};
  const C k(1.3, 0.2);
  using Operator = void (*)(const TargetExpansion&, const SourceExpansion&, Complex, const ExpansionTables&);
  for (const Operator translate : {Operator{fmm_translate_multipole_to_local}, Operator{fmm_translate_local_to_local},
                                   Operator{fmm_translate_multipole_to_multipole}}) {
    std::vector<C> once(expansion_size(pt)), twice(expansion_size(pt)), wide(expansion_size(pt)),
        narrow(expansion_size(pt));
    translate({pt, once, target_centre}, {ps, source, source_centre}, k, build_expansion_tables(pt));
    translate({pt, twice, target_centre}, {ps, source, source_centre}, k, build_expansion_tables(pt));
    // Two calls into the same target must give twice the single result, which shows the result is
    // added.
    translate({pt, twice, target_centre}, {ps, source, source_centre}, k, build_expansion_tables(pt));
    translate({pt, wide, target_centre}, {ps, source, source_centre}, k, build_expansion_tables(pt + 9));
    // Tables for a smaller order than the translation needs are widened, never overrun.
    translate({pt, narrow, target_centre}, {ps, source, source_centre}, k, build_expansion_tables(2));
    for (std::size_t i = 0; i < once.size(); ++i) {
      // The 1e-300 keeps the bound positive where an entry of once is zero.
      EXPECT_LE(std::abs(twice[i] - 2.0 * once[i]), 1e-13 * std::abs(once[i]) + 1e-300);
      EXPECT_LE(std::abs(wide[i] - once[i]), 1e-13 * std::abs(once[i]) + 1e-300);
      // Tables narrower than the order must give the same bits as tables of exactly that order.
      EXPECT_EQ(narrow[i], once[i]);
    }
  }
}

TEST(TranslationOperators, ConcurrentCallsGiveTheSerialResults) {
  // Every call keeps its scratch per thread: translations and wave functions computed in a
  // parallel loop, with orders changing from call to call, equal the serial ones bit for bit.
  const int count = 48;
  const auto tables = build_expansion_tables(12);
  const C k(2.4, 0.2);
  // (5i mod 10) is 0 or 5, so the orders alternate: i = 1 gives 8, i = 2 gives 3.
  const auto order_of = [](int i) { return static_cast<std::int64_t>(3 + (i * 5) % 10); };
  const auto centre_of = [](int i) { return Point3{0.1 * i, -0.05 * i, 2.0 + 0.02 * i}; };
  const auto run = [&](int i, std::vector<C>& out) {
    const std::int64_t p = order_of(i);
    const auto M = point_multipole(p, {0.1, 0.05 * (i % 3), -0.1}, {0.0, 0.0, 0.0}, k);
    // Resets the output so it holds only this call's order-12 M2L result, followed by the
    // derivative coefficients.
    out.assign(expansion_size(12), C{});
    fmm_translate_multipole_to_local({12, out, centre_of(i)}, {p, M, {0.0, 0.0, 0.0}}, k, tables);
    std::vector<C> dR(expansion_size(p));
    compute_regular_wave_function_derivatives(p, centre_of(i), dR, k, 1.0, {0.0, 0.6, 0.8});
    out.insert(out.end(), dR.begin(), dR.end());
  };
  std::vector<std::vector<C>> serial(count), parallel(count);
  for (int i = 0; i < count; ++i) run(i, serial[i]);
#pragma omp parallel for schedule(dynamic, 1) num_threads(4)
  for (int i = 0; i < count; ++i) run(i, parallel[i]);
  // The comparison is exact, not within a tolerance.
  for (int i = 0; i < count; ++i) EXPECT_EQ(parallel[i], serial[i]) << i;
}

TEST(TranslationOperators, WaveNumberZeroStaysFinite) {
  const auto tables = build_expansion_tables(4);
  std::vector<C> source(expansion_size(4), C(0.5, 0.1));
  std::vector<C> target(expansion_size(4));
  // At k = 0 every coefficient must still be finite.
  fmm_translate_multipole_to_local({4, target, {2.0, 0.0, 0.0}}, {4, source, {0.0, 0.0, 0.0}}, 0.0, tables);
  for (const C value : target) EXPECT_TRUE(std::isfinite(value.real()) && std::isfinite(value.imag()));
}

// The kernel and its normal derivatives, directly.
struct KernelValues {
  C value, d_source, d_target, d_both;
};

KernelValues kernel(const Point3& x, const Point3& y, const Point3& nx, const Point3& ny, C k) {
  const Point3 d = minus(x, y);
  const double R = norm(d);
  const C e = std::exp(I * k * R) / (4.0 * std::numbers::pi);
  const C g = e / R;
  // g1 is dG/dR and g2 is d^2G/dR^2 for G = e^(ikR)/(4 pi R).
  const C g1 = e * (I * k * R - 1.0) / (R * R);
  const C g2 = e * (-k * k * R * R - 2.0 * I * k * R + 2.0) / (R * R * R);
  const double dx = dot(d, nx), dy = dot(d, ny);
  // Because d = x - y, dR/dy = -d/R gives the minus sign of d_source; d_both is the derivative
  // along nx of d_source.
  return {g, -g1 * dy / R, g1 * dx / R, -g2 * dx * dy / (R * R) + g1 * (-dot(nx, ny) / R + dx * dy / (R * R * R))};
}

TEST(TranslationOperators, UpwardAcrossAndDownwardReproduceTheKernelSums) {
  // Sources with single- and double-layer strengths in a child cell, expanded about it,
  // moved to its parent, across to a well-separated parent and down to a child there,
  // then evaluated with the factor ik/(4 pi) of the leaf moments.
  const Point3 source_child{0.25, 0.25, 0.25}, source_parent{0.5, 0.5, 0.5};
  const Point3 target_parent{2.5, 0.5, -0.5}, target_child{2.25, 0.75, -0.25};
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  struct Source {
    Point3 y, normal;
    C single, dipole;
  };
  std::vector<Source> sources;
  for (int i = 0; i < 6; ++i) {
    // Each source lies within 0.1 of the child centre in every coordinate and has a random unit
    // normal and random complex single- and double-layer strengths.
    sources.push_back({plus(source_child, {0.2 * uniform(random), 0.2 * uniform(random), 0.2 * uniform(random)}),
                       unit({uniform(random), uniform(random), uniform(random)}),
                       C(uniform(random), uniform(random)), C(uniform(random), uniform(random))});
  }
  const Point3 x = plus(target_child, {0.15, -0.1, 0.12});
  const Point3 nx = unit({0.3, 0.8, -0.5});

  for (const C k : wave_numbers) {
    C direct_value = 0.0, direct_derivative = 0.0;
    for (const auto& s : sources) {
      const auto G = kernel(x, s.y, nx, s.normal, k);
      direct_value += s.single * G.value + s.dipole * G.d_source;
      direct_derivative += s.single * G.d_target + s.dipole * G.d_both;
    }
    // ik/(4 pi) turns the h_0 of the expansions into the kernel e^(ikR)/(4 pi R).
    const C factor = I * k / (4.0 * std::numbers::pi);
    double previous = 1e300;
    for (const std::int64_t p : {4, 8, 12, 16, 20}) {
      // For example, p = 4 gives a child order of 2, and p = 20 gives 18.
      const std::int64_t fine = std::max<std::int64_t>(p - 2, 2);  // deeper levels may carry lower orders
      const auto tables = build_expansion_tables(p);
      std::vector<C> M(expansion_size(fine)), moments(expansion_size(fine));
      for (const auto& s : sources) {
        compute_regular_wave_functions(fine, minus(s.y, source_child), moments, k, factor * s.single);
        for (std::size_t i = 0; i < M.size(); ++i) M[i] += moments[i];
        compute_regular_wave_function_derivatives(fine, minus(s.y, source_child), moments, k, factor * s.dipole,
                                                  s.normal);
        // Each source adds both its single-layer and its double-layer moments into M.
        for (std::size_t i = 0; i < M.size(); ++i) M[i] += moments[i];
      }
      std::vector<C> parent_M(expansion_size(p)), parent_L(expansion_size(p)), child_L(expansion_size(fine));
      fmm_translate_multipole_to_multipole({p, parent_M, source_parent}, {fine, M, source_child}, k, tables);
      fmm_translate_multipole_to_local({p, parent_L, target_parent}, {p, parent_M, source_parent}, k, tables);
      // The three translations change order from fine to p, keep p, and return to fine, so orders
      // differing in both directions are chained.
      fmm_translate_local_to_local({fine, child_L, target_child}, {p, parent_L, target_parent}, k, tables);
      const Point3 r = minus(x, target_child);
      const C value = fmm_evaluate_local_expansion({fine, child_L}, r, k, {1.0, 0.0, nx});
      // The same local expansion gives the value with {1, 0, nx} and the derivative along nx with
      // {0, 1, nx}; both are compared with the direct sums.
      const C derivative = fmm_evaluate_local_expansion({fine, child_L}, r, k, {0.0, 1.0, nx});
      const double error = std::max(relative(value, direct_value), relative(derivative, direct_derivative));
      EXPECT_LT(error, previous) << "p " << p << " k " << k;
      previous = error;
    }
    EXPECT_LT(previous, 1e-8) << k;
  }
}

}  // namespace
}  // namespace orvanta
