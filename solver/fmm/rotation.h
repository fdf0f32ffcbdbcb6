#pragma once
// Rotation coefficients H(s, n, m) that turn an expansion into the frame whose z axis
// points along a translation direction u, and back: H describes the half turn about the
// axis that bisects the z axis and u, so the same coefficients serve both ways.
//
// With theta and phi the polar angle and azimuth of u, H(s, n, m) = e^(i(s-m)phi) h(s, n, m)
// with h real; H(0, n, m) = sqrt((n-|m|)!/(n+|m|)!) P_n^|m|(cos theta) e^(-i m phi) and
// H(-s, n, -m) = conj(H(s, n, m)). The textbook recurrence in s climbs through the orders
// n+1 -> n and loses a factor of about 3.5 per step in double precision; here h is built at
// fixed n instead: row 0 from normalised Legendre functions, row 1 by one step of that
// recurrence, the other rows by a relation within order n (h, with the signs (-1)^m of the
// negative degrees taken out, anticommutes with the angular momentum about the y axis),
// run upwards and downwards in s only over the wedge m >= |s|, where no step amplifies
// rounding; the symmetries h(s, m) = h(m, s) = h(-s, -m) of the half turn give the rest.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_tables.h"

namespace orvanta {

struct RotationCoefficients {
  std::int64_t order = -1;     // q: orders 0..q are available
  std::vector<Complex> phase;  // e^(i m phi), m = 0..q
  // Per order n, rows s = 0..n of 2n+1 values, each row folded in m: at m = 0..n the even
  // part (h(s, n, m) + h(s, n, -m)) / 2 (h(s, n, 0) itself at m = 0), at n + m (m = 1..n) the
  // odd part (h(s, n, m) - h(s, n, -m)) / 2. A turn then takes half the products.
  std::vector<double> h;

  // H(s, n, m) for |s|, |m| <= n <= q.
  Complex value(std::int64_t s, std::int64_t n, std::int64_t m) const;
  double real_part(std::int64_t s, std::int64_t n, std::int64_t m) const {
    const double* row = &h[row_start(s, n)];
    if (m == 0) return row[0];
    return m > 0 ? row[m] + row[n + m] : row[-m] - row[n - m];
  }

  // Start of row s >= 0 of order n in h.
  static std::size_t row_start(std::int64_t s, std::int64_t n) {
    return static_cast<std::size_t>(n * (n + 1) * (4 * n - 1) / 6 + s * (2 * n + 1));
  }
};

// H for the direction u (any nonzero length) up to order q. The tables must cover q.
void compute_rotation_coefficients(const Point3& u, std::int64_t q, const ExpansionTables& tables,
                                   RotationCoefficients& rotation);

// out(n, s) = sum over m of H(s, n, m) in(n, m) for n = 0..p (p <= q), s = -n..n; the turn
// into the frame and the turn back alike. `in` and `out` hold (p+1)^2 values and must not overlap.
void apply_rotation(const RotationCoefficients& rotation, std::int64_t p, std::span<const Complex> in,
                    std::span<Complex> out);

// The turn as the translations apply it to expansion coefficients, with the signs
// eps(m) = (-1)^m for m < 0 (1 otherwise) and optional conjugations folded into the one
// sweep: r(n, s) = sum over m of H(s, n, m) eps(m) conj?(in(n, m)), then
// out(n, s) = eps(s) conj?(r(n, s)), stored or, when `add`, added. `turned` is scratch of
// at least 2p+2 values. Allocates nothing.
struct SignedRotation {
  bool conjugate = false;
  bool add = false;
};
void apply_signed_rotation(const RotationCoefficients& rotation, std::int64_t p, std::span<const Complex> in,
                           std::span<Complex> out, SignedRotation form, std::span<Complex> turned);

}  // namespace orvanta
