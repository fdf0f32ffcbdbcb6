#pragma once
// Splits the items of one octree cell into its eight octants. Both tree builders use it:
// the solve tree on element centroids, the field tree on centroids and on field points.
#include <array>
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

// Octant o (0..7) = bx + 2 by + 4 bz, a bit being 1 where the coordinate is greater than
// the centre's. An item on a dividing plane goes to the lower side; a NaN coordinate
// compares false and goes to the upper side.
using OctantCounts = std::array<std::int64_t, 8>;

// Reorders `items` (0-based indices into `coordinates`) in place so that they run grouped by
// octant 0..7, and returns the size of each group. The partition is one forward pass per
// axis, z first, then y, then x: the lower part keeps its relative order, the upper part
// need not.
OctantCounts fmm_split_into_octants(std::span<const Point3> coordinates,
                                    std::span<std::int64_t> items, const Point3& centre);

}  // namespace orvanta
