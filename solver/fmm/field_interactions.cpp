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
    if (twice_offset < -3 || twice_offset > 3) return false;
  }
  return true;
}

void find_parent_neighbours(const FieldTree& tree, std::int64_t parent, std::vector<std::int64_t>& out) {
  out.clear();
  const std::int64_t level = tree.cell_level[parent];
  const CellCoordinates centre = tree.index_of(parent);
  for (std::int64_t dz = -1; dz <= 1; ++dz) {
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        const std::int64_t cell = tree.find_cell(level, {centre[0] + dx, centre[1] + dy, centre[2] + dz});
        if (cell >= 0) out.push_back(cell);
      }
    }
  }
  std::sort(out.begin(), out.end());
}

// Translates `source` into the target where that converges; otherwise its children with
// elements in its place, and its elements summed directly when it has none.
void add_far_cell(const FieldTree& tree, std::span<const CellExtent> extents, std::int64_t source,
                  std::int64_t target, FieldInteractions& out) {
  const double side = tree.cube.cell_size(tree.cell_level[target]);
  if (translation_converges(extents[source], tree.centre_of(source), tree.centre_of(target), side)) {
    out.far.push_back(source);
    return;
  }
  if (tree.is_leaf(source)) {
    out.near.push_back(source);
    return;
  }
  const std::int64_t end = tree.cell_child_start[source] + tree.cell_child_count[source];
  for (std::int64_t child = tree.cell_child_start[source]; child < end; ++child) {
    if (tree.cell_elem_count[child] > 0) add_far_cell(tree, extents, child, target, out);
  }
}

}  // namespace

void collect_field_interactions(const FieldTree& tree, const FieldInteractionRule& rule, std::int64_t target,
                                FieldInteractions& out) {
  const std::int64_t max_leaf_elements = rule.max_leaf_elements;
  out.far.clear();
  out.near.clear();
  const std::int64_t level = tree.cell_level[target];
  const std::int64_t parent = tree.cell_parent[target];
  const CellCoordinates target_index = tree.index_of(target);
  // On level 2 nothing was summed one level up: level-1 cells are never targets.
  const bool skip_small = level >= 3;
  const bool sum_every_neighbour = tree.is_leaf(target) || level == tree.nlevels;
  find_parent_neighbours(tree, parent, out.parent_neighbours);

  for (const std::int64_t K : out.parent_neighbours) {
    if (K == parent || tree.cell_elem_count[K] == 0) continue;
    if (skip_small && tree.cell_elem_count[K] <= max_leaf_elements) continue;
    if (!touches_coarser(target_index, tree.index_of(K))) add_far_cell(tree, rule.extents, K, target, out);
  }

  for (const std::int64_t Q : out.parent_neighbours) {
    if (tree.cell_elem_count[Q] == 0) continue;
    if (skip_small && tree.cell_elem_count[Q] <= max_leaf_elements) continue;
    const bool parent_touches = touches_coarser(target_index, tree.index_of(Q));
    const std::int64_t end = tree.cell_child_start[Q] + tree.cell_child_count[Q];
    for (std::int64_t X = tree.cell_child_start[Q]; X < end; ++X) {
      if (tree.cell_elem_count[X] == 0) continue;
      if (cells_adjacent(tree.index_of(X), target_index)) {
        if (tree.cell_elem_count[X] <= max_leaf_elements || sum_every_neighbour) out.near.push_back(X);
      } else if (parent_touches) {
        add_far_cell(tree, rule.extents, X, target, out);
      }
    }
  }
}

}  // namespace orvanta
