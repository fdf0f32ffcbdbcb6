#pragma once
// The octree of the field-point evaluation, built over the boundary elements (by centroid)
// and the field points together over the field-point cube, so that every cell knows the
// elements that radiate and the points that receive. The points of a cell are a
// contiguous run of `point_perm`, as its elements are of `element_perm`. Its level_start
// runs on to max(max_level, 1) + 1, the levels past nlevels being empty.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/octree.h"

namespace orvanta {

struct FieldTreeLimits {
  std::int64_t max_level = 0;
  std::int64_t max_leaf_elements = 0;  // most elements, and most points, in a leaf
  std::int64_t ncellmx = 0;            // most cells, the root included
  std::int64_t nleafmx = 0;            // most leaves on levels 2 and deeper
};

struct FieldTree : Octree {
  std::vector<std::int64_t> point_perm;  // field-point numbers (0-based) in tree order
  std::vector<std::int64_t> cell_point_start;
  std::vector<std::int64_t> cell_point_count;

  // A cell the build did not split (every cell of the deepest level among them).
  bool is_leaf(std::int64_t c) const { return cell_child_count[c] == 0; }
  std::span<const std::int64_t> points_of(std::int64_t c) const {
    return std::span(point_perm).subspan(cell_point_start[c], cell_point_count[c]);
  }
  TargetRuns targets(std::span<const Point3> field_xyz) const {
    return {point_perm, cell_point_start, cell_point_count, field_xyz};
  }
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
