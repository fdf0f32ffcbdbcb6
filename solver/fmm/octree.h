#pragma once
// What both octrees of the fast multipole method are made of: the cells of the cube, level
// by level, with the boundary elements (by centroid) sorted into them. The solve tree adds
// its leaves and lists, the field tree its field points; everything that only needs cells
// and elements (extents, the translate-or-descend rule, the pair plan, the expansion
// layout and both passes) works on this part alone.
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

// The cells of level 1 all touch each other: translations, and with them the expansions
// that carry a field between cells, begin at level 2.
inline constexpr std::int64_t first_translated_level = 2;

struct Octree {
  OctreeCube cube;
  std::int64_t nlevels = 0;  // deepest level that holds cells
  // Cells of level l are level_start[l] .. level_start[l+1] - 1, l = 0..nlevels.
  std::vector<std::int64_t> level_start;
  std::vector<std::int64_t> element_perm;  // tree position -> element

  std::vector<std::int64_t> cell_code;
  std::vector<std::int64_t> cell_level;
  std::vector<std::int64_t> cell_parent;       // the root is its own parent
  std::vector<std::int64_t> cell_first_child;  // the children run on in cell order
  std::vector<std::int64_t> cell_child_count;  // 0 for a cell the build did not split
  std::vector<std::int64_t> cell_elem_start;   // first tree position of the cell's elements
  std::vector<std::int64_t> cell_elem_count;

  CellCodeIndex code_index;

  std::int64_t cell_count() const { return static_cast<std::int64_t>(cell_code.size()); }
  bool has_children(std::int64_t c) const { return cell_child_count[c] > 0; }
  std::int64_t first_child(std::int64_t c) const { return cell_first_child[c]; }
  std::int64_t child_end(std::int64_t c) const { return cell_first_child[c] + cell_child_count[c]; }

  // Tree positions of a cell's elements.
  std::int64_t first(std::int64_t c) const { return cell_elem_start[c]; }
  std::int64_t count(std::int64_t c) const { return cell_elem_count[c]; }
  std::span<const std::int64_t> elements_of(std::int64_t c) const {
    return std::span<const std::int64_t>(element_perm)
        .subspan(static_cast<std::size_t>(cell_elem_start[c]), static_cast<std::size_t>(cell_elem_count[c]));
  }

  double cell_size(std::int64_t c) const { return cube.cell_size(cell_level[c]); }
  CellCoordinates coordinates(std::int64_t c) const { return cell_coordinates(cell_code[c], cell_level[c]); }
  Point3 centre(std::int64_t c) const { return cube.centre(cell_code[c], cell_level[c]); }

  // The cell of `level` with `code`, or -1 when there is none.
  std::int64_t find_cell(std::int64_t level, std::int64_t code) const { return code_index.find(level, code); }
  // The cell at integer position `at` of `level`, or -1 where there is none (positions
  // outside the cube included).
  std::int64_t find_cell_at(std::int64_t level, const CellCoordinates& at) const {
    const std::int64_t L = cells_per_side(level);
    for (const std::int64_t a : at) {
      if (a < 0 || a >= L) return -1;
    }
    return code_index.find(level, orvanta::cell_code(at, level));
  }
};

// Per cell, a list of cell numbers.
struct CellLists {
  std::vector<std::int64_t> start;  // cell c's entries are cells[start[c] .. start[c+1])
  std::vector<std::int64_t> cells;

  std::span<const std::int64_t> of(std::int64_t c) const {
    return std::span<const std::int64_t>(cells).subspan(static_cast<std::size_t>(start[c]),
                                                         static_cast<std::size_t>(start[c + 1] - start[c]));
  }
};

// The points a tree's expansions are evaluated at, as runs over its cells: the solve tree's
// are its elements' collocation points, the field tree's its field points.
struct TargetRuns {
  std::span<const std::int64_t> perm;   // tree position -> point
  std::span<const std::int64_t> start;  // per cell, its first tree position
  std::span<const std::int64_t> count;  // per cell
  std::span<const Point3> position;     // per point

  std::span<const std::int64_t> of(std::int64_t c) const {
    return perm.subspan(static_cast<std::size_t>(start[c]), static_cast<std::size_t>(count[c]));
  }
};

}  // namespace orvanta
