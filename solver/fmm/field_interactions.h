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
// The far cells are candidates: the pair plan (interaction_plan.h) translates each only
// where the translation rule lets it, and descends otherwise.
#include <cstdint>
#include <vector>

#include "solver/fmm/field_tree.h"
#include "solver/fmm/interaction_plan.h"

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

struct FieldInteractions {
  std::vector<std::int64_t> far;
  std::vector<std::int64_t> near;
  std::vector<std::int64_t> parent_neighbours;  // P and its neighbours, in cell order
};

// Fills `out` for `target` (a cell of level 2 or deeper); the vectors are reused.
void collect_field_interactions(const FieldTree& tree, std::int64_t max_leaf_elements, std::int64_t target,
                                FieldInteractions& out);

// The lists as the pair plan takes them: the far cells judged, then the near cells direct.
// The tree must outlive the result.
PlanCandidates field_plan_candidates(const FieldTree& tree, std::int64_t max_leaf_elements);

}  // namespace orvanta
