#include "solver/fmm/expansion_tables.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace orvanta {

namespace {

// Beyond this order (4T+3)^2 and the products of the factors below leave the 64-bit
// range; tables that large could never be allocated anyway.
constexpr std::int64_t largest_table_order = (std::int64_t{1} << 29) - 1;

}  // namespace

ExpansionTables build_expansion_tables(std::int64_t order) {
  if (order > largest_table_order) throw std::bad_alloc();
  ExpansionTables tables;
  tables.order = order;
  const std::int64_t half = 2 * order + 1;
  const std::int64_t width = 2 * half + 1;
  tables.recurrence_b.assign(static_cast<std::size_t>(width * width), 0.0);
  tables.recurrence_a.assign(static_cast<std::size_t>(width * width), 0.0);
  for (std::int64_t n = 0; n <= half; ++n) {
    for (std::int64_t m = -half; m <= half; ++m) {
      if (std::abs(m) > n) continue;
      const std::size_t at = static_cast<std::size_t>((m + half) + (n + half) * width);
      // Integer products first, converted before the division and the root.
      const std::int64_t b_top = (n - m - 1) * (n - m);
      const std::int64_t b_bottom = (2 * n - 1) * (2 * n + 1);
      const double sign = (m < 0) ? -1.0 : 1.0;
      tables.recurrence_b[at] = sign * std::sqrt(static_cast<double>(b_top) / static_cast<double>(b_bottom));
      const std::int64_t am = std::abs(m);
      const std::int64_t a_top = (n + am + 1) * (n - am + 1);
      const std::int64_t a_bottom = (2 * n + 1) * (2 * n + 3);
      tables.recurrence_a[at] = std::sqrt(static_cast<double>(a_top) / static_cast<double>(a_bottom));
    }
  }
  return tables;
}

}  // namespace orvanta
