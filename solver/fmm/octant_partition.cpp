#include "solver/fmm/octant_partition.h"

#include <utility>

namespace orvanta {

namespace {

// Moves every item whose coordinate `axis` is not above `plane` to the front, in one
// forward pass, and returns the size of that lower part. A NaN compares false and stays
// in the upper part.
std::size_t partition_on_axis(std::span<const Point3> coordinates, std::span<std::int64_t> items,
                              int axis, double plane) {
  std::size_t lower = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (coordinates[static_cast<std::size_t>(items[i])][axis] <= plane) {
      if (i != lower) std::swap(items[i], items[lower]);
      ++lower;
    }
  }
  return lower;
}

// Splits `items` along the axes axis, axis-1, ..., 0 and writes the 2^(axis+1) counts from
// `counts` on; the octant bit of an axis is its weight 2^axis.
void split_recursively(std::span<const Point3> coordinates, std::span<std::int64_t> items,
                       const Point3& centre, int axis, std::span<std::int64_t> counts) {
  if (items.empty()) {
    for (auto& c : counts) c = 0;
    return;
  }
  const std::size_t lower = partition_on_axis(coordinates, items, axis, centre[axis]);
  const std::size_t half = counts.size() / 2;
  if (axis == 0) {
    counts[0] = static_cast<std::int64_t>(lower);
    counts[1] = static_cast<std::int64_t>(items.size() - lower);
    return;
  }
  split_recursively(coordinates, items.first(lower), centre, axis - 1, counts.first(half));
  split_recursively(coordinates, items.subspan(lower), centre, axis - 1, counts.subspan(half));
}

}  // namespace

OctantCounts fmm_split_into_octants(std::span<const Point3> coordinates,
                                    std::span<std::int64_t> items, const Point3& centre) {
  OctantCounts counts{};
  split_recursively(coordinates, items, centre, 2, counts);
  return counts;
}

}  // namespace orvanta
