#pragma once
// The expansions of one FMM solve: the order of each level and where each cell's block
// lies in the multipole and local arrays. The blocks of one level lie side by side, level
// after level; the root has none.
//
// Level 1 takes the order p of input.fmm. A level l >= 2 takes the larger of two orders,
// neither above p:
//  - the order its cells' size needs at the wave number, g = trunc(kd + 3 ln(kd + pi))
//    with kd = |k| box_size / 2^(l-2), but never more than p - 2(l-2) and never less
//    than 4;
//  - the order its translations need for the accuracy of the run: an expansion truncated
//    at order n misses a fraction of about truncation_constant * ratio^n of the field it
//    carries, the ratio being the worst convergence ratio (cell_extents.h) of the
//    translations the level takes part in, on the side the level's expansion plays in
//    them (multipole for a source, local for a target). The accuracy is the GMRES
//    tolerance, and never worse than 1e-3.
// At a low frequency no level takes more than its shortest translation carries within
// the number range (expansion_order_range.h).
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

struct ExpansionLayout {
  std::vector<std::int64_t> level_order;  // per level 0..nlevels (0 for the root)
  std::vector<std::int64_t> offset;       // per cell, its first coefficient
  std::int64_t length = 0;                // coefficients of one array
  std::int64_t max_order = 0;             // the largest level order

  std::int64_t order(const SolveTree& tree, std::int64_t c) const { return level_order[tree.cell_level[c]]; }
};

// The truncation error of a translation of order n with convergence ratio q, relative to
// the largest value of the field it carries over the target cube, stays below about
// truncation_constant * q^n. Measured with point sources filling the source cube (its
// corners among them) and targets filling the target cube, for the translations of
// cells that fit their elements at kh from 0.05 to 2.
inline constexpr double truncation_constant = 0.2;

// The accuracy the orders are chosen for: the GMRES tolerance, and never worse than 1e-3.
double expansion_accuracy(double tolerance);

// The least order whose truncation error at convergence ratio `ratio` stays below
// `accuracy`; ratios of 1 or more need more than any order.
std::int64_t order_for_accuracy(double ratio, double accuracy);

ExpansionLayout plan_expansions(const SolveTree& tree, std::span<const CellExtent> extents, const InteractionPlan& plan,
                                Complex k, std::int64_t expansion_order, double tolerance);

// The block of cell c in an array laid out by `layout`.
inline std::span<Complex> expansion_block(std::span<Complex> data, const ExpansionLayout& layout,
                                          const SolveTree& tree, std::int64_t c) {
  const std::int64_t p = layout.order(tree, c);
  return data.subspan(static_cast<std::size_t>(layout.offset[c]), static_cast<std::size_t>((p + 1) * (p + 1)));
}

}  // namespace orvanta
