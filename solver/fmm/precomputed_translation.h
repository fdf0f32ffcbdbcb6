#pragma once
// Translation operators built once and applied many times. A pass that moves thousands of
// expansions along the same few vectors builds, per vector, the rotation and the coaxial
// coefficients (and the Bessel or Hankel values inside them) once; applying an operator
// is then only the O(p^3) arithmetic, and it adds to the target what
// fmm_translate_multipole_to_multipole / _to_local / fmm_translate_local_to_local add.
//
// Use, inside one tree and one frequency:
//   TranslationGrid grid = make_translation_grid(box_corner, box_size, deepest_level, sym_plane);
//   TranslationKey key = make_translation_key(TranslationKind::multipole_to_local, pt, ps,
//                                             target_centre, source_centre, grid);
//   ... collect every key the passes need, build them once (translation_operator_set.h) ...
//   TranslationScratch scratch(max_order);                 // one per thread, reused
//   apply_translation(*set.find(key), source_coefficients, target_coefficients, scratch);
// A key names the vector target centre - source centre (for every kind, M2M included) as
// whole steps of half the finest cell side. Centres of every level lie on that grid, so
// equal offsets anywhere in the tree share one operator. In a half space the image of a
// centre is on the grid only up to a fixed shift: a translation from a real centre into
// the image of a centre (image = true) adds the grid's `image_shift`; between two image
// centres, or two real ones, the offset is on the grid itself.
//
// One operator, standalone (e.g. for a vector that occurs once):
//   TranslationOperatorStorage storage;                    // reused, so no allocation
//   apply_translation(build_translation_operator(key, grid, k, tables, storage), ...);
#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/rotation.h"

namespace orvanta {

enum class TranslationKind : std::int8_t {
  multipole_to_multipole,  // child to parent, upward passes
  multipole_to_local,      // between well-separated cells
  local_to_local,          // parent to child, downward passes
};

// Where the translation vectors of one tree lie.
struct TranslationGrid {
  double unit = 1.0;     // half the cell side of the deepest level
  Point3 image_shift{};  // added to the vector of an image key: -2 box_corner on the mirrored axis
};

// The grid of a tree whose cube has corner `box_corner` and side `box_size`, the cells of its
// deepest level having side box_size / 2^deepest_level. `sym_plane` 1, 2 or 3 names the axis
// x, y or z that the half space mirrors; 0 for the full space.
TranslationGrid make_translation_grid(const Point3& box_corner, double box_size, std::int64_t deepest_level,
                                      std::int64_t sym_plane);

struct TranslationKey {
  TranslationKind kind = TranslationKind::multipole_to_local;
  std::int64_t target_order = 0;
  std::int64_t source_order = 0;
  std::array<std::int64_t, 3> steps{};  // target centre - source centre, in grid units
  bool image = false;                   // the target centre is mirrored, the source centre is not

  auto operator<=>(const TranslationKey&) const = default;
};

// The key of a translation between two centres on the grid (steps rounded to the nearest
// whole number). For image = true, `target_centre` is the mirrored centre itself.
TranslationKey make_translation_key(TranslationKind kind, std::int64_t target_order, std::int64_t source_order,
                                    const Point3& target_centre, const Point3& source_centre,
                                    const TranslationGrid& grid, bool image = false);

// target centre - source centre of a key.
Point3 translation_vector(const TranslationKey& key, const TranslationGrid& grid);

// The coaxial part of an operator: for each degree m = 0..min(pt, ps), the block of rows
// l = m..pt and columns n = m..ps of sqrt((2n+1)/(2l+1)) E^m(l, n), blocks one after another.
struct CoaxialCoefficients {
  std::int64_t target_order = 0;
  std::int64_t source_order = 0;
  std::vector<Complex> blocks;
};

// The coaxial coefficients of one kind over the distance d (reusing the storage of `coaxial`).
// The tables must cover max(pt, ps).
void compute_translation_coaxial_coefficients(TranslationKind kind, std::int64_t target_order,
                                              std::int64_t source_order, double d, Complex k,
                                              const ExpansionTables& tables, CoaxialCoefficients& coaxial);

// A ready operator: a view of coefficients that a TranslationOperatorSet or a
// TranslationOperatorStorage owns. The rotation may be of higher order than needed, and it
// may turn onto the opposite direction (rotations are shared by every vector along one
// line): the shift then runs along -z of the turned frame, which is the shift along +z
// with its coefficients E(l, n) times (-1)^(l+n).
struct TranslationOperator {
  TranslationKind kind = TranslationKind::multipole_to_local;
  std::int64_t target_order = 0;
  std::int64_t source_order = 0;
  const RotationCoefficients* rotation = nullptr;
  const CoaxialCoefficients* coaxial = nullptr;
  bool reversed = false;  // the rotation's direction is opposite to the shift
};

struct TranslationOperatorStorage {
  RotationCoefficients rotation;
  CoaxialCoefficients coaxial;
};

// Builds the operator of one key into `storage` and returns its view. The tables must
// cover max(pt, ps).
TranslationOperator build_translation_operator(const TranslationKey& key, const TranslationGrid& grid, Complex k,
                                               const ExpansionTables& tables, TranslationOperatorStorage& storage);

// Scratch of one thread for applying operators up to an order; grows on demand, so a scratch
// made for the largest order of a pass never allocates again.
struct TranslationScratch {
  std::vector<Complex> rotated;  // the source turned into the frame of the vector
  std::vector<Complex> shifted;  // after the coaxial shift
  std::vector<Complex> turned;   // one order's degrees inside a rotation
  std::vector<Complex> paired;   // one degree's source values inside the shift

  explicit TranslationScratch(std::int64_t max_order = 0) { reserve(max_order); }
  void reserve(std::int64_t max_order);
};

// target += the translated source: `source` holds (ps+1)^2 and `target` (pt+1)^2 coefficients
// with the operator's orders. Allocates nothing once `scratch` covers the orders.
void apply_translation(const TranslationOperator& op, std::span<const Complex> source, std::span<Complex> target,
                       TranslationScratch& scratch);

}  // namespace orvanta
