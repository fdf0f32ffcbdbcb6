// Precomputed translation operators against the translations that build everything per
// call (themselves checked against the addition theorem), and the grid keys of a tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

#include "support/relative_difference.h"
#include "fmm/random_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/precomputed_translation.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {
namespace {

using test::max_relative_difference;

using C = std::complex<double>;

using PerCallTranslation = void (*)(const TargetExpansion&, const SourceExpansion&, Complex, const ExpansionTables&);

PerCallTranslation per_call(TranslationKind kind) {
  switch (kind) {
    case TranslationKind::multipole_to_multipole: return fmm_translate_multipole_to_multipole;
    case TranslationKind::multipole_to_local: return fmm_translate_multipole_to_local;
    case TranslationKind::local_to_local: return fmm_translate_local_to_local;
  }
  return nullptr;
}

struct Case {
  std::string name;
  TranslationKind kind;
  std::int64_t pt, ps;
  Point3 target, source;  // centres
  C k;
};

// Both paths on one case, starting from the same non-zero target (the result is added).
void expect_same_as_per_call(const Case& c, const TranslationGrid& grid, bool image = false) {
  const auto source = random_expansion(c.ps, 3);
  const auto start = random_expansion(c.pt, 4);
  const auto tables = build_expansion_tables(std::max(c.pt, c.ps));
  std::vector<C> expected = start;
  per_call(c.kind)({c.pt, expected, c.target}, {c.ps, source, c.source}, c.k, tables);

  const TranslationKey key = make_translation_key(c.kind, c.pt, c.ps, c.target, c.source, grid, image);
  TranslationOperatorStorage storage;
  const TranslationOperator op = build_translation_operator(key, grid, c.k, tables, storage);
  TranslationScratch scratch;
  std::vector<C> target = start;
  apply_translation(op, source, target, scratch);
  EXPECT_LE(max_relative_difference(target, expected), 1e-12) << c.name;
}

TEST(PrecomputedTranslation, AddsWhatThePerCallTranslationAdds) {
  const TranslationGrid grid{0.0625, {}};  // every centre below is a whole number of steps
  const C real(2.7, 0.0), damped(1.9, 0.4);
  using K = TranslationKind;
  const Point3 o{0.0, 0.0, 0.0};
  const std::vector<Case> cases = {
      {"m2m child to parent", K::multipole_to_multipole, 10, 10, {0.125, 0.125, -0.125}, {0.0625, 0.1875, -0.0625}, real},
      {"m2m damped, target above source", K::multipole_to_multipole, 12, 7, {0.5, 0.5, 0.5}, {0.25, 0.75, 0.25}, damped},
      {"m2m source above target", K::multipole_to_multipole, 5, 9, {0.5, 0.5, 0.5}, {0.75, 0.25, 0.75}, real},
      {"m2l same orders", K::multipole_to_local, 10, 10, {1.0, -0.5, 0.75}, o, real},
      {"m2l damped, target above", K::multipole_to_local, 14, 6, {-0.75, 0.5, 0.25}, o, damped},
      {"m2l source above", K::multipole_to_local, 6, 14, {0.25, 0.25, -1.0}, o, damped},
      {"m2l along +z", K::multipole_to_local, 8, 8, {0.0, 0.0, 0.75}, o, real},
      {"m2l along -z", K::multipole_to_local, 8, 8, {0.0, 0.0, -0.75}, o, damped},
      {"m2l order 20", K::multipole_to_local, 20, 20, {0.75, 0.25, -0.5}, o, real},
      {"l2l parent to child", K::local_to_local, 10, 10, {0.0625, -0.0625, 0.1875}, {0.125, -0.125, 0.125}, real},
      {"l2l damped, source above", K::local_to_local, 7, 12, {0.375, 0.125, 0.125}, {0.25, 0.25, 0.25}, damped},
      {"l2l target above", K::local_to_local, 9, 4, {0.375, 0.125, 0.125}, {0.25, 0.25, 0.25}, real},
      {"order zero source", K::multipole_to_local, 6, 0, {0.5, 0.5, 0.5}, o, damped},
      {"order zero target", K::local_to_local, 0, 6, {0.5, 0.5, 0.5}, o, damped},
      {"m2m coincident", K::multipole_to_multipole, 8, 6, {0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}, damped},
      {"l2l coincident", K::local_to_local, 6, 8, {0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}, real},
  };
  for (const auto& c : cases) expect_same_as_per_call(c, grid);
}

TEST(PrecomputedTranslation, ImageTranslationsInAHalfSpace) {
  // A tree over a cube whose corner lies off the symmetry plane z = 0 (the field-point cube
  // does not start on it): the image of a centre is on the grid only up to the image shift.
  const Point3 corner{-0.4, 0.3, 0.35};
  const double side = 2.0;
  const std::int64_t deepest = 3;
  const TranslationGrid grid = make_translation_grid(corner, side, deepest, 3);
  EXPECT_DOUBLE_EQ(grid.unit, side / 16.0);
  EXPECT_EQ(grid.image_shift, (Point3{0.0, 0.0, -0.7}));
  const auto centre = [&](std::int64_t level, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    const double h = side / static_cast<double>(std::int64_t{1} << level);
    return Point3{corner[0] + h * (ix + 0.5), corner[1] + h * (iy + 0.5), corner[2] + h * (iz + 0.5)};
  };
  const auto mirrored = [](Point3 x) { return Point3{x[0], x[1], -x[2]}; };
  using K = TranslationKind;
  const C k(3.1, 0.2);
  // Into the image of a target: from a real cell of the same level and from a coarser one.
  expect_same_as_per_call({"m2l image, same level", K::multipole_to_local, 9, 9, mirrored(centre(3, 2, 5, 1)),
                           centre(3, 4, 3, 2), k},
                          grid, true);
  expect_same_as_per_call({"m2l image, coarser source", K::multipole_to_local, 9, 7, mirrored(centre(3, 1, 1, 6)),
                           centre(2, 2, 0, 1), k},
                          grid, true);
  // Between two images the offset is the mirrored real one, on the grid itself.
  expect_same_as_per_call({"l2l image to image", K::local_to_local, 7, 9, mirrored(centre(3, 3, 2, 5)),
                           mirrored(centre(2, 1, 1, 2)), k},
                          grid, false);
}

TEST(PrecomputedTranslation, KeysOfEqualOffsetsAgreeAcrossTheTree) {
  // Offsets between centres of any levels are whole steps of half the deepest cell side.
  const Point3 corner{-1.3, 0.2, 2.9};
  const double side = 3.7;
  const TranslationGrid grid = make_translation_grid(corner, side, 5, 0);
  const auto centre = [&](std::int64_t level, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    const double h = side / static_cast<double>(std::int64_t{1} << level);
    return Point3{corner[0] + h * (ix + 0.5), corner[1] + h * (iy + 0.5), corner[2] + h * (iz + 0.5)};
  };
  const auto key = [&](const Point3& target, const Point3& source) {
    return make_translation_key(TranslationKind::multipole_to_local, 8, 8, target, source, grid);
  };
  EXPECT_EQ(key(centre(5, 3, 4, 5), centre(5, 1, 4, 8)), key(centre(5, 20, 30, 10), centre(5, 18, 30, 13)));
  EXPECT_EQ(key(centre(5, 3, 4, 5), centre(5, 1, 4, 8)).steps, (std::array<std::int64_t, 3>{4, 0, -6}));
  // A level-3 source seen from a level-5 target: centres at 4 (2i+1) steps.
  EXPECT_EQ(key(centre(5, 0, 0, 0), centre(3, 1, 0, 0)).steps, (std::array<std::int64_t, 3>{1 - 12, 1 - 4, 1 - 4}));
  const TranslationKey k = key(centre(4, 7, 2, 9), centre(2, 0, 3, 1));
  const Point3 v = translation_vector(k, grid);
  const Point3 expected{centre(4, 7, 2, 9)[0] - centre(2, 0, 3, 1)[0], centre(4, 7, 2, 9)[1] - centre(2, 0, 3, 1)[1],
                        centre(4, 7, 2, 9)[2] - centre(2, 0, 3, 1)[2]};
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(v[a], expected[a], 1e-14);
}

}  // namespace
}  // namespace orvanta
