// Coaxial shifts: the zero shift, single-order sources and targets, and the orientation
// of the seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "fmm/random_expansion.h"
#include "solver/fmm/coaxial_translation.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

using C = std::complex<double>;

std::vector<C> shifted(const CoaxialShift& shift, const std::vector<C>& X) {
  std::vector<C> Y(expansion_size(shift.target_order), C(9.0, 9.0));  // cleared by the shift
  apply_coaxial_translation(shift, build_expansion_tables(std::max(shift.target_order, shift.source_order)), X, Y);
  return Y;
}

TEST(CoaxialTranslation, ZeroShiftOfRegularFunctionsIsTheIdentity) {
  for (const auto& [pt, ps] : {std::pair<std::int64_t, std::int64_t>{6, 6}, {4, 7}, {7, 4}}) {
    std::vector<C> F(pt + ps + 1);
    compute_spherical_bessel(pt + ps, 0.0, F);
    const auto X = random_expansion(ps, 1);
    for (const auto pairing : {DegreePairing::same, DegreePairing::mirrored}) {
      const auto Y = shifted({pt, ps, F, SeedOrientation::normal, pairing}, X);
      for (std::int64_t l = 0; l <= pt; ++l) {
        for (std::int64_t mu = -l; mu <= l; ++mu) {
          C expected = 0.0;
          if (l <= ps) expected = pairing == DegreePairing::same ? X[expansion_index(l, mu)] : parity(mu) * X[expansion_index(l, -mu)];
          EXPECT_LE(std::abs(Y[expansion_index(l, mu)] - expected), 1e-15) << l << " " << mu;
        }
      }
    }
  }
}

TEST(CoaxialTranslation, SingleOrderSourceOrTarget) {
  const std::int64_t p = 6;
  std::vector<C> F(p + 1);
  compute_spherical_hankel(p, C(2.5, 0.2), F);
  const auto X = random_expansion(p, 2);
  // Target order 0: Y(0, 0) = sum over n of (2n+1) F_n X(n, 0).
  const auto Y0 = shifted({0, p, F, SeedOrientation::normal, DegreePairing::same}, X);
  C sum = 0.0;
  for (std::int64_t n = 0; n <= p; ++n) sum += static_cast<double>(2 * n + 1) * F[n] * X[expansion_index(n, 0)];
  EXPECT_LE(std::abs(Y0[0] - sum), 1e-13 * std::abs(sum));
  // Source order 0: Y(l, 0) = (-1)^l F_l X(0, 0) in the normal orientation, F_l X(0, 0) in the
  // swapped one, and nothing at other degrees.
  for (const auto orientation : {SeedOrientation::normal, SeedOrientation::swapped}) {
    const auto Y = shifted({p, 0, F, orientation, DegreePairing::same}, X);
    for (std::int64_t l = 0; l <= p; ++l) {
      for (std::int64_t mu = -l; mu <= l; ++mu) {
        C expected = 0.0;
        if (mu == 0) expected = (orientation == SeedOrientation::normal ? parity(l) : 1.0) * F[l] * X[0];
        EXPECT_LE(std::abs(Y[expansion_index(l, mu)] - expected), 1e-14 * std::abs(F[l] * X[0])) << l << " " << mu;
      }
    }
  }
}

// E^m(l, n) for l = m..pt, n = m..ps from both seed sequences: the row side gives the row
// l = m, the column side the column n = m, and the recurrence in l fills the interior,
// entries never set reading as zero. A reference for moderate kd and low orders only.
std::vector<C> two_sided_coefficients(const CoaxialShift& shift, const ExpansionTables& tables, std::int64_t m) {
  const std::int64_t pt = shift.target_order, ps = shift.source_order, P = pt + ps;
  const bool swapped = shift.orientation == SeedOrientation::swapped;
  std::vector<std::vector<C>> row(pt + 1, std::vector<C>(P + 1)), column(ps + 1, std::vector<C>(P + 1));
  for (std::int64_t n = 0; n <= P; ++n) {
    const C seed = std::sqrt(2.0 * n + 1.0) * shift.radial[n];
    row[0][n] = swapped ? parity(n) * seed : seed;
    column[0][n] = swapped ? seed : parity(n) * seed;
  }
  const auto sectorial = [&](std::vector<std::vector<C>>& x, std::int64_t last) {
    for (std::int64_t s = 1; s <= last; ++s) {
      for (std::int64_t n = s; n <= P - s; ++n) {
        x[s][n] = (tables.b(-s, n) * x[s - 1][n - 1] - tables.b(s - 1, n + 1) * x[s - 1][n + 1]) / tables.b(-s, s);
      }
    }
  };
  sectorial(row, pt);
  sectorial(column, ps);
  const std::int64_t width = P + 3;  // indices -1..P+1
  std::vector<C> E(width * width);
  const auto at = [&](std::int64_t l, std::int64_t n) -> C& { return E[(l + 1) * width + (n + 1)]; };
  for (std::int64_t n = m; n <= P - m; ++n) at(n, m) = column[m][n];
  for (std::int64_t n = m; n <= P - m; ++n) at(m, n) = row[m][n];
  for (std::int64_t l = m + 1; l <= pt; ++l) {
    for (std::int64_t n = m + 1; n <= P - m - 1; ++n) {
      at(l, n) = (tables.a(m, l - 2) * at(l - 2, n) - tables.a(m, n) * at(l - 1, n + 1) +
                  tables.a(m, n - 1) * at(l - 1, n - 1)) /
                 tables.a(m, l - 1);
    }
  }
  std::vector<C> block;
  for (std::int64_t l = m; l <= pt; ++l) {
    for (std::int64_t n = m; n <= ps; ++n) block.push_back(at(l, n));
  }
  return block;
}

TEST(CoaxialTranslation, CoefficientsEqualTheTwoSidedRecurrence) {
  // The lower triangle comes from the symmetry E^m(l, n) = (-1)^(l+n) E^m(n, l); it must
  // equal what the column seeds and the recurrence in l give.
  for (const auto& [pt, ps] : {std::pair<std::int64_t, std::int64_t>{6, 6}, {4, 7}, {7, 3}}) {
    const auto tables = build_expansion_tables(std::max(pt, ps));
    for (const C z : {C(2.5, 0.0), C(4.0, 0.6)}) {
      std::vector<C> regular(pt + ps + 1), singular(pt + ps + 1);
      compute_spherical_bessel(pt + ps, z, regular);
      compute_spherical_hankel(pt + ps, z, singular);
      for (const auto& [F, orientation] : {std::pair{&regular, SeedOrientation::normal},
                                           {&regular, SeedOrientation::swapped}, {&singular, SeedOrientation::normal}}) {
        const CoaxialShift shift{pt, ps, *F, orientation, DegreePairing::same};
        for (std::int64_t m = 0; m <= std::min(pt, ps); ++m) {
          const auto reference = two_sided_coefficients(shift, tables, m);
          std::vector<C> E(reference.size());
          compute_coaxial_coefficients(shift, tables, m, E);
          double size = 0.0;
          for (const C e : reference) size = std::max(size, std::abs(e));
          for (std::size_t i = 0; i < E.size(); ++i) {
            EXPECT_LE(std::abs(E[i] - reference[i]), 1e-12 * size) << "pt " << pt << " ps " << ps << " z " << z << " m " << m << " entry " << i;
          }
        }
      }
    }
  }
}

TEST(CoaxialTranslation, SwappedSeedsGiveTheTransposedCoefficients) {
  const std::int64_t p = 9;
  std::vector<C> F(2 * p + 1);
  compute_spherical_bessel(2 * p, C(1.7, 0.3), F);
  const auto tables = build_expansion_tables(p);
  for (std::int64_t m = 0; m <= p; ++m) {
    const std::int64_t width = p - m + 1;
    std::vector<C> normal(width * width), swapped(width * width);
    compute_coaxial_coefficients({p, p, F, SeedOrientation::normal, DegreePairing::same}, tables, m, normal);
    compute_coaxial_coefficients({p, p, F, SeedOrientation::swapped, DegreePairing::same}, tables, m, swapped);
    for (std::int64_t l = 0; l < width; ++l) {
      for (std::int64_t n = 0; n < width; ++n) {
        const C a = swapped[l * width + n];
        const C b = normal[n * width + l];
        EXPECT_LE(std::abs(a - b), 1e-14 * std::abs(b) + 1e-300) << m << " " << l << " " << n;
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
