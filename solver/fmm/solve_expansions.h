#pragma once
// The expansions of one FMM solve: the order of each level and where each cell's block
// lies in the multipole and local arrays. Level 1 takes the order p of input.fmm; a level
// l >= 2 takes the order its cells' size needs at the wave number, g = trunc(kd + 3
// ln(kd + pi)) with kd = |k| box_size / 2^(l-2), but never more than p - 2(l-2) and never
// less than 4. The blocks of one level lie side by side, level after level; the root
// has none.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

struct ExpansionLayout {
  std::vector<std::int64_t> level_order;  // per level 0..nlevels (0 for the root)
  std::vector<std::int64_t> offset;       // per cell, its first coefficient
  std::int64_t length = 0;                // coefficients of one array
  std::int64_t max_order = 0;             // the largest level order

  std::int64_t order(const SolveTree& tree, std::int64_t c) const { return level_order[tree.cell_level[c]]; }
};

ExpansionLayout plan_expansions(const SolveTree& tree, Complex k, std::int64_t expansion_order);

// The block of cell c in an array laid out by `layout`.
inline std::span<Complex> expansion_block(std::span<Complex> data, const ExpansionLayout& layout,
                                          const SolveTree& tree, std::int64_t c) {
  const std::int64_t p = layout.order(tree, c);
  return data.subspan(static_cast<std::size_t>(layout.offset[c]), static_cast<std::size_t>((p + 1) * (p + 1)));
}

}  // namespace orvanta
