#pragma once
// The adaptive octree of one FMM solve. The element centroids are sorted into the cells
// of the bounding cube; a cell is split when it holds more than `max_leaf_elements`
// elements (cells of levels 0 and 1 always), down to `max_level`. Every cell of level 2
// and deeper carries the lists of partner cells the product works through
// (interaction_lists.h).
//
// All indices are 0-based: cells are numbered level by level from the root (cell 0), and
// within a level in the order of their parents, the children of one parent in octant
// order, so the children of a cell are consecutive. The elements of a cell are one
// contiguous run of `element_perm` (tree order), the runs of its children following each
// other in octant order.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/cell_code_index.h"
#include "solver/fmm/octree_cell.h"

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

// A cell's partners, as lists of cell numbers per cell (empty for levels 0 and 1).
struct CellLists {
  std::vector<std::int64_t> start;  // cell c's entries are cells[start[c] .. start[c+1])
  std::vector<std::int64_t> cells;

  std::span<const std::int64_t> of(std::int64_t c) const {
    return std::span<const std::int64_t>(cells).subspan(static_cast<std::size_t>(start[c]),
                                                         static_cast<std::size_t>(start[c + 1] - start[c]));
  }
};

struct InteractionLists {
  CellLists near;         // leaves adjacent to a leaf target, the target itself included
  CellLists interaction;  // separated cells of the target's level, and big separated cells one level up
  CellLists fine;         // separated finer cells whose parents are adjacent to a leaf target
  CellLists coarse;       // separated coarser leaves
};

struct SolveTree {
  OctreeCube cube;
  std::int64_t max_leaf_elements = 0;
  std::int64_t nlevels = 0;  // deepest level that holds cells
  // Cells of level l are level_start[l] .. level_start[l+1] - 1, l = 0..nlevels.
  std::vector<std::int64_t> level_start;
  std::vector<std::int64_t> element_perm;  // tree position -> element

  std::vector<std::int64_t> cell_code;
  std::vector<std::int64_t> cell_level;
  std::vector<std::int64_t> cell_elem_start;  // first tree position
  std::vector<std::int64_t> cell_elem_count;
  std::vector<std::int64_t> cell_parent;  // the root is its own parent
  std::vector<std::int64_t> cell_first_child;
  std::vector<std::int64_t> cell_child_count;

  // Leaf j (level by level, in cell order) and the start of its n x n self block in the
  // leaf-block store; `leaf_block_words` = sum of n(n+1) over the leaves.
  std::vector<std::int64_t> leaf_cells;
  std::vector<std::int64_t> leaf_block_offset;
  std::vector<std::int64_t> cell_leaf;  // a leaf cell's number j, -1 for the other cells
  std::int64_t leaf_block_words = 0;

  CellCodeIndex code_index;

  InteractionLists lists;

  std::int64_t cell_count() const { return static_cast<std::int64_t>(cell_code.size()); }
  std::int64_t leaf_count() const { return static_cast<std::int64_t>(leaf_cells.size()); }

  // A cell of level 2 or deeper that holds at most max_leaf_elements elements or lies on
  // the deepest level.
  bool is_leaf(std::int64_t c) const {
    return cell_level[c] >= 2 && (cell_elem_count[c] <= max_leaf_elements || cell_level[c] == nlevels);
  }
  bool is_big(std::int64_t c) const { return cell_elem_count[c] > max_leaf_elements; }

  // Tree positions of a cell's elements.
  std::int64_t first(std::int64_t c) const { return cell_elem_start[c]; }
  std::int64_t count(std::int64_t c) const { return cell_elem_count[c]; }
  std::span<const std::int64_t> elements_of(std::int64_t c) const {
    return std::span<const std::int64_t>(element_perm)
        .subspan(static_cast<std::size_t>(cell_elem_start[c]), static_cast<std::size_t>(cell_elem_count[c]));
  }

  CellCoordinates coordinates(std::int64_t c) const { return cell_coordinates(cell_code[c], cell_level[c]); }
  Point3 centre(std::int64_t c) const { return cube.centre(cell_code[c], cell_level[c]); }

  // The cell of `level` with `code`, or -1 when there is none.
  std::int64_t find_cell(std::int64_t level, std::int64_t code) const { return code_index.find(level, code); }
};

// Builds the tree over the centroids, with its lists. Stops the run when the tree needs
// more cells than ncellmx, more leaves than nleafmx, or leaf blocks beyond temp_limit.
SolveTree fmm_build_solve_tree(std::span<const Point3> centroid, const OctreeCube& cube,
                               const SolveTreeLimits& limits);

}  // namespace orvanta
