// The recurrence tables of the translations: sizes that could never be allocated are
// refused as such, not formed by products that overflow.
#include "solver/fmm/expansion_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

namespace orvanta {
namespace {

TEST(ExpansionTables, ClosedFormEntriesAndOrdersBeyondAnyMemory) {
  const ExpansionTables tables = build_expansion_tables(2);
  EXPECT_DOUBLE_EQ(tables.a(0, 0), std::sqrt(1.0 / 3.0));
  EXPECT_DOUBLE_EQ(tables.b(-1, 1), -std::sqrt(2.0 / 3.0));
  EXPECT_EQ(tables.b(2, 1), 0.0);  // |m| > n
  for (const std::int64_t order : {std::int64_t{1} << 31, std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_THROW(build_expansion_tables(order), std::bad_alloc) << order;
  }
}

}  // namespace
}  // namespace orvanta
