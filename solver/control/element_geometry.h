#pragma once
// Element centroids and normals, the bounding cube of the boundary mesh and the cube of
// the mesh and the field points together.
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// The width of the triangle x1, x2, x3: twice its area over its longest edge, its height
// above that edge. Tests of nearness measure by it, so that a needle's length does not
// widen what counts as near it.
double triangle_width(const Point3& x1, const Point3& x2, const Point3& x3);

// Per node the distance within which another node is at its place, a small fraction of the
// width of the narrowest element that uses it (0 for a node that no element uses): copies
// made by rounding lie that close, gaps a model means to have far wider.
std::vector<double> place_radii(const BoundaryModel& model);

// Fills centroid, normal, box_corner, box_size, surface_area, field_box_corner and
// field_box_size.
// The normal follows the vertex order: (x2 - x1) x (x3 - x1), unit length. A degenerate
// element stops the run, and so do elements on the three vertices of earlier ones (all of
// them named in one stop); so does, in the half space, a model on both sides of the symmetry plane (naming a node on
// each side), an element lying in it or a field point beyond it.
void compute_element_geometry(BoundaryModel& model, const RunParameters& run);

}  // namespace orvanta
