#include "solver/fmm/cell_extents.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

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

// Distance from a point to a box (0 inside it).
double distance_to_box(const Point3& x, const Box3& box) {
  double sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double gap = std::max({box.lower[a] - x[a], 0.0, x[a] - box.upper[a]});
    sum += gap * gap;
  }
  return std::sqrt(sum);
}

bool boxes_overlap(const Box3& a, const Box3& b) {
  for (int i = 0; i < 3; ++i) {
    if (a.upper[i] < b.lower[i] || a.lower[i] > b.upper[i]) return false;
  }
  return true;
}

// Rounding must not turn the fitting case, which sits exactly on the largest ratio, away.
constexpr double ratio_slack = 1.0 + 1e-9;

Box3 cube_around(const Point3& centre, double side) {
  const double half = 0.5 * side;
  return {{centre[0] - half, centre[1] - half, centre[2] - half}, {centre[0] + half, centre[1] + half, centre[2] + half}};
}

}  // namespace

std::vector<CellExtent> measure_cell_extents(const CellElementRuns& cells, std::span<const SourceTriangle> elements) {
  const auto count = static_cast<std::int64_t>(cells.cell_code.size());
  std::vector<CellExtent> extents(static_cast<std::size_t>(count));
#pragma omp parallel for schedule(dynamic, 64)
  for (std::int64_t c = 0; c < count; ++c) {
    CellExtent extent{0.0, empty_box(), empty_box()};
    const Point3 centre = cells.cube.centre(cells.cell_code[c], cells.cell_level[c]);
    double radius_squared = 0.0;
    const std::int64_t first = cells.cell_elem_start[c];
    for (std::int64_t i = first; i < first + cells.cell_elem_count[c]; ++i) {
      const SourceTriangle& t = elements[static_cast<std::size_t>(cells.element_perm[i])];
      for (const Point3* v : {&t.p1, &t.p2, &t.p3}) {
        radius_squared = std::max(radius_squared, distance_squared(*v, centre));
        include(extent.vertices, *v, *v);
      }
      const double longest_squared =
          std::max({distance_squared(t.p1, t.p2), distance_squared(t.p2, t.p3), distance_squared(t.p3, t.p1)});
      Point3 centroid{};
      for (int a = 0; a < 3; ++a) centroid[a] = (t.p1[a] + t.p2[a] + t.p3[a]) / 3.0;
      const double reach = near_distance_ratio * std::sqrt(longest_squared);
      include(extent.near_zone, {centroid[0] - reach, centroid[1] - reach, centroid[2] - reach},
              {centroid[0] + reach, centroid[1] + reach, centroid[2] + reach});
    }
    extent.radius = std::sqrt(radius_squared);
    extents[static_cast<std::size_t>(c)] = extent;
  }
  return extents;
}

TranslationRatios translation_ratios(const CellExtent& source, const Point3& source_centre,
                                     const Point3& target_centre, double target_side) {
  const double to_target = distance_to_box(source_centre, cube_around(target_centre, target_side));
  const double to_source = distance_to_box(target_centre, source.vertices);
  const double corner = 0.5 * std::sqrt(3.0) * target_side;
  return {to_target > 0.0 ? source.radius / to_target : infinity, to_source > 0.0 ? corner / to_source : infinity};
}

bool translation_converges(const CellExtent& source, const Point3& source_centre, const Point3& target_centre,
                           double target_side) {
  if (boxes_overlap(source.near_zone, cube_around(target_centre, target_side))) return false;
  const TranslationRatios ratios = translation_ratios(source, source_centre, target_centre, target_side);
  return std::max(ratios.multipole, ratios.local) <= largest_translation_ratio * ratio_slack;
}

}  // namespace orvanta
