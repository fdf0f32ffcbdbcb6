#pragma once
// The adaptive octree of one FMM solve. The element centroids are sorted into the cells
// of the bounding cube; a cell is split when it holds more than `max_leaf_elements`
// elements (cells of levels 0 and 1 always), down to `max_level`. Every cell of level 2
// and deeper carries the lists of partner cells the product works through
// (interaction_lists.h).
//
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/octree.h"

namespace orvanta {

// The leaf-block store may always take this many words, whatever smaller nstk is given.
inline constexpr std::int64_t fmm_least_temp_limit = 100'000'000;

// The values of input.fmm that shape the tree, and the limit of the leaf-block store.
struct SolveTreeLimits {
  std::int64_t max_leaf_elements = 0;
  std::int64_t max_level = 0;
  std::int64_t ncellmx = 0;
  std::int64_t nleafmx = 0;
  std::int64_t temp_limit = 0;  // largest sum of n(n+1) over the leaves
};

struct InteractionLists {
  CellLists near;         // leaves adjacent to a leaf target, the target itself included
  CellLists interaction;  // separated cells of the target's level, and big separated cells one level up
  CellLists fine;         // separated finer cells whose parents are adjacent to a leaf target
  CellLists coarse;       // separated coarser leaves
};

struct SolveTree : Octree {
  std::int64_t max_leaf_elements = 0;

  // Leaf j (level by level, in cell order) and the start of its n x n self block in the
  // leaf-block store; `leaf_block_words` = sum of n(n+1) over the leaves.
  std::vector<std::int64_t> leaf_cells;
  std::vector<std::int64_t> leaf_block_offset;
  std::vector<std::int64_t> cell_leaf;  // a leaf cell's number j, -1 for the other cells
  std::int64_t leaf_block_words = 0;

  InteractionLists lists;

  std::int64_t leaf_count() const { return static_cast<std::int64_t>(leaf_cells.size()); }

  // A cell of level 2 or deeper that holds at most max_leaf_elements elements or lies on
  // the deepest level.
  bool is_leaf(std::int64_t c) const {
    return cell_level[c] >= 2 && (cell_elem_count[c] <= max_leaf_elements || cell_level[c] == nlevels);
  }
  bool is_big(std::int64_t c) const { return cell_elem_count[c] > max_leaf_elements; }

  // The collocation points of the elements, the targets of the product.
  TargetRuns targets(std::span<const Point3> centroid) const {
    return {element_perm, cell_elem_start, cell_elem_count, centroid};
  }
};

// Builds the tree over the centroids, with its lists. Stops the run when the tree needs
// more cells than ncellmx, more leaves than nleafmx, or leaf blocks beyond temp_limit.
SolveTree fmm_build_solve_tree(std::span<const Point3> centroid, const OctreeCube& cube,
                               const SolveTreeLimits& limits);

}  // namespace orvanta
