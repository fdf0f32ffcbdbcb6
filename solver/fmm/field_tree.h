#pragma once
// The octree of the field-point evaluation, built over the boundary elements (by centroid)
// and the field points together over the field-point cube, so that every cell knows the
// elements that radiate and the points that receive. Cells are numbered level by level
// (root 0); within a level in the order of their parents, the children of one parent in
// octant order, so a cell's children are one contiguous run of the next level. The
// elements and the points of a cell are contiguous runs of the two permutations.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/cell_code_index.h"
#include "solver/fmm/octree_cell.h"

namespace orvanta {

struct FieldTreeLimits {
  std::int64_t max_level = 0;
  std::int64_t max_leaf_elements = 0;  // most elements, and most points, in a leaf
  std::int64_t ncellmx = 0;            // most cells, the root included
  std::int64_t nleafmx = 0;            // most leaves on levels 2 and deeper
};

struct FieldTree {
  OctreeCube cube;
  std::int64_t nlevels = 1;  // deepest level that holds cells, at least 1

  std::vector<std::int64_t> element_perm;  // element numbers (0-based) in tree order
  std::vector<std::int64_t> point_perm;    // field-point numbers (0-based) in tree order
  // Cells of level l are level_start[l] .. level_start[l+1] - 1 (levels 0 .. max(max_level, 1) + 1).
  std::vector<std::int64_t> level_start;

  std::vector<std::int64_t> cell_level;
  std::vector<std::int64_t> cell_code;
  std::vector<std::int64_t> cell_parent;  // the root is its own parent
  std::vector<std::int64_t> cell_elem_start;
  std::vector<std::int64_t> cell_elem_count;
  std::vector<std::int64_t> cell_point_start;
  std::vector<std::int64_t> cell_point_count;
  std::vector<std::int64_t> cell_child_start;  // first child; children run on in cell order
  std::vector<std::int64_t> cell_child_count;  // 0 for a leaf

  CellCodeIndex code_index;

  std::int64_t cell_count() const { return static_cast<std::int64_t>(cell_code.size()); }
  // A cell the build did not split (every cell of the deepest level among them).
  bool is_leaf(std::int64_t c) const { return cell_child_count[c] == 0; }
  CellCoordinates index_of(std::int64_t c) const { return cell_coordinates(cell_code[c], cell_level[c]); }
  Point3 centre_of(std::int64_t c) const { return cube.centre(cell_code[c], cell_level[c]); }
  std::span<const std::int64_t> elements_of(std::int64_t c) const {
    return std::span(element_perm).subspan(cell_elem_start[c], cell_elem_count[c]);
  }
  std::span<const std::int64_t> points_of(std::int64_t c) const {
    return std::span(point_perm).subspan(cell_point_start[c], cell_point_count[c]);
  }
  // The cell at integer position `i` of `level`, or -1 where there is none.
  std::int64_t find_cell(std::int64_t level, const CellCoordinates& i) const;
};

// Builds the tree over the cube (corner, size). A cell of level l < max_level is split when
// it holds more than max_leaf_elements elements or points, or lies on level 0 or 1 and is
// not empty; an octant without elements and points makes no cell. An item on a dividing
// plane goes to the lower octant. More cells than ncellmx stop the run with "exceed maximum
// cell number", more leaves on levels 2 and deeper than nleafmx with "exceed maximum leaf
// number", both before any field value is computed.
FieldTree fmm_build_field_tree(std::span<const Point3> centroids, std::span<const Point3> field_points,
                               const Point3& corner, double size, const FieldTreeLimits& limits);

}  // namespace orvanta
