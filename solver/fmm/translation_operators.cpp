/*
 * Carries an expansion from one centre to another and adds it to the target. The three public
 * operators all run `translate` with a different `OperatorKind`, which picks the translation
 * vector's direction, regular or singular radial functions, the coaxial seed and degree pairing,
 * and where the multipole conjugations happen. `translate` normalises and rotates the source into
 * the frame of the vector, shifts it along the z axis, then rotates back. It keeps its buffers,
 * rotation and any wider tables in a per-thread workspace.
 */
#include "solver/fmm/translation_operators.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "solver/fmm/coaxial_translation.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/rotation.h"
#include "solver/fmm/scratch_buffer.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

// How the three operators differ. Multipole coefficients are built on conj(Y_n^m) and local
// ones on Y_n^m; the rotation and the shift work on the local form, hence the conjugations.
struct OperatorKind {
  bool vector_from_target = false;  // translation vector source centre - target centre
  bool singular_radial = false;     // h_n instead of j_n
  SeedOrientation orientation = SeedOrientation::normal;
  bool conjugate_source = false;    // before rotating in
  bool conjugate_rotated = false;   // after rotating in
  DegreePairing pairing = DegreePairing::same;
  bool conjugate_shifted = false;   // before rotating back
  bool conjugate_result = false;    // before adding
};

// Conjugated on the way in and again on the way out, so that a multipole source yields a multipole
// result.
constexpr OperatorKind multipole_to_multipole{true, false, SeedOrientation::swapped, true, true,
                                              DegreePairing::same, true, true};
// Conjugated only on the way in, so the multipole source arrives in local form; the shift uses h_n
// and mirrored degrees.
constexpr OperatorKind multipole_to_local{false, true, SeedOrientation::normal, true, true,
                                          DegreePairing::mirrored, false, false};
// Source and result are both already in local form, so nothing is conjugated.
constexpr OperatorKind local_to_local{false, false, SeedOrientation::normal, false, false,
                                      DegreePairing::same, false, false};

struct TranslationWorkspace {
  RotationCoefficients rotation;
  std::vector<Complex> radial;
  std::vector<Complex> first;
  std::vector<Complex> second;
  std::vector<double> s4;  // sqrt((2n+1) / (4 pi))
  ExpansionTables wider_tables;
};

// eps(m) = (-1)^m for m < 0, 1 otherwise.
double eps(std::int64_t m) { return m < 0 ? parity(m) : 1.0; }

Complex maybe_conj(Complex value, bool conjugate) { return conjugate ? std::conj(value) : value; }

void translate(const OperatorKind& kind, const TargetExpansion& target, const SourceExpansion& source, Complex k,
               const ExpansionTables& given_tables) {
  // Each thread has its own workspace, so concurrent calls on different threads never share
  // buffers or tables.
  thread_local TranslationWorkspace work;
  const std::int64_t pt = target.order;
  const std::int64_t ps = source.order;
  const std::int64_t q = std::max(pt, ps);
  const std::int64_t P = pt + ps;
  // Wider tables are built only when neither set covers q, and are kept for later calls. For
  // example, given tables for 10 and a call with pt = 12, ps = 8 build tables for 12, which later
  // calls up to q = 12 reuse.
  if (!given_tables.covers(q) && !work.wider_tables.covers(q)) work.wider_tables = build_expansion_tables(q);
  const ExpansionTables& tables = given_tables.covers(q) ? given_tables : work.wider_tables;

  const Point3& from = kind.vector_from_target ? target.centre : source.centre;
  const Point3& to = kind.vector_from_target ? source.centre : target.centre;
  Point3 t{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double d = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  // Coincident centres still give valid radial values at k·0 and a defined rotation frame.
  if (d == 0.0) t = {0.0, 0.0, 1.0};  // coincident centres: any axis serves

  compute_rotation_coefficients(t, q, tables, work.rotation);
  // The coaxial shift couples degrees up to pt + ps, so pt = 4, ps = 6 needs the 11 radial values
  // of degrees 0 to 10.
  const auto radial = scratch(work.radial, P + 1);
  if (kind.singular_radial) {
    compute_spherical_hankel(P, k * d, radial);
  } else {
    compute_spherical_bessel(P, k * d, radial);
  }
  work.s4.resize(static_cast<std::size_t>(q + 1));
  for (std::int64_t n = 0; n <= q; ++n) work.s4[n] = std::sqrt(static_cast<double>(2 * n + 1) / (4.0 * std::numbers::pi));

  // Both buffers are sized for order q, so they hold the source (ps) and the result (pt) whichever
  // is larger.
  const auto first = scratch(work.first, expansion_size(q));
  const auto second = scratch(work.second, expansion_size(q));

  // Normalise the source and turn it into the frame of t.
  for (std::int64_t n = 0; n <= ps; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) {
      const std::int64_t i = expansion_index(n, m);
      first[i] = work.s4[n] * eps(m) * maybe_conj(source.coefficients[i], kind.conjugate_source);
    }
  }
  // The rotation reads `first` and writes `second`; the loop below then moves the rotated terms
  // back into `first` for the shift.
  apply_rotation(work.rotation, ps, first, second);
  for (std::int64_t n = 0; n <= ps; ++n) {
    for (std::int64_t m = -n; m <= n; ++m) {
      const std::int64_t i = expansion_index(n, m);
      first[i] = eps(m) * maybe_conj(second[i], kind.conjugate_rotated) / work.s4[n];
    }
  }

  // Shift along the axis.
  const CoaxialShift shift{pt, ps, radial, kind.orientation, kind.pairing};
  // The shift reads `first` and writes `second` up to order pt.
  apply_coaxial_translation(shift, tables, first, second);

  // Normalise, turn back and add.
  for (std::int64_t l = 0; l <= pt; ++l) {
    for (std::int64_t mu = -l; mu <= l; ++mu) {
      const std::int64_t i = expansion_index(l, mu);
      second[i] = work.s4[l] * eps(mu) * maybe_conj(second[i], kind.conjugate_shifted);
    }
  }
  // The same rotation turns back, here over the target's order pt ≤ q.
  apply_rotation(work.rotation, pt, second, first);
  for (std::int64_t l = 0; l <= pt; ++l) {
    for (std::int64_t s = -l; s <= l; ++s) {
      const std::int64_t i = expansion_index(l, s);
      // The result is added, so the caller must have initialised the target's coefficients.
      target.coefficients[i] += maybe_conj(eps(s) * first[i] / work.s4[l], kind.conjugate_result);
    }
  }
}

}  // namespace

void fmm_translate_multipole_to_multipole(const TargetExpansion& target, const SourceExpansion& source, Complex k,
                                          const ExpansionTables& tables) {
  translate(multipole_to_multipole, target, source, k, tables);
}

void fmm_translate_multipole_to_local(const TargetExpansion& target, const SourceExpansion& source, Complex k,
                                      const ExpansionTables& tables) {
  translate(multipole_to_local, target, source, k, tables);
}

void fmm_translate_local_to_local(const TargetExpansion& target, const SourceExpansion& source, Complex k,
                                  const ExpansionTables& tables) {
  translate(local_to_local, target, source, k, tables);
}

}  // namespace orvanta
