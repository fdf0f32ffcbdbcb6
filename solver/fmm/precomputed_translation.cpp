#include "solver/fmm/precomputed_translation.h"

#include <algorithm>
#include <cmath>

#include "solver/common/grow.h"
#include "solver/fmm/coaxial_translation.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

// The coaxial shift of Y (order pt, overwritten) from X (order ps) with precomputed blocks.
// Multipole to local pairs degree mu of the target with degree -mu of the source.
// A reversed shift takes the coefficients times (-1)^(l+n): (-1)^n on the source side here,
// (-1)^l on each result.
void shift_along_axis(const CoaxialCoefficients& coaxial, bool mirrored, bool reversed, const Complex* X, Complex* Y,
                      Complex* paired) {
  const std::int64_t pt = coaxial.target_order;
  const std::int64_t ps = coaxial.source_order;
  const std::int64_t degrees = std::min(pt, ps);
  const Complex* block = coaxial.blocks.data();
  Complex* plus_source = paired;            // X'(n, m), n = m..ps
  Complex* minus_source = paired + ps + 1;  // X'(n, -m)
  for (std::int64_t m = 0; m <= degrees; ++m) {
    const std::int64_t columns = ps - m + 1;
    for (std::int64_t n = m; n <= ps; ++n) {
      const double sign = (mirrored ? parity(m) : 1.0) * (reversed ? parity(n) : 1.0);
      const Complex up = X[expansion_index(n, m)];
      const Complex down = X[expansion_index(n, -m)];
      plus_source[n - m] = sign * (mirrored ? down : up);
      minus_source[n - m] = sign * (mirrored ? up : down);
    }
    for (std::int64_t l = m; l <= pt; ++l, block += columns) {
      // Products written out: the library's complex product guards against infinities at
      // every step, which costs more than the arithmetic here.
      double plus_re = 0.0, plus_im = 0.0, minus_re = 0.0, minus_im = 0.0;
      for (std::int64_t j = 0; j < columns; ++j) {
        const double e_re = block[j].real(), e_im = block[j].imag();
        plus_re += e_re * plus_source[j].real() - e_im * plus_source[j].imag();
        plus_im += e_re * plus_source[j].imag() + e_im * plus_source[j].real();
        minus_re += e_re * minus_source[j].real() - e_im * minus_source[j].imag();
        minus_im += e_re * minus_source[j].imag() + e_im * minus_source[j].real();
      }
      const double sign = reversed ? parity(l) : 1.0;
      Y[expansion_index(l, m)] = sign * Complex(plus_re, plus_im);
      if (m > 0) Y[expansion_index(l, -m)] = sign * Complex(minus_re, minus_im);
    }
  }
  // Degrees beyond the source order receive nothing.
  for (std::int64_t l = degrees + 1; l <= pt; ++l) {
    for (std::int64_t m = degrees + 1; m <= l; ++m) {
      Y[expansion_index(l, m)] = 0.0;
      Y[expansion_index(l, -m)] = 0.0;
    }
  }
}

// The direction the rotation turns onto the z axis: the vector itself, reversed for M2M,
// whose shift runs from the target centre to the source centre; any axis for a zero vector.
Point3 rotation_direction(TranslationKind kind, const Point3& vector) {
  if (vector[0] == 0.0 && vector[1] == 0.0 && vector[2] == 0.0) return {0.0, 0.0, 1.0};
  if (kind == TranslationKind::multipole_to_multipole) return {-vector[0], -vector[1], -vector[2]};
  return vector;
}

}  // namespace

TranslationGrid make_translation_grid(const Point3& box_corner, double box_size, std::int64_t deepest_level,
                                      std::int64_t sym_plane) {
  TranslationGrid grid;
  grid.unit = std::ldexp(box_size, -static_cast<int>(deepest_level + 1));
  if (sym_plane >= 1 && sym_plane <= 3) grid.image_shift[sym_plane - 1] = -2.0 * box_corner[sym_plane - 1];
  return grid;
}

TranslationKey make_translation_key(TranslationKind kind, std::int64_t target_order, std::int64_t source_order,
                                    const Point3& target_centre, const Point3& source_centre,
                                    const TranslationGrid& grid, bool image) {
  TranslationKey key{kind, target_order, source_order, {}, image};
  for (int a = 0; a < 3; ++a) {
    const double offset = target_centre[a] - source_centre[a] - (image ? grid.image_shift[a] : 0.0);
    key.steps[a] = std::llround(offset / grid.unit);
  }
  return key;
}

Point3 translation_vector(const TranslationKey& key, const TranslationGrid& grid) {
  Point3 vector{};
  for (int a = 0; a < 3; ++a) {
    vector[a] = grid.unit * static_cast<double>(key.steps[a]) + (key.image ? grid.image_shift[a] : 0.0);
  }
  return vector;
}

void compute_translation_coaxial_coefficients(TranslationKind kind, std::int64_t target_order,
                                              std::int64_t source_order, double d, Complex k,
                                              const ExpansionTables& tables, CoaxialCoefficients& coaxial) {
  const std::int64_t P = target_order + source_order;
  thread_local std::vector<Complex> radial_buffer;
  grow(radial_buffer, P + 1);
  const std::span<Complex> radial(radial_buffer.data(), static_cast<std::size_t>(P + 1));
  if (kind == TranslationKind::multipole_to_local) {
    compute_spherical_hankel(P, k * d, radial);
  } else {
    compute_spherical_bessel(P, k * d, radial);
  }
  const auto orientation =
      kind == TranslationKind::multipole_to_multipole ? SeedOrientation::swapped : SeedOrientation::normal;
  coaxial.target_order = target_order;
  coaxial.source_order = source_order;
  coaxial.blocks.resize(static_cast<std::size_t>(weighted_coaxial_coefficient_count(target_order, source_order)));
  compute_weighted_coaxial_coefficients({target_order, source_order, radial, orientation, DegreePairing::same},
                                        tables, coaxial.blocks);
}

TranslationOperator build_translation_operator(const TranslationKey& key, const TranslationGrid& grid, Complex k,
                                               const ExpansionTables& tables, TranslationOperatorStorage& storage) {
  const Point3 vector = translation_vector(key, grid);
  const double d = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  compute_rotation_coefficients(rotation_direction(key.kind, vector), std::max(key.target_order, key.source_order),
                                tables, storage.rotation);
  compute_translation_coaxial_coefficients(key.kind, key.target_order, key.source_order, d, k, tables,
                                           storage.coaxial);
  return {key.kind, key.target_order, key.source_order, &storage.rotation, &storage.coaxial};
}

void TranslationScratch::reserve(std::int64_t max_order) {
  grow(rotated, expansion_size(max_order));
  grow(shifted, expansion_size(max_order));
  grow(turned, 2 * max_order + 2);
  grow(paired, 2 * (max_order + 1));
}

// Multipole coefficients are built on conj(Y_n^m) and local ones on Y_n^m, while the
// rotation and the shift work on the local form: a multipole source is conjugated on the
// way in, and M2M, whose result is a multipole, conjugates again on the way out. The
// normalisations sqrt((2n+1)/(4 pi)) of the textbook form act per order on both sides of
// each rotation and cancel, so they are left out.
void apply_translation(const TranslationOperator& op, std::span<const Complex> source, std::span<Complex> target,
                       TranslationScratch& scratch) {
  const std::int64_t pt = op.target_order;
  const std::int64_t ps = op.source_order;
  scratch.reserve(std::max(pt, ps));
  const bool from_multipole = op.kind != TranslationKind::local_to_local;
  const bool to_multipole = op.kind == TranslationKind::multipole_to_multipole;
  apply_signed_rotation(*op.rotation, ps, source, scratch.rotated, {from_multipole, false}, scratch.turned);
  shift_along_axis(*op.coaxial, op.kind == TranslationKind::multipole_to_local, op.reversed, scratch.rotated.data(),
                   scratch.shifted.data(), scratch.paired.data());
  apply_signed_rotation(*op.rotation, pt, scratch.shifted, target, {to_multipole, true}, scratch.turned);
}

}  // namespace orvanta
