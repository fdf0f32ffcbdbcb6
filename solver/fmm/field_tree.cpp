/*
 * Builds the field octree breadth-first, level by level. Each split cell appends its children
 * after all existing cells, so the cells of level l + 1 run from level_start[l + 1] to
 * level_start[l + 2]. Splitting regroups the parent's runs of element_perm and point_perm by
 * octant. The children take consecutive subranges of those runs in octant order, which keeps every
 * cell's items contiguous. Both limits are checked as cells are appended. Afterwards empty
 * trailing levels are closed off and a code index is built for lookups by level and coordinates.
 */
#include "solver/fmm/field_tree.h"

#include <algorithm>

#include "solver/fmm/octant_partition.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// The children fields start at zero; split_cell fills them once the children exist.
std::int64_t append_cell(FieldTree& tree, std::int64_t level, std::int64_t code, std::int64_t parent,
                         std::int64_t elem_start, std::int64_t elem_count, std::int64_t point_start,
                         std::int64_t point_count) {
  tree.cell_level.push_back(level);
  tree.cell_code.push_back(code);
  tree.cell_parent.push_back(parent);
  tree.cell_elem_start.push_back(elem_start);
  tree.cell_elem_count.push_back(elem_count);
  tree.cell_point_start.push_back(point_start);
  tree.cell_point_count.push_back(point_count);
  tree.cell_first_child.push_back(0);
  tree.cell_child_count.push_back(0);
  return tree.cell_count() - 1;
}

bool splits(const FieldTree& tree, std::int64_t u, std::int64_t level, std::int64_t max_leaf_elements) {
  const std::int64_t ne = tree.cell_elem_count[u];
  const std::int64_t np = tree.cell_point_count[u];
  // Levels 0 and 1 always split when not empty, so every element and point reaches level 2, where
  // the interaction lists begin.
  return ne > max_leaf_elements || np > max_leaf_elements || (level <= 1 && ne + np > 0);
}

// Appends the children of cell u (level l) in octant order, with the two limit checks.
void split_cell(FieldTree& tree, std::int64_t u, std::int64_t l, std::span<const Point3> centroids,
                std::span<const Point3> field_points, const FieldTreeLimits& limits, std::int64_t& leaves) {
  const CellCoordinates index = tree.coordinates(u);
  const Point3 centre = tree.centre(u);
  const auto elements = std::span(tree.element_perm).subspan(tree.cell_elem_start[u], tree.cell_elem_count[u]);
  const auto points = std::span(tree.point_perm).subspan(tree.cell_point_start[u], tree.cell_point_count[u]);
  // The children's ranges below are cut consecutively from these counts in octant order.
  const OctantCounts element_counts = fmm_split_into_octants(centroids, elements, centre);
  const OctantCounts point_counts = fmm_split_into_octants(field_points, points, centre);

  // The children are appended right after all current cells, so they form one contiguous block.
  tree.cell_first_child[u] = tree.cell_count();
  std::int64_t elem_start = tree.cell_elem_start[u];
  std::int64_t point_start = tree.cell_point_start[u];
  for (int o = 0; o < 8; ++o) {
    const std::int64_t ne = element_counts[o];
    const std::int64_t np = point_counts[o];
    if (ne == 0 && np == 0) continue;
    // The + 1 counts the cell about to be appended; the root is already counted.
    if (tree.cell_count() + 1 > limits.ncellmx) textio::stop_run("exceed maximum cell number");
    append_cell(tree, l + 1, orvanta::cell_code(child_coordinates(index, o), l + 1), u, elem_start, ne, point_start,
                np);
    elem_start += ne;
    point_start += np;
    tree.nlevels = std::max(tree.nlevels, l + 1);
    // This mirrors the split test one level down. With max_leaf_elements 20, a child holding 15
    // elements and 30 points is not a leaf, because its points exceed the cap.
    const bool leaf = (ne <= limits.max_leaf_elements && np <= limits.max_leaf_elements) || l == limits.max_level - 1;
    // Children on level 1 (l = 0) are not counted, since they always split.
    if (l >= 1 && leaf) {
      if (leaves >= limits.nleafmx) textio::stop_run("exceed maximum leaf number");
      ++leaves;
    }
  }
  // Octants with neither elements nor points were skipped, so the count can be below 8.
  tree.cell_child_count[u] = tree.cell_count() - tree.cell_first_child[u];
}

}  // namespace

FieldTree fmm_build_field_tree(std::span<const Point3> centroids, std::span<const Point3> field_points,
                               const Point3& corner, double size, const FieldTreeLimits& limits) {
  FieldTree tree;
  tree.cube = {corner, size};
  const auto nelem = static_cast<std::int64_t>(centroids.size());
  const auto nfield = static_cast<std::int64_t>(field_points.size());
  tree.element_perm.resize(static_cast<std::size_t>(nelem));
  tree.point_perm.resize(static_cast<std::size_t>(nfield));
  for (std::int64_t i = 0; i < nelem; ++i) tree.element_perm[i] = i;
  for (std::int64_t i = 0; i < nfield; ++i) tree.point_perm[i] = i;

  // The root is its own parent and has code 0.
  append_cell(tree, 0, 0, 0, 0, nelem, 0, nfield);
  // Every entry starts at 1, so level 0 holds only the root.
  tree.level_start.assign(static_cast<std::size_t>(std::max<std::int64_t>(limits.max_level, 1) + 2), 1);
  tree.level_start[0] = 0;
  tree.nlevels = 1;

  std::int64_t leaves = 0;
  for (std::int64_t l = 0; l < limits.max_level; ++l) {
    // The previous level built no cells, so nothing remains to split.
    if (tree.level_start[l + 1] == tree.level_start[l]) break;
    for (std::int64_t u = tree.level_start[l]; u < tree.level_start[l + 1]; ++u) {
      if (splits(tree, u, l, limits.max_leaf_elements)) split_cell(tree, u, l, centroids, field_points, limits, leaves);
    }
    tree.level_start[l + 2] = tree.cell_count();
  }
  // Levels past the last one built are empty.
  for (std::size_t l = 1; l < tree.level_start.size(); ++l) {
    // Entries past an early break keep their initial 1. Example: [0, 1, 9, 73, 1, 1] becomes [0,
    // 1, 9, 73, 73, 73].
    tree.level_start[l] = std::max(tree.level_start[l], tree.level_start[l - 1]);
  }
  // find_cell_at relies on this index to locate a cell from its level and coordinates.
  tree.code_index = CellCodeIndex(tree.cell_code, tree.level_start);
  return tree;
}

}  // namespace orvanta
