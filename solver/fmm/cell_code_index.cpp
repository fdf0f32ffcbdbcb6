/*
 * Keeps, for each octree level, a code-sorted list of (code, cell) pairs, so that find can
 * binary-search that level's slice instead of scanning it.
 */
#include "solver/fmm/cell_code_index.h"

#include <algorithm>

namespace orvanta {

CellCodeIndex::CellCodeIndex(std::span<const std::int64_t> cell_code, std::span<const std::int64_t> level_start)
    : level_start_(level_start.begin(), level_start.end()), sorted_(cell_code.size()) {
  for (std::size_t c = 0; c < cell_code.size(); ++c) sorted_[c] = {cell_code[c], static_cast<std::int64_t>(c)};
  for (std::size_t l = 0; l + 1 < level_start_.size(); ++l) {
    std::sort(sorted_.begin() + level_start_[l], sorted_.begin() + level_start_[l + 1]);
  }
}

std::int64_t CellCodeIndex::find(std::int64_t level, std::int64_t code) const {
  if (level < 0 || level + 1 >= static_cast<std::int64_t>(level_start_.size())) return -1;
  const auto begin = sorted_.begin() + level_start_[level];
  const auto end = sorted_.begin() + level_start_[level + 1];
  // The probe's cell -1 lies below any real cell index, so lower_bound lands on the first pair
  // with this code, if there is one.
  const auto it = std::lower_bound(begin, end, std::array<std::int64_t, 2>{code, -1});
  return it != end && (*it)[0] == code ? (*it)[1] : -1;
}

}  // namespace orvanta
