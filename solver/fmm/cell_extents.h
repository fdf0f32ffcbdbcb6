#pragma once
// What the elements and the target points of an octree cell really occupy.
//
// A cell holds the elements whose centroids fall into it, but an element reaches out of
// its cell by up to its own size, which on a graded mesh can be many cells. The lists of
// the octrees decide from cell coordinates alone which cells are far enough apart to meet
// through expansions; that is sound only when the elements fit their cells. The extent of
// a cell records the real reach of its elements, and where its target points lie, so that
// every translation the lists ask for can be checked against them (translation_rule.h).
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/element_integrals.h"
#include "solver/common/geometry_types.h"
#include "solver/fmm/octree.h"

namespace orvanta {

struct CellExtent {
  // The cell's elements, the sources of its expansions.
  double radius = 0.0;  // farthest vertex of the cell's elements from the cell centre
  Box3 vertices;        // bounding box of those vertices
  // Bounding box of the zones in which a target integrates one of the elements over
  // sub-triangles (near_distance_ratio times its longest edge around its centroid):
  // an expansion, formed from the plain rule points, cannot stand in for that.
  Box3 near_zone;
  // The cell's target points, where its expansions are evaluated.
  double target_radius = 0.0;  // farthest target point from the cell centre
  Box3 targets;                // bounding box of the target points
};

// The extent of every cell of `tree` (a cell without elements or targets gets empty boxes
// for them). `elements` are the model's triangles in element order.
std::vector<CellExtent> measure_cell_extents(const Octree& tree, std::span<const SourceTriangle> elements,
                                             const TargetRuns& targets);

// The largest convergence ratio a translation may have: the worst that two cells reach
// when their elements fit them. The multipole of a cell (side 2h) is translated to a cell
// of side h one empty cell of side h away: its vertices lie within sqrt(3) h of its centre
// and the target cube starts 2 h from it. Likewise a cell of side h/2 translated to a
// cell of side h half a side away: the target's corners lie sqrt(3)/2 h from its centre,
// the source cube starts h from it.
inline constexpr double largest_translation_ratio = 0.8660254037844386;

// Whether a cell's elements sit off its centre: the centre lies farther from the middle of
// their vertices' box than that box's half diagonal, so that all of them lie to one side of
// it (a small body in the corner of a large cell). Elements that fit their cell surround
// its centre.
bool elements_off_centre(const CellExtent& extent, const Point3& centre);

// Distance from a point to a box (0 inside it).
double distance_to_box(const Point3& x, const Box3& box);
bool boxes_overlap(const Box3& a, const Box3& b);

}  // namespace orvanta
