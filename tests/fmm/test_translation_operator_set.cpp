// The operator set of one tree: every listed key gives the per-call translation, sharing
// of rotations and coaxial coefficients changes no result, and neither the build nor the
// use depends on the thread count.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "fmm/random_expansion.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/translation_operator_set.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {
namespace {

using C = std::complex<double>;
using K = TranslationKind;

// The keys of a small two-level tree in a half space (the cube starts on the plane z = 0):
// M2L between cells of one level two to three cells apart, in both levels with their own
// orders, M2M and L2L between the levels, and M2L into the images of the fine targets.
struct TreeKeys {
  TranslationGrid grid;
  std::vector<TranslationKey> keys;
  std::vector<Point3> targets, sources;  // the centres of keys[i]
};

TreeKeys tree_keys() {
  const Point3 corner{-1.0, -1.0, 0.0};
  const double side = 2.0;
  TreeKeys tree;
  tree.grid = make_translation_grid(corner, side, 3, 3);
  const auto centre = [&](std::int64_t level, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    const double h = side / static_cast<double>(std::int64_t{1} << level);
    return Point3{corner[0] + h * (ix + 0.5), corner[1] + h * (iy + 0.5), corner[2] + h * (iz + 0.5)};
  };
  const auto add = [&](K kind, std::int64_t pt, std::int64_t ps, const Point3& target, const Point3& source,
                       bool image) {
    tree.keys.push_back(make_translation_key(kind, pt, ps, target, source, tree.grid, image));
    tree.targets.push_back(target);
    tree.sources.push_back(source);
  };
  const std::int64_t coarse_order = 9, fine_order = 7;
  for (std::int64_t dz = -3; dz <= 3; ++dz) {
    for (std::int64_t dy = -3; dy <= 3; dy += 3) {
      for (std::int64_t dx = -3; dx <= 3; ++dx) {
        if (std::max({std::abs(dx), std::abs(dy), std::abs(dz)}) < 2) continue;
        add(K::multipole_to_local, fine_order, fine_order, centre(3, 4 + dx, 4 + dy, 4 + dz), centre(3, 4, 4, 4),
            false);
        // The same offset again elsewhere: a repeated key.
        add(K::multipole_to_local, fine_order, fine_order, centre(3, 3 + dx, 4 + dy, 3 + dz), centre(3, 3, 4, 3),
            false);
      }
    }
  }
  add(K::multipole_to_local, coarse_order, coarse_order, centre(2, 3, 1, 0), centre(2, 0, 1, 2), false);
  add(K::multipole_to_local, fine_order, coarse_order, centre(3, 6, 1, 0), centre(2, 0, 1, 2), false);
  for (std::int64_t b = 0; b < 8; ++b) {
    const Point3 child = centre(3, 2 + (b & 1), 4 + ((b >> 1) & 1), 2 + (b >> 2));
    const Point3 parent = centre(2, 1, 2, 1);
    add(K::multipole_to_multipole, coarse_order, fine_order, parent, child, false);
    add(K::local_to_local, fine_order, coarse_order, child, parent, false);
    const Point3 image{child[0], child[1], -child[2]};
    add(K::multipole_to_local, fine_order, fine_order, image, centre(3, 5, 5, 1 + (b & 1)), true);
  }
  return tree;
}

TEST(TranslationOperatorSet, EveryKeyAddsWhatThePerCallTranslationAdds) {
  const TreeKeys tree = tree_keys();
  for (const C k : {C(2.3, 0.0), C(1.6, 0.3)}) {
    const TranslationOperatorSet set = build_translation_operator_set(tree.keys, tree.grid, k);
    // Sharing: the repeated offsets, the lines met at several lengths and in both senses,
    // and the lengths met in several directions.
    EXPECT_LT(set.keys.size(), tree.keys.size());
    EXPECT_LT(set.rotations.size(), set.keys.size());
    EXPECT_LT(set.coaxials.size(), set.keys.size() / 3);
    // Opposite vectors turn by one rotation, one of them shifting against it.
    ASSERT_FALSE(tree.keys.empty());
    TranslationKey forward = tree.keys.front(), backward = forward;
    for (auto& step : backward.steps) step = -step;
    ASSERT_NE(set.find(forward), nullptr);
    ASSERT_NE(set.find(backward), nullptr);
    EXPECT_EQ(set.find(forward)->rotation, set.find(backward)->rotation);
    EXPECT_NE(set.find(forward)->reversed, set.find(backward)->reversed);
    const auto tables = build_expansion_tables(9);
    TranslationScratch scratch(9);
    for (std::size_t i = 0; i < tree.keys.size(); ++i) {
      const TranslationKey& key = tree.keys[i];
      const TranslationOperator* op = set.find(key);
      ASSERT_NE(op, nullptr);
      const auto source = random_expansion(key.source_order, static_cast<unsigned>(i));
      std::vector<C> expected(expansion_size(key.target_order)), target(expansion_size(key.target_order));
      const SourceExpansion from{key.source_order, source, tree.sources[i]};
      const TargetExpansion to{key.target_order, expected, tree.targets[i]};
      switch (key.kind) {
        case K::multipole_to_multipole: fmm_translate_multipole_to_multipole(to, from, k, tables); break;
        case K::multipole_to_local: fmm_translate_multipole_to_local(to, from, k, tables); break;
        case K::local_to_local: fmm_translate_local_to_local(to, from, k, tables); break;
      }
      apply_translation(*op, source, target, scratch);
      double difference = 0.0, size = 0.0;
      for (std::size_t j = 0; j < target.size(); ++j) {
        difference = std::max(difference, std::abs(target[j] - expected[j]));
        size = std::max(size, std::abs(expected[j]));
      }
      EXPECT_LE(difference, 1e-12 * size) << "key " << i;
    }
  }
}

// The bytes a set will take are known before it is built (the solve counts them against the
// machine's memory first).
TEST(TranslationOperatorSet, BytesAreKnownBeforeTheBuild) {
  const auto tree = tree_keys();
  const TranslationOperatorSet set = build_translation_operator_set(tree.keys, tree.grid, Complex(1.5, 0.01));
  const std::size_t planned = translation_operator_set_bytes(tree.keys, tree.grid);
  EXPECT_GE(set.memory_bytes(), planned);
  EXPECT_LE(set.memory_bytes(), planned + planned / 20);
}

TEST(TranslationOperatorSet, KeysNotListedAreNotFound) {
  const TreeKeys tree = tree_keys();
  const TranslationOperatorSet set = build_translation_operator_set(tree.keys, tree.grid, 1.0);
  TranslationKey other = tree.keys.front();
  other.target_order += 1;
  EXPECT_EQ(set.find(other), nullptr);
  other = tree.keys.front();
  other.image = !other.image;
  EXPECT_EQ(set.find(other), nullptr);
  EXPECT_EQ(build_translation_operator_set({}, tree.grid, 1.0).find(other), nullptr);
}

TEST(TranslationOperatorSet, BuildAndUseDoNotDependOnTheThreadCount) {
  const TreeKeys tree = tree_keys();
  const C k(2.9, 0.1);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const TranslationOperatorSet serial = build_translation_operator_set(tree.keys, tree.grid, k);
  omp_set_num_threads(4);
  TranslationOperatorSet parallel = build_translation_operator_set(tree.keys, tree.grid, k);
  omp_set_num_threads(threads);
  ASSERT_EQ(serial.rotations.size(), parallel.rotations.size());
  for (std::size_t i = 0; i < serial.rotations.size(); ++i) EXPECT_EQ(serial.rotations[i].h, parallel.rotations[i].h);
  ASSERT_EQ(serial.coaxials.size(), parallel.coaxials.size());
  for (std::size_t i = 0; i < serial.coaxials.size(); ++i)
    EXPECT_EQ(serial.coaxials[i].blocks, parallel.coaxials[i].blocks);

  // Moved sets keep their operators; applying from many threads with a scratch each gives
  // the serial results bit for bit.
  const TranslationOperatorSet moved = std::move(parallel);
  const auto count = static_cast<std::int64_t>(tree.keys.size());
  std::vector<std::vector<C>> expected(count), results(count);
  const auto run = [&](const TranslationOperatorSet& set, std::int64_t i, TranslationScratch& scratch,
                       std::vector<C>& out) {
    const TranslationKey& key = tree.keys[i];
    out.assign(expansion_size(key.target_order), C(0.5, -0.5));
    apply_translation(*set.find(key), random_expansion(key.source_order, static_cast<unsigned>(i)), out, scratch);
  };
  TranslationScratch scratch(9);
  for (std::int64_t i = 0; i < count; ++i) run(serial, i, scratch, expected[i]);
#pragma omp parallel num_threads(4)
  {
    TranslationScratch own(9);
#pragma omp for schedule(dynamic, 1)
    for (std::int64_t i = 0; i < count; ++i) run(moved, i, own, results[i]);
  }
  for (std::int64_t i = 0; i < count; ++i) EXPECT_EQ(results[i], expected[i]) << i;
}

}  // namespace
}  // namespace orvanta
