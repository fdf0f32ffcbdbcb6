#pragma once
// What the elements of an octree cell really occupy, and whether a translation between two
// cells converges.
//
// A cell holds the elements whose centroids fall into it, but an element reaches out of
// its cell by up to its own size, which on a graded mesh can be many cells. The lists of
// the octrees decide from cell coordinates alone which cells are far enough apart to meet
// through expansions; that is sound only when the elements fit their cells. The extent of
// a cell records the real reach of its elements so that every translation the lists ask
// for can be checked against it (`translation_converges`); a pair that fails is taken
// through the source's children, and directly at its leaves.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/element_integrals.h"
#include "solver/common/geometry_types.h"
#include "solver/fmm/octree_cell.h"

namespace orvanta {

struct Box3 {
  Point3 lower{};
  Point3 upper{};
};

struct CellExtent {
  double radius = 0.0;  // farthest vertex of the cell's elements from the cell centre
  Box3 vertices;        // bounding box of those vertices
  // Bounding box of the zones in which a target integrates one of the elements over
  // sub-triangles (near_distance_ratio times its longest edge around its centroid):
  // an expansion, formed from the plain rule points, cannot stand in for that.
  Box3 near_zone;
};

// The cells of an octree with the elements they hold: cell c is at (cell_code[c],
// cell_level[c]) of `cube`, and its elements are element_perm[cell_elem_start[c] ..
// + cell_elem_count[c]).
struct CellElementRuns {
  OctreeCube cube;
  std::span<const std::int64_t> cell_code;
  std::span<const std::int64_t> cell_level;
  std::span<const std::int64_t> cell_elem_start;
  std::span<const std::int64_t> cell_elem_count;
  std::span<const std::int64_t> element_perm;
};

// The element runs of either octree, which name these fields alike.
template <typename Tree>
CellElementRuns element_runs_of(const Tree& tree) {
  return {tree.cube, tree.cell_code, tree.cell_level, tree.cell_elem_start, tree.cell_elem_count, tree.element_perm};
}

// The extent of every cell (a cell without elements gets an empty one). `elements` are the
// model's triangles in element order.
std::vector<CellExtent> measure_cell_extents(const CellElementRuns& cells, std::span<const SourceTriangle> elements);

// The largest convergence ratio a translation may have: the worst that two cells reach
// when their elements fit them. The multipole of a cell (side 2h) is translated to a cell
// of side h one empty cell of side h away: its vertices lie within sqrt(3) h of its centre
// and the target cube starts 2 h from it. Likewise a cell of side h/2 translated to a
// cell of side h half a side away: the target's corners lie sqrt(3)/2 h from its centre,
// the source cube starts h from it.
inline constexpr double largest_translation_ratio = 0.8660254037844386;

// How fast a translation of `source` (about `source_centre`) into a local expansion about
// the centre of the cube `target` (side `target_side`) converges over that cube, on each
// side: the multipole side is the source's farthest vertex over the distance from its
// centre to the nearest point of the target cube; the local side is the distance of the
// target cube's corners from its centre over the distance to the source's nearest vertex.
// The truncation error of an expansion of order p falls like the ratio to the power p.
struct TranslationRatios {
  double multipole = 0.0;
  double local = 0.0;
};
TranslationRatios translation_ratios(const CellExtent& source, const Point3& source_centre,
                                     const Point3& target_centre, double target_side);

// Whether that translation converges on both sides with at most `largest_translation_ratio`,
// and no point of the target cube needs the near-singular integration of one of the
// source's elements. Cells whose elements fit them pass every translation the lists of both
// octrees make.
bool translation_converges(const CellExtent& source, const Point3& source_centre, const Point3& target_centre,
                           double target_side);

}  // namespace orvanta
