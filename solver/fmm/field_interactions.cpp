/*
 * For one target cell of the field tree, lists the cells whose elements reach its points: far
 * cells, whose multipoles are translated into its local expansion, and near cells, whose elements
 * are summed directly. collect_field_interactions scans P and its same-level neighbours (from
 * find_parent_neighbours) twice: once for the neighbours themselves, then for their children.
 * touches_coarser settles contact between cells one level apart. field_plan_candidates feeds both
 * lists to the pair plan through one reused buffer.
 */
#include "solver/fmm/field_interactions.h"

#include <algorithm>

namespace orvanta {

namespace {

// Whether a cell K one level up touches the target O (shares at least a corner with it):
// their centres, in widths of O's level, are at most 1.5 apart on every axis.
bool touches_coarser(const CellCoordinates& target, const CellCoordinates& coarser) {
  for (int d = 0; d < 3; ++d) {
    // 2 ((i_O + 1/2) - (2 i_K + 1)), an odd number
    const std::int64_t twice_offset = 2 * target[d] - 4 * coarser[d] - 1;
    // Example: target index 5 against coarser index 2 gives 10 - 8 - 1 = 1, so they touch; against
    // 1 it gives 5, so they do not.
    if (twice_offset < -3 || twice_offset > 3) return false;
  }
  return true;
}

void find_parent_neighbours(const FieldTree& tree, std::int64_t parent, std::vector<std::int64_t>& out) {
  out.clear();
  const std::int64_t level = tree.cell_level[parent];
  const CellCoordinates centre = tree.coordinates(parent);
  for (std::int64_t dz = -1; dz <= 1; ++dz) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        const std::int64_t cell = tree.find_cell_at(level, {centre[0] + dx, centre[1] + dy, centre[2] + dz});
        // A negative result means no cell was built at those coordinates.
        if (cell >= 0) out.push_back(cell);
      }
    }
  }
  // Sorting puts the far and near lists, appended in this order, in cell order.
  std::sort(out.begin(), out.end());
}

}  // namespace

void collect_field_interactions(const FieldTree& tree, std::int64_t max_leaf_elements, std::int64_t target,
                                FieldInteractions& out) {
  out.far.clear();
  out.near.clear();
  const std::int64_t level = tree.cell_level[target];
  const std::int64_t parent = tree.cell_parent[target];
  const CellCoordinates target_index = tree.coordinates(target);
  // On level 2 nothing was summed one level up: level-1 cells are never targets.
  const bool skip_small = level >= 3;
  // With no children below the target to pass a heavy neighbour on to, every adjacent child is
  // summed here.
  const bool sum_every_neighbour = tree.is_leaf(target) || level == tree.nlevels;
  find_parent_neighbours(tree, parent, out.parent_neighbours);

  for (const std::int64_t K : out.parent_neighbours) {
    // P is skipped: it contains the target and so always touches it.
    if (K == parent || tree.cell_elem_count[K] == 0) continue;
    if (skip_small && tree.cell_elem_count[K] <= max_leaf_elements) continue;
    if (!touches_coarser(target_index, tree.coordinates(K))) out.far.push_back(K);
  }

  for (const std::int64_t Q : out.parent_neighbours) {
    if (tree.cell_elem_count[Q] == 0) continue;
    if (skip_small && tree.cell_elem_count[Q] <= max_leaf_elements) continue;
    // A non-touching Q was already put in the far list as a whole, so its children go far only
    // when Q touches the target.
    const bool parent_touches = touches_coarser(target_index, tree.coordinates(Q));
    const std::int64_t end = tree.cell_first_child[Q] + tree.cell_child_count[Q];
    for (std::int64_t X = tree.cell_first_child[Q]; X < end; ++X) {
      if (tree.cell_elem_count[X] == 0) continue;
      if (cells_adjacent(tree.coordinates(X), target_index)) {
        // A heavy adjacent X is dropped here; the children of X and of the target take it up one
        // level down.
        if (tree.cell_elem_count[X] <= max_leaf_elements || sum_every_neighbour) out.near.push_back(X);
      } else if (parent_touches) {
        out.far.push_back(X);
      }
    }
  }
}

PlanCandidates field_plan_candidates(const FieldTree& tree, std::int64_t max_leaf_elements) {
  // The closure keeps the tree by reference and reuses one buffer across calls, which is why it is
  // mutable.
  return [&tree, max_leaf_elements, interactions = FieldInteractions{}](std::int64_t target,
                                                                      std::vector<PlanCandidate>& out) mutable {
    collect_field_interactions(tree, max_leaf_elements, target, interactions);
    // The flag marks direct sums: false for far candidates, true for near cells.
    for (const std::int64_t s : interactions.far) out.push_back({s, false});
    for (const std::int64_t s : interactions.near) out.push_back({s, true});
  };
}

}  // namespace orvanta
