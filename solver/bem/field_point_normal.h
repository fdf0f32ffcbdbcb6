#pragma once
// The normal at each field point, taken from the field cells (quadrilaterals) that list it.
#include <vector>

#include "solver/common/boundary_model.h"

namespace orvanta {

// Per field point: the mean of the unit normals of its cells, divided by its length, so
// that a point on a fold of the field mesh still measures its velocity along a unit
// vector. A cell's normal is (x2 - x1) x (x4 - x1) made unit (the third point is not used).
// A point in no cell, a point whose cell normals cancel, and a cell whose points 1, 2 and 4
// are collinear give the zero vector, so the normal derivative there is 0.
std::vector<Point3> field_point_normal(const BoundaryModel& model);

}  // namespace orvanta
