// The orders a translation carries in double precision: at the order the range allows,
// the multipole-to-local operator over that kd is finite; a few orders more overflow.
#include "solver/fmm/expansion_order_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/precomputed_translation.h"

namespace orvanta {
namespace {

// Whether the translation of a multipole of order p over two units of length, at the wave
// number that makes k d = kd, gives finite coefficients.
bool translation_finite(std::int64_t p, double kd) {
  const ExpansionTables tables = build_expansion_tables(p);
  const TranslationGrid grid = make_translation_grid({-8, -8, -8}, 32.0, 8, 0);
  const TranslationKey key =
      make_translation_key(TranslationKind::multipole_to_local, p, p, {2, 0, 0}, {0, 0, 0}, grid);
  TranslationOperatorStorage storage;
  TranslationScratch scratch(p);
  std::vector<Complex> multipole(expansion_size(p), Complex(1e-3, 0.0)), local(expansion_size(p));
  apply_translation(build_translation_operator(key, grid, Complex(kd / 2.0, 0.0), tables, storage), multipole, local,
                    scratch);
  for (const Complex& v : local) {
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
  }
  return true;
}

TEST(ExpansionOrderRange, TheOrderInRangeTranslatesFinitelyAndAFewMoreDoNot) {
  std::int64_t previous = 0;
  for (const double kd : {1e-8, 1e-5, 1e-3, 0.1}) {
    const std::int64_t p = largest_order_in_range(kd);
    EXPECT_GT(p, previous) << kd;
    previous = p;
    EXPECT_TRUE(translation_finite(p, kd)) << kd << " " << p;
    EXPECT_FALSE(translation_finite(p + 6, kd)) << kd << " " << p;
  }
  EXPECT_GE(largest_order_in_range(1.0), 60);
  EXPECT_EQ(largest_order_in_range(0.0), 0);
}

}  // namespace
}  // namespace orvanta
