#include "solver/fmm/solve_expansions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "solver/fmm/expansion_layout.h"

namespace orvanta {

ExpansionLayout plan_expansions(const SolveTree& tree, Complex k, std::int64_t expansion_order) {
  const std::int64_t p = expansion_order;
  ExpansionLayout layout;
  layout.level_order.assign(static_cast<std::size_t>(tree.nlevels + 1), 0);
  for (std::int64_t l = 1; l <= tree.nlevels; ++l) {
    if (l == 1) {
      layout.level_order[l] = p;
      continue;
    }
    const std::int64_t s = l - 2;
    const double kd = std::abs(k) * tree.cube.size / std::ldexp(1.0, static_cast<int>(s));
    const auto g = static_cast<std::int64_t>(kd + 3.0 * std::log(kd + std::numbers::pi));
    layout.level_order[l] = std::max<std::int64_t>(4, std::min({g, p, p - 2 * s}));
  }
  layout.max_order = *std::max_element(layout.level_order.begin(), layout.level_order.end());
  layout.offset.assign(static_cast<std::size_t>(tree.cell_count()), 0);
  for (std::int64_t c = tree.level_start[1]; c < tree.cell_count(); ++c) {
    layout.offset[c] = layout.length;
    layout.length += expansion_size(layout.order(tree, c));
  }
  return layout;
}

}  // namespace orvanta
