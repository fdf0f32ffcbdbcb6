/*
 * Measures, for every octree cell in parallel, how far its elements and target points really
 * reach. It records the farthest vertex from the centre with the vertices' box, the box of the
 * elements' near-integration cubes, and the farthest target with the targets' box. Boxes start
 * inverted, so the first include sets them and a cell with nothing keeps an inverted box.
 */
#include "solver/fmm/cell_extents.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// An inverted box overlaps nothing and lies at infinite distance from any point.
Box3 empty_box() { return {{infinity, infinity, infinity}, {-infinity, -infinity, -infinity}}; }

void include(Box3& box, const Point3& lower, const Point3& upper) {
  for (int a = 0; a < 3; ++a) {
    box.lower[a] = std::min(box.lower[a], lower[a]);
    box.upper[a] = std::max(box.upper[a], upper[a]);
  }
}

double distance_squared(const Point3& a, const Point3& b) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

}  // namespace

std::vector<CellExtent> measure_cell_extents(const Octree& tree, std::span<const SourceTriangle> elements,
                                             const TargetRuns& targets) {
  const std::int64_t count = tree.cell_count();
  std::vector<CellExtent> extents(static_cast<std::size_t>(count));
#pragma omp parallel for schedule(dynamic, 64)
  for (std::int64_t c = 0; c < count; ++c) {
    CellExtent extent{0.0, empty_box(), empty_box(), 0.0, empty_box()};
    const Point3 centre = tree.centre(c);
    double radius_squared = 0.0;
    for (const std::int64_t e : tree.elements_of(c)) {
      const SourceTriangle& t = elements[static_cast<std::size_t>(e)];
      for (const Point3* v : {&t.p1, &t.p2, &t.p3}) {
        radius_squared = std::max(radius_squared, distance_squared(*v, centre));
        include(extent.vertices, *v, *v);
      }
      const double longest_squared =
          std::max({distance_squared(t.p1, t.p2), distance_squared(t.p2, t.p3), distance_squared(t.p3, t.p1)});
      Point3 centroid{};
      for (int a = 0; a < 3; ++a) centroid[a] = (t.p1[a] + t.p2[a] + t.p3[a]) / 3.0;
      // Each element adds a cube around its centroid with half side near_distance_ratio times its
      // longest edge. Squared edge lengths are compared first, so only one square root is taken.
      const double reach = near_distance_ratio * std::sqrt(longest_squared);
      include(extent.near_zone, {centroid[0] - reach, centroid[1] - reach, centroid[2] - reach},
              {centroid[0] + reach, centroid[1] + reach, centroid[2] + reach});
    }
    extent.radius = std::sqrt(radius_squared);
    double target_radius_squared = 0.0;
    for (const std::int64_t i : targets.of(c)) {
      const Point3& x = targets.position[static_cast<std::size_t>(i)];
      target_radius_squared = std::max(target_radius_squared, distance_squared(x, centre));
      include(extent.targets, x, x);
    }
    extent.target_radius = std::sqrt(target_radius_squared);
    extents[static_cast<std::size_t>(c)] = extent;
  }
  return extents;
}

bool elements_off_centre(const CellExtent& extent, const Point3& centre) {
  Point3 middle{};
  for (int a = 0; a < 3; ++a) middle[a] = 0.5 * (extent.vertices.lower[a] + extent.vertices.upper[a]);
  // 0.25 times the squared diagonal is the squared half diagonal. For a box from 0 to 2 and centre
  // (4, 1, 1), distance 3 exceeds about 1.73, so the elements count as off centre. An empty box
  // gives NaN and therefore false.
  return distance_squared(middle, centre) > 0.25 * distance_squared(extent.vertices.lower, extent.vertices.upper);
}

double distance_to_box(const Point3& x, const Box3& box) {
  double sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    // Per axis, the gap is how far x lies outside the box's range, and 0 inside it: x = 5 against
    // 0 to 2 gives 3.
    const double gap = std::max({box.lower[a] - x[a], 0.0, x[a] - box.upper[a]});
    sum += gap * gap;
  }
  return std::sqrt(sum);
}

bool boxes_overlap(const Box3& a, const Box3& b) {
  for (int i = 0; i < 3; ++i) {
    // Boxes that only touch count as overlapping.
    if (a.upper[i] < b.lower[i] || a.lower[i] > b.upper[i]) return false;
  }
  return true;
}

}  // namespace orvanta
