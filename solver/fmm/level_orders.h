#pragma once
// The expansions of either octree: the order of each level and where each cell's block
// lies in the multipole and local arrays. The blocks of one level lie side by side, level
// after level; the root has none.
//
// Level 1 takes the order p of input.fmm. A level l >= 2 takes the larger of two orders,
// neither above p:
//  - the order its cells' size needs at the wave number, g = trunc(kd + 3 ln(kd + pi))
//    with kd = |k| box_size / 2^(l-2), but never more than p - 2(l-2) and never less
//    than 4;
//  - the order the pair plan found its translations and point evaluations need for the
//    accuracy of the run (translation_rule.h), as a source for its multipoles and as a
//    target for its local expansions.
// At a low frequency no level takes more than its shortest translation carries within
// the number range (expansion_order_range.h).
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/octree.h"

namespace orvanta {

struct ExpansionLayout {
  std::vector<std::int64_t> level_order;  // per level 0..nlevels (0 for the root)
  std::vector<std::int64_t> offset;       // per cell, its first coefficient
  std::int64_t length = 0;                // coefficients of one array
  std::int64_t max_order = 0;             // the largest level order
  // The coarsest levels whose multipoles, and whose local expansions, the plan uses
  // (nlevels + 1 when none): the passes need no expansion above them.
  std::int64_t first_source_level = 0;
  std::int64_t first_target_level = 0;

  std::int64_t order(const Octree& tree, std::int64_t c) const { return level_order[tree.cell_level[c]]; }
};

// `max_order` is the order of input.fmm that caps every level.
ExpansionLayout plan_expansion_layout(const Octree& tree, std::span<const CellExtent> extents,
                                      const InteractionPlan& plan, Complex k, std::int64_t max_order);

// The block of cell c in an array laid out by `layout`.
template <typename T>
std::span<T> expansion_block(std::span<T> data, const ExpansionLayout& layout, const Octree& tree, std::int64_t c) {
  const std::int64_t p = layout.order(tree, c);
  return data.subspan(static_cast<std::size_t>(layout.offset[c]), static_cast<std::size_t>((p + 1) * (p + 1)));
}

}  // namespace orvanta
