#pragma once
// Cells of an octree over a cube (corner c0, side s), as both the solve tree and the
// field tree address them. The root is level 0; level l has L = 2^l cells per side of
// edge s / L. A cell is its level and its code ix + L (iy + L iz), 0 <= ix, iy, iz < L:
// its geometry is never stored. The children of (ix, iy, iz) are (2ix + bx, 2iy + by,
// 2iz + bz) at level l + 1, in octant order o = bx + 2 by + 4 bz.
#include <array>
#include <cstdint>

#include "solver/common/geometry_types.h"

namespace orvanta {

using CellCoordinates = std::array<std::int64_t, 3>;

// Cells per side of a level.
constexpr std::int64_t cells_per_side(std::int64_t level) { return std::int64_t{1} << level; }

constexpr CellCoordinates cell_coordinates(std::int64_t code, std::int64_t level) {
  const std::int64_t L = cells_per_side(level);
  return {code % L, (code / L) % L, (code / L / L) % L};
}

constexpr std::int64_t cell_code(const CellCoordinates& c, std::int64_t level) {
  const std::int64_t L = cells_per_side(level);
  return c[0] + L * (c[1] + L * c[2]);
}

// Coordinates of child octant o (0..7) of the cell at `parent`.
constexpr CellCoordinates child_coordinates(const CellCoordinates& parent, int octant) {
  return {2 * parent[0] + (octant & 1), 2 * parent[1] + ((octant >> 1) & 1), 2 * parent[2] + ((octant >> 2) & 1)};
}

constexpr CellCoordinates parent_coordinates(const CellCoordinates& c) { return {c[0] / 2, c[1] / 2, c[2] / 2}; }

// The octree's cube and the centres of its cells.
struct OctreeCube {
  Point3 corner{};
  double size = 0.0;

  double cell_size(std::int64_t level) const { return size / static_cast<double>(cells_per_side(level)); }

  // corner + (i + 1/2) s / 2^l per axis.
  Point3 centre(std::int64_t code, std::int64_t level) const {
    const CellCoordinates c = cell_coordinates(code, level);
    const double h = cell_size(level);
    return {corner[0] + (static_cast<double>(c[0]) + 0.5) * h, corner[1] + (static_cast<double>(c[1]) + 0.5) * h,
            corner[2] + (static_cast<double>(c[2]) + 0.5) * h};
  }
};

}  // namespace orvanta
