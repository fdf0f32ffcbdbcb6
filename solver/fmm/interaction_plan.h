#pragma once
// What the FMM product does with each pair of cells the lists name: translate the
// source's multipole expansion into the target's local expansion, or compute the pair's
// block of the matrix directly. A leaf's near list is always direct and its interaction
// list translated. A partner on the next finer or coarser level is translated only when
// its block would hold more than max_leaf_elements * p entries; smaller ones, and
// partners two or more levels away, are direct.
//
// A translation is made only where it converges over the real extent of the source's
// elements (cell_extents.h). Where it does not, the source's children take its place,
// each translated or taken apart in turn, and a source without children is direct. On a
// mesh whose elements fit their cells every pair passes and the plan is the lists'.
#include <cstdint>
#include <span>

#include "solver/fmm/cell_extents.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

struct InteractionPlan {
  CellLists translations;  // per target cell, the sources translated into its local expansion
  CellLists direct;        // per target cell, the sources computed directly, in product order
};

// `expansion_order` is the p of input.fmm; `extents` those of the tree's cells.
InteractionPlan plan_interactions(const SolveTree& tree, std::span<const CellExtent> extents,
                                  std::int64_t expansion_order);

}  // namespace orvanta
