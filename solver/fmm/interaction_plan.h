#pragma once
// What the FMM product does with each pair of cells the lists name: translate the
// source's multipole expansion into the target's local expansion, or compute the pair's
// block of the matrix directly. A leaf's near list is always direct and its interaction
// list always translated. A partner on the next finer or coarser level is translated
// only when its block would hold more than max_leaf_elements * p entries; smaller ones,
// and partners two or more levels away, are direct.
#include <cstdint>

#include "solver/fmm/solve_tree.h"

namespace orvanta {

struct InteractionPlan {
  CellLists translations;  // per target cell, the sources translated into its local expansion
  CellLists direct;        // per target cell, the sources computed directly, in product order
};

// `expansion_order` is the p of input.fmm.
InteractionPlan plan_interactions(const SolveTree& tree, std::int64_t expansion_order);

}  // namespace orvanta
