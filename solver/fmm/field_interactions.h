#pragma once
// What reaches the points of one target cell of the field tree at its own level l >= 2
// (P its parent, "neighbours" cells of one level at most one position apart, the cell
// itself included):
//  - far: cells whose multipole is translated into the target's local expansion: the
//    neighbours K of P that do not touch the target, then the children X of P and of its
//    neighbours that are not neighbours of the target but whose parent touches it;
//  - near: the children X of P and of its neighbours that are neighbours of the target and
//    hold at most max_leaf_elements elements (any count when the target is a leaf or lies
//    on the deepest level): their elements are summed directly into all of the target's
//    points. A neighbour X with more elements is left to the children of both.
// From level 3 on, a K with at most max_leaf_elements elements, and every child of such a
// cell, is left out: one level up its elements were already summed directly into the
// points of P. So each element reaches each field point exactly once, by one near sum or
// through one translation (passed down by the local-to-local shifts). Cells without
// elements take no part. Both lists are in cell order.
//
// A far cell is translated only where that converges over the real extent of its
// elements (cell_extents.h); otherwise its children (with elements) take its place, each
// translated or taken apart in turn, and a cell without children is summed directly into
// the target's points. On a mesh whose elements fit their cells no far cell is taken apart.
#include <cstdint>
#include <vector>

#include <span>

#include "solver/fmm/cell_extents.h"
#include "solver/fmm/field_tree.h"

namespace orvanta {

// Two cells of one level that are neighbours (the cell itself included): their
// coordinates differ by at most 1 on every axis.
constexpr bool cells_adjacent(const CellCoordinates& a, const CellCoordinates& b) {
  for (int d = 0; d < 3; ++d) {
    const std::int64_t offset = a[d] - b[d];
    if (offset < -1 || offset > 1) return false;
  }
  return true;
}

// What decides the interactions besides the tree: the leaf size of input.fmm and the real
// extents of the tree's cells.
struct FieldInteractionRule {
  std::int64_t max_leaf_elements = 0;
  std::span<const CellExtent> extents;
};

struct FieldInteractions {
  std::vector<std::int64_t> far;
  std::vector<std::int64_t> near;
  std::vector<std::int64_t> parent_neighbours;  // P and its neighbours, in cell order
};

// Fills `out` for `target` (a cell of level 2 or deeper); the vectors are reused.
void collect_field_interactions(const FieldTree& tree, const FieldInteractionRule& rule, std::int64_t target,
                                FieldInteractions& out);

}  // namespace orvanta
