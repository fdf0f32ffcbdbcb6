#pragma once
// The lists of every cell T of level 2 and deeper. The cells around T's parent (the
// parent and its up to 26 neighbours) are classified against T, descending into the
// children of a candidate where T needs finer detail; a neighbour position that holds no
// cell is stood in for by its nearest existing ancestor, when that is a leaf of level 2
// or deeper. Together the lists reach every element pair of the model once: by a direct
// block, or by one translation into T or one of its ancestors.
#include "solver/fmm/solve_tree.h"

namespace orvanta {

// Fills tree.lists from the cells, codes and sorted code tables of the tree.
void build_interaction_lists(SolveTree& tree);

}  // namespace orvanta
