#pragma once
// Cells of an octree over a cube with corner c0 and side s, as both the solve tree and the
// field tree number them: the root is level 0; level l has L = 2^l cells per side of width
// s / L; a cell's integer coordinates (ix, iy, iz), 0 <= i < L, give its code
// ix + L (iy + L iz). Codes fit 64 bits up to level 20.
#include <array>
#include <cstdint>

#include "solver/common/geometry_types.h"

namespace orvanta {

using CellIndex = std::array<std::int64_t, 3>;

constexpr std::int64_t cells_per_side(std::int64_t level) { return std::int64_t{1} << level; }

constexpr std::int64_t encode_cell(const CellIndex& i, std::int64_t level) {
  const std::int64_t L = cells_per_side(level);
  return i[0] + L * (i[1] + L * i[2]);
}

constexpr CellIndex decode_cell(std::int64_t code, std::int64_t level) {
  const std::int64_t L = cells_per_side(level);
  return {code % L, (code / L) % L, (code / L / L) % L};
}

// Child octant o = bx + 2 by + 4 bz (a bit 1 on the upper side of its axis).
constexpr CellIndex child_cell(const CellIndex& parent, int octant) {
  return {2 * parent[0] + (octant & 1), 2 * parent[1] + ((octant >> 1) & 1), 2 * parent[2] + ((octant >> 2) & 1)};
}

constexpr CellIndex parent_cell(const CellIndex& i) { return {i[0] / 2, i[1] / 2, i[2] / 2}; }

// Corner + (i + 0.5) s / 2^l per axis.
inline Point3 cell_centre(const Point3& corner, double size, std::int64_t level, const CellIndex& i) {
  const double width = size / static_cast<double>(cells_per_side(level));
  return {corner[0] + (static_cast<double>(i[0]) + 0.5) * width, corner[1] + (static_cast<double>(i[1]) + 0.5) * width,
          corner[2] + (static_cast<double>(i[2]) + 0.5) * width};
}

// Two cells of one level that are neighbours (the cell itself included): their
// coordinates differ by at most 1 on every axis.
constexpr bool cells_adjacent(const CellIndex& a, const CellIndex& b) {
  for (int d = 0; d < 3; ++d) {
    const std::int64_t offset = a[d] - b[d];
    if (offset < -1 || offset > 1) return false;
  }
  return true;
}

}  // namespace orvanta
