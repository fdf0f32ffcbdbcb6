#include "solver/control/element_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "solver/bem/element_integrals.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

[[noreturn]] void stop_geometry_error(const std::string& text) {
  textio::stop_run(" " + text + "; Check input.dat file. Program stopped!");
}

void compute_centroids_and_normals(BoundaryModel& model) {
  const auto n = model.element_nodes.size();
  model.centroid.assign(n, Point3{});
  model.normal.assign(n, Point3{});
  model.surface_area = 0.0;
  for (std::size_t e = 0; e < n; ++e) {
    const Point3& x1 = model.node_xyz[model.element_nodes[e][0]];
    const Point3& x2 = model.node_xyz[model.element_nodes[e][1]];
    const Point3& x3 = model.node_xyz[model.element_nodes[e][2]];
    for (int a = 0; a < 3; ++a) model.centroid[e][a] = (x1[a] + x2[a] + x3[a]) * 0.3333333333333333;
    const Point3 u = difference(x2, x1);
    const Point3 v = difference(x3, x1);
    const Point3 c = cross(u, v);
    const double length = std::sqrt(dot(c, c));
    const double scale = std::sqrt(dot(u, u)) * std::sqrt(dot(v, v));
    if (!(length > 1e-14 * scale) || !std::isfinite(length)) {
      stop_geometry_error("Element " + std::to_string(e + 1) + " has zero area");
    }
    for (int a = 0; a < 3; ++a) model.normal[e][a] = c[a] / length;
    model.surface_area += 0.5 * length;
  }
}

// For every node the first node at exactly its position: nodes given twice count as one,
// so an element repeated on copies of its nodes is still found.
std::vector<std::int64_t> first_node_at_each_position(const BoundaryModel& model) {
  std::vector<std::int64_t> order(model.node_xyz.size());
  std::iota(order.begin(), order.end(), std::int64_t{0});
  std::sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    return std::pair(model.node_xyz[a], a) < std::pair(model.node_xyz[b], b);
  });
  std::vector<std::int64_t> first(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool same = i > 0 && model.node_xyz[order[i]] == model.node_xyz[order[i - 1]];
    first[order[i]] = same ? first[order[i - 1]] : order[i];
  }
  return first;
}

// An element given twice (its three vertices those of another element, in any order)
// puts two collocation points on one spot: the solve then splits the element's pressure
// between them and goes wrong around it without any sign. Sorting the vertex triples
// finds such pairs in n log n; the first element of the file that repeats an earlier one
// is named, with the earliest element it repeats.
void check_repeated_elements(const BoundaryModel& model) {
  const std::vector<std::int64_t> node = first_node_at_each_position(model);
  using Key = std::pair<std::array<std::int64_t, 3>, std::int64_t>;  // sorted vertices, element
  std::vector<Key> keys;
  keys.reserve(model.element_nodes.size());
  for (std::size_t e = 0; e < model.element_nodes.size(); ++e) {
    std::array<std::int64_t, 3> vertices{};
    for (int a = 0; a < 3; ++a) vertices[a] = node[model.element_nodes[e][a]];
    std::sort(vertices.begin(), vertices.end());
    keys.emplace_back(vertices, static_cast<std::int64_t>(e));
  }
  std::sort(keys.begin(), keys.end());
  std::int64_t repeat = -1;
  std::int64_t original = -1;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const bool starts_group = keys[i - 1].first != keys[i].first;
    const bool second_of_group = !starts_group && (i == 1 || keys[i - 2].first != keys[i].first);
    if (second_of_group && (repeat < 0 || keys[i].second < repeat)) {
      repeat = keys[i].second;
      original = keys[i - 1].second;
    }
  }
  if (repeat >= 0) {
    stop_geometry_error("Element " + std::to_string(repeat + 1) + " has the three vertices of element " +
                        std::to_string(original + 1) + " (an element given twice)");
  }
}

struct Extent {
  Point3 low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
             std::numeric_limits<double>::max()};
  Point3 high{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
              std::numeric_limits<double>::lowest()};
  void add(const Point3& p) {
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], p[a]);
      high[a] = std::max(high[a], p[a]);
    }
  }
  double largest_side() const {
    return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  }
};

// Only the vertices of elements count: nodes that no element uses are left out.
Extent element_vertex_extent(const BoundaryModel& model) {
  Extent extent;
  for (const auto& nodes : model.element_nodes)
    for (auto node : nodes) extent.add(model.node_xyz[node]);
  return extent;
}

void check_half_space_model(const BoundaryModel& model, int axis) {
  bool below = false;
  bool above = false;
  for (std::size_t e = 0; e < model.element_nodes.size(); ++e) {
    bool in_plane = true;
    for (auto node : model.element_nodes[e]) {
      const double x = model.node_xyz[node][axis];
      below = below || x < 0.0;
      above = above || x > 0.0;
      in_plane = in_plane && x == 0.0;
    }
    if (in_plane) stop_geometry_error("Element " + std::to_string(e + 1) + " lies in the symmetry plane");
  }
  if (below && above) stop_geometry_error("The model lies on both sides of the symmetry plane");
  // Beyond the plane there is no fluid: the direct evaluation would give such a point the
  // value at its mirror image, and the field-point FMM a wrong one.
  for (std::size_t i = 0; i < model.field_xyz.size(); ++i) {
    const double x = model.field_xyz[i][axis];
    if ((above && x < 0.0) || (below && x > 0.0)) {
      stop_geometry_error("Field point " + std::to_string(i + 1) +
                          " lies beyond the symmetry plane, on the side away from the model");
    }
  }
}

}  // namespace

void compute_element_geometry(BoundaryModel& model, const RunParameters& run) {
  compute_centroids_and_normals(model);
  check_repeated_elements(model);

  const Extent extent = element_vertex_extent(model);
  const double largest = extent.largest_side();
  const double s = 1.05 * largest;
  model.box_size = s;
  for (int a = 0; a < 3; ++a) model.box_corner[a] = (extent.low[a] + extent.high[a] - s) / 2.0;

  if (run.problem_space == half_space && run.SymPlane >= 1 && run.SymPlane <= 3) {
    const int a = static_cast<int>(run.SymPlane) - 1;
    check_half_space_model(model, a);
    const double centre = model.box_corner[a] + 0.525 * largest;
    if (centre > 0.0 && model.box_corner[a] < 0.0) {
      model.box_corner[a] = 0.0;
    } else if (centre < 0.0 && model.box_corner[a] + s > 0.0) {
      model.box_corner[a] = -s;
    }
  }

  Extent all = extent;
  for (const Point3& p : model.field_xyz) all.add(p);
  model.field_box_corner = all.low;
  model.field_box_size = 1.05 * all.largest_side();
}

}  // namespace orvanta
