/*
 * Builds the adaptive octree breadth-first: the root holds every element, and each level's cells
 * are split in turn into octant children appended after all earlier cells, so every level fills
 * one contiguous index range recorded in level_start. Splitting regroups element_perm inside the
 * parent's range, so the children's ranges tile the parent's. Leaves are numbered as they are
 * created and given their self-block offsets. The code index and the interaction lists are built
 * last, over the finished tree.
 */
#include "solver/fmm/solve_tree.h"

#include <algorithm>
#include <numeric>

#include "solver/fmm/interaction_lists.h"
#include "solver/fmm/octant_partition.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// Appends a cell; the caller has checked the cell limit.
std::int64_t add_cell(SolveTree& tree, std::int64_t code, std::int64_t level, std::int64_t start, std::int64_t count,
                      std::int64_t parent) {
  // All per-cell arrays grow together so that index c names the same cell in each; children and
  // leaf number are filled in later.
  tree.cell_code.push_back(code);
  tree.cell_level.push_back(level);
  tree.cell_elem_start.push_back(start);
  tree.cell_elem_count.push_back(count);
  tree.cell_parent.push_back(parent);
  tree.cell_first_child.push_back(0);
  tree.cell_child_count.push_back(0);
  tree.cell_leaf.push_back(-1);
  return tree.cell_count() - 1;
}

// A new child is a leaf when it lies below level 1 and either holds few enough elements
// or sits on the deepest level allowed: it will never be split.
void count_leaf(SolveTree& tree, std::int64_t child, std::int64_t level, const SolveTreeLimits& limits) {
  const std::int64_t n = tree.cell_elem_count[child];
  // Level-1 cells are never leaves because split_level always splits them when non-empty; this
  // test matches SolveTree::is_leaf.
  if (level == 1 || !(level == limits.max_level || n <= limits.max_leaf_elements)) return;
  if (tree.leaf_count() == limits.nleafmx) textio::stop_run(" Exceed maximum leaf number (Increase value of 'nleafmx')");
  tree.cell_leaf[child] = tree.leaf_count();
  tree.leaf_cells.push_back(child);
  tree.leaf_block_offset.push_back(tree.leaf_block_words);
  // Each leaf reserves n(n+1) words; e.g. a leaf of 10 elements takes 110.
  tree.leaf_block_words += n * (n + 1);
  if (tree.leaf_block_words > limits.temp_limit)
    textio::stop_run(" Exceed maximum temp array size (Try to increase value of 'nstk')");
}

// Splits the cells of level `level - 1` into the cells of `level`.
void split_level(SolveTree& tree, std::span<const Point3> centroid, std::int64_t level,
                 const SolveTreeLimits& limits) {
  const std::int64_t first_parent = tree.level_start[level - 1];
  const std::int64_t end_parent = tree.level_start[level];
  for (std::int64_t parent = first_parent; parent < end_parent; ++parent) {
    const std::int64_t n = tree.cell_elem_count[parent];
    // Parents on levels 0 and 1 are split whenever they hold any element; deeper ones only above
    // max_leaf_elements.
    if (!(n > limits.max_leaf_elements || (level < 3 && n > 0))) continue;
    // The parent's slice of element_perm is regrouped by octant, counts[o] elements each, and the
    // children take consecutive sub-ranges in octant order.
    std::span<std::int64_t> items(tree.element_perm.data() + tree.cell_elem_start[parent], static_cast<std::size_t>(n));
    const OctantCounts counts = fmm_split_into_octants(centroid, items, tree.centre(parent));
    const CellCoordinates at = tree.coordinates(parent);
    std::int64_t start = tree.cell_elem_start[parent];
    // Children are appended contiguously, so first_child and child_count describe them all; empty
    // octants get no cell.
    tree.cell_first_child[parent] = tree.cell_count();
    for (int o = 0; o < 8; ++o) {
      if (counts[o] == 0) continue;
      if (tree.cell_count() + 1 > limits.ncellmx)
        textio::stop_run(" Exceed maximum cell number (Increase value of 'ncellmx')");
      const std::int64_t child =
          add_cell(tree, cell_code(child_coordinates(at, o), level), level, start, counts[o], parent);
      ++tree.cell_child_count[parent];
      start += counts[o];
      // nlevels records the deepest level that actually received a cell.
      tree.nlevels = std::max(tree.nlevels, level);
      count_leaf(tree, child, level, limits);
    }
  }
}

}  // namespace

SolveTree fmm_build_solve_tree(std::span<const Point3> centroid, const OctreeCube& cube,
                               const SolveTreeLimits& limits) {
  SolveTree tree;
  tree.cube = cube;
  tree.max_leaf_elements = limits.max_leaf_elements;
  const auto n = static_cast<std::int64_t>(centroid.size());
  tree.element_perm.resize(static_cast<std::size_t>(n));
  std::iota(tree.element_perm.begin(), tree.element_perm.end(), std::int64_t{0});
  add_cell(tree, 0, 0, 0, n, 0);
  tree.level_start = {0, 1};
  for (std::int64_t level = 1; level <= limits.max_level; ++level) {
    // An empty previous level ends the descent early.
    if (tree.level_start[level] == tree.level_start[level - 1]) break;
    split_level(tree, centroid, level, limits);
    tree.level_start.push_back(tree.cell_count());
  }
  // Only the levels that hold cells are kept.
  tree.level_start.resize(static_cast<std::size_t>(tree.nlevels + 2));
  // Built after level_start is trimmed, so it indexes only the levels that hold cells.
  tree.code_index = CellCodeIndex(tree.cell_code, tree.level_start);
  // The lists need the complete tree and its code index.
  build_interaction_lists(tree);
  return tree;
}

}  // namespace orvanta
