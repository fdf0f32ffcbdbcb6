#pragma once
// The lists of every cell T of level 2 and deeper. The cells around T's parent (the
// parent and its up to 26 neighbours) are classified against T, descending into the
// children of a candidate where T needs finer detail; a neighbour position that holds no
// cell is stood in for by its nearest existing ancestor, when that is a leaf of level 2
// or deeper. Together the lists reach every element pair of the model once: by a direct
// block, or by one translation into T or one of its ancestors.
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

// Fills tree.lists from the cells, codes and sorted code tables of the tree.
void build_interaction_lists(SolveTree& tree);

// The lists as the pair plan takes them: a leaf's near list is direct and its interaction
// list judged; a partner on the next finer or coarser level is judged only when its block
// would hold more than max_leaf_elements * expansion_order entries, and smaller ones, and
// partners two or more levels away, are direct. The tree must outlive the result.
PlanCandidates solve_plan_candidates(const SolveTree& tree, std::int64_t expansion_order);

}  // namespace orvanta
