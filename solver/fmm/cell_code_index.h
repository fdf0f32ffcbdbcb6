#pragma once
// Finds a cell of an octree level by its code. Both octrees number their cells level by
// level in the order of their parents, which is not code order, so each level keeps its
// (code, cell) pairs sorted by code for a binary search.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvanta {

class CellCodeIndex {
 public:
  CellCodeIndex() = default;
  // Cells of level l are level_start[l] .. level_start[l+1] - 1.
  CellCodeIndex(std::span<const std::int64_t> cell_code, std::span<const std::int64_t> level_start);

  // The cell of `level` with `code`, or -1 when there is none (or no such level).
  std::int64_t find(std::int64_t level, std::int64_t code) const;

 private:
  std::vector<std::int64_t> level_start_;
  std::vector<std::array<std::int64_t, 2>> sorted_;  // (code, cell), ascending within each level
};

}  // namespace orvanta
