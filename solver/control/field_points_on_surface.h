#pragma once
// Field points lying on the boundary surface. There the representation formula gives the
// mean of the values on its two sides (half the pressure of a rigid surface) and the
// velocity of a singular integral, so such a point is refused before the first frequency.
// Points near the surface but off it keep the near-singular evaluation.
#include <cstdint>
#include <vector>

#include "solver/common/boundary_model.h"

namespace orvanta {

// A point is on an element when it lies closer to the (closed) triangle than this
// fraction of the element's width (its height over its longest edge, so that a needle's
// length does not widen it). Above the middle of an element the evaluation keeps the
// pressure down to a few millionths of the width, but the velocity only down to about
// this height: closer in, it is off by 10 % and more.
inline constexpr double on_surface_fraction = 1e-5;

// For every field point the first element (in file order) that it lies on, or -1. The
// elements are bucketed by their boxes on grids of several cell sizes, each element on
// the grid whose cells are as large as its box, so that a point meets only the few
// elements around it, on graded meshes too. Only the elements themselves count: in a half
// space the field points beyond the symmetry plane are refused already, and a point on
// the model's side or in the plane is no closer to the image of an element than to the
// element itself.
std::vector<std::int64_t> elements_under_field_points(const BoundaryModel& model);

// Stops the run when a field point lies on an element, naming the first such point and
// the first element it lies on.
void check_field_points_off_surface(const BoundaryModel& model);

}  // namespace orvanta
