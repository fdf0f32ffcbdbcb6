// Rotation coefficients: the stable construction against the textbook recurrence in s at
// low orders, the half-turn properties at every order, and a high order at which the
// textbook recurrence has lost all precision.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/rotation.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {
namespace {

using C = std::complex<double>;

// H(s, n, m) by the recurrence in s from the harmonics of order 2q, term by term:
// kept here only as the reference that the stable construction must reproduce.
struct LiteralRotation {
  std::int64_t q;
  std::vector<C> values;  // (4q+1) x (2q+1)^2, s = -2q..2q, packed n(n+1)+m
  C& at(std::int64_t s, std::int64_t n, std::int64_t m) {
    return values[(s + 2 * q) * (2 * q + 1) * (2 * q + 1) + expansion_index(n, m)];
  }
};

LiteralRotation literal_rotation(const Point3& u, std::int64_t q, const ExpansionTables& tables) {
  LiteralRotation H{q, std::vector<C>((4 * q + 1) * (2 * q + 1) * (2 * q + 1))};
  const double theta = std::acos(u[2]);
  const double rho = std::sqrt(u[0] * u[0] + u[1] * u[1]);
  double phi = 0.0;
  if (rho != 0.0) {
    phi = std::acos(u[0] / rho);
    if (u[1] < 0.0) phi = 2.0 * std::numbers::pi - phi;
  }
  const double ct = std::cos(theta), st = std::sin(theta);
  const Point3 w{st * std::cos(phi), st * std::sin(phi), ct};
  std::vector<C> Y(expansion_size(2 * q));
  compute_spherical_harmonics(2 * q, Y, w);
  for (std::int64_t n = 0; n <= 2 * q; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) {
      H.at(0, n, m) = (m <= 0 ? 1.0 : parity(m)) * Y[expansion_index(n, -m)];
    }
  }
  const C e(std::cos(phi), std::sin(phi));
  for (std::int64_t s = 1; s <= q; ++s) {
    for (std::int64_t n = s; n <= 2 * q - s; ++n) {
      for (std::int64_t m = n; m >= -n; --m) {
        const C first = tables.b(-m - 1, n + 1) * (1.0 - ct) * e * H.at(s - 1, n + 1, m + 1);
        const C second = tables.b(m - 1, n + 1) * (1.0 + ct) * std::conj(e) * H.at(s - 1, n + 1, m - 1);
        const C bracket = 0.5 * (first - second) - tables.a(m, n) * st * H.at(s - 1, n + 1, m);
        H.at(s, n, m) = e / tables.b(s - 1, n + 1) * bracket;
        H.at(-s, n, -m) = std::conj(H.at(s, n, m));
      }
    }
  }
  return H;
}

Point3 unit(Point3 v) {
  const double s = 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] * s, v[1] * s, v[2] * s};
}

// Largest deviation of sum over m of H(s, n, m) H(m, n, s') from the identity, and of the
// rows from orthonormality, over all orders up to q.
double half_turn_defect(const RotationCoefficients& H, std::int64_t q) {
  double worst = 0.0;
  for (std::int64_t n = 0; n <= q; ++n) {
    for (std::int64_t s = -n; s <= n; ++s) {
      for (std::int64_t t = -n; t <= n; ++t) {
        C square = 0.0, gram = 0.0;
        for (std::int64_t m = -n; m <= n; ++m) {
          square += H.value(s, n, m) * H.value(m, n, t);
          gram += H.value(s, n, m) * std::conj(H.value(t, n, m));
        }
        const double identity = (s == t) ? 1.0 : 0.0;
        worst = std::max({worst, std::abs(square - identity), std::abs(gram - identity)});
      }
    }
  }
  return worst;
}

const Point3 directions[] = {
    unit({1.0, 2.0, 3.0}),   unit({-1.0, 1.0, -1.0}), unit({2.0, -1.0, 0.0}), unit({-1.0, 0.0, 0.0}),
    unit({1.0, -1e-3, 0.3}), unit({0.0, 0.0, -1.0}),  unit({0.0, 0.0, 1.0}),  unit({0.3, 0.1, -2.0}),
};

TEST(Rotation, ReproducesTheRecurrenceInSAtLowOrders) {
  const std::int64_t q = 7;
  const auto tables = build_expansion_tables(q);
  for (const Point3& u : directions) {
    RotationCoefficients H;
    compute_rotation_coefficients(u, q, tables, H);
    auto literal = literal_rotation(u, q, tables);
    for (std::int64_t n = 0; n <= q; ++n) {
      for (std::int64_t s = -n; s <= n; ++s) {
        for (std::int64_t m = -n; m <= n; ++m) {
          EXPECT_NEAR(std::abs(H.value(s, n, m) - literal.at(s, n, m)), 0.0, 1e-11)
              << "s " << s << " n " << n << " m " << m << " u " << u[0] << " " << u[1] << " " << u[2];
        }
      }
    }
  }
}

TEST(Rotation, AxisDirections) {
  const std::int64_t q = 6;
  const auto tables = build_expansion_tables(q);
  RotationCoefficients up, down;
  compute_rotation_coefficients({0.0, 0.0, 2.5}, q, tables, up);
  compute_rotation_coefficients({0.0, 0.0, -1.0}, q, tables, down);
  for (std::int64_t n = 0; n <= q; ++n) {
    for (std::int64_t s = -n; s <= n; ++s) {
      for (std::int64_t m = -n; m <= n; ++m) {
        // +z: a half turn about z, H(s, n, m) = (-1)^m for s = m; -z: only s = -m survives.
        EXPECT_NEAR(std::abs(up.value(s, n, m) - (s == m ? parity(m) : 0.0)), 0.0, 1e-14);
        if (s != -m) {
          EXPECT_NEAR(std::abs(down.value(s, n, m)), 0.0, 1e-14);
        }
      }
    }
  }
  RotationCoefficients zero_order;
  compute_rotation_coefficients({0.3, 0.5, 0.1}, 0, tables, zero_order);
  EXPECT_NEAR(std::abs(zero_order.value(0, 0, 0) - 1.0), 0.0, 1e-15);
}

TEST(Rotation, IsAnOrthonormalHalfTurnAtEveryOrder) {
  const std::int64_t q = 24;
  const auto tables = build_expansion_tables(q);
  for (const Point3& u : directions) {
    RotationCoefficients H;
    compute_rotation_coefficients(u, q, tables, H);
    EXPECT_LT(half_turn_defect(H, q), 1e-13) << u[0] << " " << u[1] << " " << u[2];
  }
}

TEST(Rotation, ApplyingTwiceGivesBackTheCoefficients) {
  const std::int64_t q = 20;
  const auto tables = build_expansion_tables(q);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<C> W(expansion_size(q)), Z(expansion_size(q)), back(expansion_size(q));
  for (auto& w : W) w = C(uniform(random), uniform(random));
  RotationCoefficients H;
  compute_rotation_coefficients(unit({0.2, -0.7, 0.4}), q, tables, H);
  apply_rotation(H, q, W, Z);
  // The fused sum agrees with the coefficient-by-coefficient one.
  for (std::int64_t n = 0; n <= q; ++n) {
    for (std::int64_t s = -n; s <= n; ++s) {
      C sum = 0.0;
      for (std::int64_t m = -n; m <= n; ++m) sum += H.value(s, n, m) * W[expansion_index(n, m)];
      EXPECT_NEAR(std::abs(Z[expansion_index(n, s)] - sum), 0.0, 1e-13);
    }
  }
  apply_rotation(H, q, Z, back);
  for (std::size_t i = 0; i < W.size(); ++i) EXPECT_NEAR(std::abs(back[i] - W[i]), 0.0, 1e-13);
}

TEST(Rotation, StaysExactAtHighOrderWhereTheRecurrenceInSFails) {
  // By order 30 the recurrence in s has amplified rounding by about 3.5^30: its coefficients
  // no longer form a half turn, while the stable construction does to rounding.
  const std::int64_t q = 40;
  const auto tables = build_expansion_tables(q);
  const Point3 u = unit({0.8, -0.35, 0.5});
  RotationCoefficients H;
  compute_rotation_coefficients(u, q, tables, H);
  EXPECT_LT(half_turn_defect(H, q), 1e-12);

  auto literal = literal_rotation(u, q, tables);
  double literal_defect = 0.0;
  double deviation = 0.0;
  for (std::int64_t n = 0; n <= q; ++n) {
    for (std::int64_t s = -n; s <= n; ++s) {
      C square = 0.0;
      for (std::int64_t m = -n; m <= n; ++m) {
        square += literal.at(s, n, m) * literal.at(m, n, s);
        deviation = std::max(deviation, std::abs(literal.at(s, n, m) - H.value(s, n, m)));
      }
      literal_defect = std::max(literal_defect, std::abs(square - 1.0));
    }
  }
  EXPECT_GT(literal_defect, 1e-3);
  EXPECT_GT(deviation, 1e-3);
}

}  // namespace
}  // namespace orvanta
