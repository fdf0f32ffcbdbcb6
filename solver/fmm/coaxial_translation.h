#pragma once
// Translation of an expansion along the z axis of its rotated frame. A shift by d couples
// only equal degrees: Y(l, mu) = sum over n = |mu|..ps of sqrt((2n+1)/(2l+1)) E^|mu|(l, n) X'(n, mu)
// for l = 0..pt, where the coaxial coefficients E^m(l, n) grow from a seed sequence built on
// the radial values F_n (h_n(kd) for multipole to local, j_n(kd) otherwise): the sectorial
// recurrence gives the row l = m, the interior recurrence the rest of the upper triangle
// n >= l, and the symmetry E^m(l, n) = (-1)^(l+n) E^m(n, l) the lower triangle. Both seed
// orientations obey that symmetry; the swapped one is the transpose of the normal one.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_tables.h"

namespace orvanta {

enum class SeedOrientation {
  normal,   // E(0, n) = sqrt(2n+1) F_n, E(l, 0) = (-1)^l sqrt(2l+1) F_l
  swapped,  // E(0, n) = (-1)^n sqrt(2n+1) F_n, E(l, 0) = sqrt(2l+1) F_l
};

enum class DegreePairing {
  same,      // X'(n, mu) = X(n, mu)
  mirrored,  // X'(n, mu) = (-1)^mu X(n, -mu)
};

struct CoaxialShift {
  std::int64_t target_order = 0;     // pt
  std::int64_t source_order = 0;     // ps
  std::span<const Complex> radial;   // F_n for n = 0..pt+ps
  SeedOrientation orientation = SeedOrientation::normal;
  DegreePairing pairing = DegreePairing::same;
};

// Y (order pt, cleared first) from X (order ps). The tables must cover max(pt, ps).
void apply_coaxial_translation(const CoaxialShift& shift, const ExpansionTables& tables, std::span<const Complex> X,
                               std::span<Complex> Y);

// Number of values that compute_weighted_coaxial_coefficients writes for orders pt and ps.
std::int64_t weighted_coaxial_coefficient_count(std::int64_t target_order, std::int64_t source_order);

// Every coefficient a shift applies, built once so that a shift repeated many times costs
// only its products: for each degree m = 0..min(pt, ps) in turn, the block of rows
// l = m..pt and columns n = m..ps of sqrt((2n+1)/(2l+1)) E^m(l, n), row after row. Then
// Y(l, mu) = sum over n of block^|mu|(l, n) X'(n, mu). The tables must cover max(pt, ps).
void compute_weighted_coaxial_coefficients(const CoaxialShift& shift, const ExpansionTables& tables,
                                           std::span<Complex> blocks);

// The coaxial coefficients E^m(l, n) of one degree m for l = m..pt and n = m..ps, written
// to E[(l - m) * (ps - m + 1) + (n - m)]; for checking the recurrences.
void compute_coaxial_coefficients(const CoaxialShift& shift, const ExpansionTables& tables, std::int64_t m,
                                  std::span<Complex> E);

}  // namespace orvanta
