/*
 * Finds, for each field point, the lowest-numbered element it lies on, and stops the run if there
 * is one. Each element gets a zone: its bounding box widened by on_surface_fraction times its
 * width. ElementGrids buckets those zones in one sorted list of keys over several levels.
 * first_element_under tests each candidate's zone first, then the exact squared distance to its
 * triangle. The zones and grids are built once and only read by the parallel loop over points, and
 * each point writes its own slot.
 */
#include "solver/control/field_points_on_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "solver/bem/element_integrals.h"
#include "solver/control/element_geometry.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// The squared distance from p to the closed triangle a, b, c: the nearest point is found
// by the region of the triangle's plane that p projects into (vertex, edge or face).
double squared_distance_to_triangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
  const Point3 ab = difference(b, a);
  const Point3 ac = difference(c, a);
  const Point3 ap = difference(p, a);
  const auto squared_distance_to = [&](const Point3& q) {
    const Point3 d = difference(p, q);
    return dot(d, d);
  };
  const auto along = [](const Point3& origin, const Point3& edge, double t) {
    return Point3{origin[0] + t * edge[0], origin[1] + t * edge[1], origin[2] + t * edge[2]};
  };
  const double d1 = dot(ab, ap);
  const double d2 = dot(ac, ap);
  // The region tests use dot products along the two edges from each vertex; here p projects behind
  // both edges at a, so vertex a is nearest.
  if (d1 <= 0.0 && d2 <= 0.0) return squared_distance_to(a);
  const Point3 bp = difference(p, b);
  const double d3 = dot(ab, bp);
  const double d4 = dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return squared_distance_to(b);
  const double vc = d1 * d4 - d3 * d2;
  // vc is the scaled barycentric weight of c. When it is not positive and p projects between a and
  // b, the nearest point lies on edge ab at t = d1 / (d1 - d3); for example, d1 = 1 and d3 = -1
  // give t = 0.5, the midpoint.
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return squared_distance_to(along(a, ab, d1 / (d1 - d3)));
  const Point3 cp = difference(p, c);
  const double d5 = dot(ab, cp);
  const double d6 = dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return squared_distance_to(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return squared_distance_to(along(a, ac, d2 / (d2 - d6)));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
    return squared_distance_to(along(b, difference(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }
  // Inside the face: the distance to the plane.
  const Point3 n = cross(ab, ac);
  const double height = dot(ap, n);
  // n is left unnormalised, so the squared plane distance is (ap·n)^2 / |n|^2, with no square
  // root.
  return height * height / dot(n, n);
}

// The box of an element widened by its tolerance: a point outside it is not on the element.
struct ElementZone {
  Point3 low{};
  Point3 high{};
  double squared_tolerance = 0.0;
};

std::vector<ElementZone> element_zones(const BoundaryModel& model) {
  std::vector<ElementZone> zones(model.element_nodes.size());
  for (std::size_t e = 0; e < zones.size(); ++e) {
    const Point3& x1 = model.node_xyz[model.element_nodes[e][0]];
    const Point3& x2 = model.node_xyz[model.element_nodes[e][1]];
    const Point3& x3 = model.node_xyz[model.element_nodes[e][2]];
    // For example, a width of 0.1 gives a tolerance of 1e-6, which is kept squared (1e-12) so that
    // distances need no square root.
    const double tolerance = on_surface_fraction * triangle_width(x1, x2, x3);
    ElementZone& zone = zones[e];
    zone.squared_tolerance = tolerance * tolerance;
    for (int a = 0; a < 3; ++a) {
      zone.low[a] = std::min({x1[a], x2[a], x3[a]}) - tolerance;
      zone.high[a] = std::max({x1[a], x2[a], x3[a]}) + tolerance;
    }
  }
  return zones;
}

bool contains(const ElementZone& zone, const Point3& p) {
  return p[0] >= zone.low[0] && p[0] <= zone.high[0] && p[1] >= zone.low[1] && p[1] <= zone.high[1] &&
         p[2] >= zone.low[2] && p[2] <= zone.high[2];
}

// Grids of cells of side finest * 2^level over one corner, all levels in one sorted list
// of (cell key, element). An element is listed in the cells of its zone on the first
// level whose cells are at least as large as the zone, so at most two cells per axis.
class ElementGrids {
 public:
  explicit ElementGrids(const std::vector<ElementZone>& zones) {
    // With no zones the grids hold no entries and no levels, so every lookup visits nothing.
    if (zones.empty()) return;
    double smallest = std::numeric_limits<double>::max();
    corner_ = zones[0].low;
    high_ = zones[0].high;
    for (const ElementZone& zone : zones) {
      for (int a = 0; a < 3; ++a) {
        corner_[a] = std::min(corner_[a], zone.low[a]);
        high_[a] = std::max(high_[a], zone.high[a]);
      }
      smallest = std::min(smallest, largest_side(zone));
    }
    const double span = std::max({high_[0] - corner_[0], high_[1] - corner_[1], high_[2] - corner_[2]});
    // Level 0 has at most 2^18 cells per axis, so that every cell index fits its 19 bits.
    finest_ = std::max(smallest, span / static_cast<double>(1 << 18));
    std::vector<bool> used(max_levels, false);
    for (std::size_t e = 0; e < zones.size(); ++e) {
      const ElementZone& zone = zones[e];
      int level = 0;
      while (level + 1 < max_levels && side(level) < largest_side(zone)) ++level;
      used[level] = true;
      const auto low = cell_of(zone.low, level);
      const auto high = cell_of(zone.high, level);
      // Because the cell side is at least the zone's extent, low and high differ by at most one
      // per axis, giving at most 8 entries per element.
      for (std::uint64_t ix = low[0]; ix <= high[0]; ++ix)
        for (std::uint64_t iy = low[1]; iy <= high[1]; ++iy)
          for (std::uint64_t iz = low[2]; iz <= high[2]; ++iz)
            entries_.emplace_back(key(level, {ix, iy, iz}), static_cast<std::int64_t>(e));
    }
    // Sorting by key and then by element keeps each cell's elements contiguous and in ascending
    // file order.
    std::sort(entries_.begin(), entries_.end());
    for (int level = 0; level < max_levels; ++level)
      if (used[level]) levels_.push_back(level);
  }

  // Calls `visit(element)` for every element whose zone may hold p.
  template <typename Visit>
  void for_elements_near(const Point3& p, Visit&& visit) const {
    // The negated test also rejects NaN coordinates.
    for (int a = 0; a < 3; ++a)
      if (!(p[a] >= corner_[a] && p[a] <= high_[a])) return;
    for (int level : levels_) {
      const std::uint64_t k = key(level, cell_of(p, level));
      // Element 0 is the smallest possible second member, so lower_bound lands on the first entry
      // of cell k.
      auto at = std::lower_bound(entries_.begin(), entries_.end(), std::pair(k, std::int64_t{0}));
      for (; at != entries_.end() && at->first == k; ++at) visit(at->second);
    }
  }

 private:
  static constexpr int max_levels = 64;
  static constexpr int index_bits = 19;

  static double largest_side(const ElementZone& zone) {
    return std::max({zone.high[0] - zone.low[0], zone.high[1] - zone.low[1], zone.high[2] - zone.low[2]});
  }
  double side(int level) const { return std::ldexp(finest_, level); }

  std::array<std::uint64_t, 3> cell_of(const Point3& p, int level) const {
    std::array<std::uint64_t, 3> cell{};
    const double s = side(level);
    for (int a = 0; a < 3; ++a) {
      const double index = std::floor((p[a] - corner_[a]) / s);
      // Clamping keeps each index within 19 bits, so the level and the three indices pack into one
      // key without overlapping.
      cell[a] = static_cast<std::uint64_t>(std::clamp(index, 0.0, static_cast<double>((1 << index_bits) - 1)));
    }
    return cell;
  }

  static std::uint64_t key(int level, const std::array<std::uint64_t, 3>& cell) {
    // The bit layout is x at bits 38 to 56, y at 19 to 37 and z at 0 to 18, with the level from
    // bit 57; levels up to 63 need 6 bits, which ends at bit 62.
    return (static_cast<std::uint64_t>(level) << (3 * index_bits)) | (cell[0] << (2 * index_bits)) |
           (cell[1] << index_bits) | cell[2];
  }

  Point3 corner_{};
  Point3 high_{};
  double finest_ = 1.0;
  std::vector<std::pair<std::uint64_t, std::int64_t>> entries_;
  std::vector<int> levels_;
};

// The first element (in file order) that p lies on, or -1.
std::int64_t first_element_under(const BoundaryModel& model, const std::vector<ElementZone>& zones,
                                 const ElementGrids& grids, const Point3& p) {
  std::int64_t first = -1;
  grids.for_elements_near(p, [&](std::int64_t e) {
    // Elements at or past the best match so far cannot improve on it, and the cheap box test runs
    // before the distance test.
    if ((first >= 0 && e >= first) || !contains(zones[e], p)) return;
    const auto& nodes = model.element_nodes[e];
    if (squared_distance_to_triangle(p, model.node_xyz[nodes[0]], model.node_xyz[nodes[1]],
                                     model.node_xyz[nodes[2]]) <= zones[e].squared_tolerance) {
      first = e;
    }
  });
  return first;
}

}  // namespace

std::vector<std::int64_t> elements_under_field_points(const BoundaryModel& model) {
  const auto nfield = static_cast<std::int64_t>(model.field_xyz.size());
  std::vector<std::int64_t> under(static_cast<std::size_t>(nfield), -1);
  if (model.element_nodes.empty()) return under;
  const std::vector<ElementZone> zones = element_zones(model);
  const ElementGrids grids(zones);
#pragma omp parallel for schedule(static)
  // Each iteration writes only its own slot and only reads the shared zones and grids.
  for (std::int64_t i = 0; i < nfield; ++i) under[i] = first_element_under(model, zones, grids, model.field_xyz[i]);
  return under;
}

void check_field_points_off_surface(const BoundaryModel& model) {
  const std::vector<std::int64_t> under = elements_under_field_points(model);
  const auto on = std::find_if(under.begin(), under.end(), [](std::int64_t e) { return e >= 0; });
  if (on == under.end()) return;
  // The message numbers points and elements from 1 and names the first point that is on the
  // surface.
  textio::stop_run(" Field point " + std::to_string(on - under.begin() + 1) + " lies on element " +
                   std::to_string(*on + 1) + ": move it off the surface; Check input.dat file. Program stopped!");
}

}  // namespace orvanta
