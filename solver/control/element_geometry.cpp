#include "solver/control/element_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Two nodes are one place when they lie closer together than this fraction of the width
// (twice the area over the longest edge) of the narrowest element that uses either. Copies
// of a node made by rounding (a mesh merged from parts, or exported with its nodes given
// twice) lie 1e-16 to 1e-9 of an element apart, and two elements on the same places put
// their collocation points that close: the solve then shares the element's pressure out
// between them at random. A gap that a model means to have is far wider: a 1 mm gap
// between two faces is 1e-3 of a 1 m element.
constexpr double same_place_fraction = 1e-5;

}  // namespace

std::vector<double> place_radii(const BoundaryModel& model) {
  std::vector<double> radius(model.node_xyz.size(), std::numeric_limits<double>::infinity());
  std::vector<bool> used(model.node_xyz.size(), false);
  for (const auto& nodes : model.element_nodes) {
    const double reach =
        same_place_fraction * triangle_width(model.node_xyz[nodes[0]], model.node_xyz[nodes[1]], model.node_xyz[nodes[2]]);
    for (auto node : nodes) {
      radius[node] = std::min(radius[node], reach);
      used[node] = true;
    }
  }
  for (std::size_t n = 0; n < radius.size(); ++n) {
    if (!used[n]) radius[n] = 0.0;
  }
  return radius;
}

namespace {

// The root of a node's group: the group's lowest node number.
std::int64_t group_root(std::vector<std::int64_t>& parent, std::int64_t n) {
  while (parent[n] != n) {
    parent[n] = parent[parent[n]];
    n = parent[n];
  }
  return n;
}

void join_groups(std::vector<std::int64_t>& parent, std::int64_t a, std::int64_t b) {
  a = group_root(parent, a);
  b = group_root(parent, b);
  if (a < b) parent[b] = a;
  if (b < a) parent[a] = b;
}

// A node on the grid of its radius class: cells of side 2^(level + 2), four times the
// largest radius of the class, so that the ball of a node's radius meets at most two
// cells per axis on its own grid and on every coarser one.
struct GridEntry {
  int level = 0;
  std::array<std::int64_t, 3> cell{};
  std::int64_t node = 0;
  auto key() const { return std::pair(level, cell); }
};

double cell_side(int level) { return std::ldexp(1.0, level + 2); }

std::int64_t cell_index(double x, double side) {
  // Far beyond any model's coordinates in cells; the clamp only keeps the conversion defined.
  constexpr double limit = 4e18;
  return static_cast<std::int64_t>(std::clamp(std::floor(x / side), -limit, limit));
}

// For every node the first node (in file order) at its place. Each node sits on the grid
// of its radius class; a node looks for the nodes at its place on its own grid and on
// every coarser one, so that of two nodes the one with the smaller radius finds the
// other. A model has few classes and a cell few nodes, so this is n log n like the sort
// of the vertex triples that follows.
std::vector<std::int64_t> first_node_at_each_place(const BoundaryModel& model) {
  const std::vector<double> radius = place_radii(model);
  std::vector<GridEntry> grid;
  for (std::size_t n = 0; n < radius.size(); ++n) {
    if (radius[n] == 0.0) continue;
    GridEntry entry;
    entry.level = std::ilogb(radius[n]);
    for (int a = 0; a < 3; ++a) entry.cell[a] = cell_index(model.node_xyz[n][a], cell_side(entry.level));
    entry.node = static_cast<std::int64_t>(n);
    grid.push_back(entry);
  }
  const auto by_key = [](const GridEntry& a, const GridEntry& b) { return a.key() < b.key(); };
  std::sort(grid.begin(), grid.end(), by_key);
  std::vector<int> levels;
  for (const GridEntry& entry : grid) {
    if (levels.empty() || levels.back() != entry.level) levels.push_back(entry.level);
  }

  std::vector<std::int64_t> parent(model.node_xyz.size());
  std::iota(parent.begin(), parent.end(), std::int64_t{0});
  for (const GridEntry& entry : grid) {
    const std::int64_t a = entry.node;
    const Point3& x = model.node_xyz[a];
    for (auto level = std::lower_bound(levels.begin(), levels.end(), entry.level); level != levels.end(); ++level) {
      const double side = cell_side(*level);
      std::array<std::int64_t, 3> low{};
      std::array<std::int64_t, 3> high{};
      for (int d = 0; d < 3; ++d) {
        low[d] = cell_index(x[d] - radius[a], side);
        high[d] = cell_index(x[d] + radius[a], side);
      }
      GridEntry probe;
      probe.level = *level;
      for (probe.cell[0] = low[0]; probe.cell[0] <= high[0]; ++probe.cell[0]) {
        for (probe.cell[1] = low[1]; probe.cell[1] <= high[1]; ++probe.cell[1]) {
          for (probe.cell[2] = low[2]; probe.cell[2] <= high[2]; ++probe.cell[2]) {
            const auto [first, last] = std::equal_range(grid.begin(), grid.end(), probe, by_key);
            for (auto other = first; other != last; ++other) {
              const std::int64_t b = other->node;
              const Point3 d = difference(model.node_xyz[b], x);
              const double within = std::min(radius[a], radius[b]);
              if (b != a && dot(d, d) < within * within) join_groups(parent, a, b);
            }
          }
        }
      }
    }
  }
  std::vector<std::int64_t> first(parent.size());
  for (std::size_t n = 0; n < first.size(); ++n) first[n] = group_root(parent, static_cast<std::int64_t>(n));
  return first;
}

// An element given twice (its three vertices at the places of another element's, in any
// order) puts two collocation points on one spot: the solve then splits the element's
// pressure between them and goes wrong around it without any sign. Sorting the vertex
// triples finds such pairs in n log n. Every element that repeats an earlier one is named,
// in file order, with the earliest element it repeats, so that deleting the elements named
// first on each line mends the model in one go: FE exports that merge coincident grids give
// such elements by the hundred.
void check_repeated_elements(const BoundaryModel& model) {
  const std::vector<std::int64_t> node = first_node_at_each_place(model);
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
  // Repeating element and the earliest element of its group, ordered by the first.
  std::vector<std::pair<std::int64_t, std::int64_t>> repeats;
  std::size_t group_start = 0;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].first != keys[group_start].first) {
      group_start = i;
    } else {
      repeats.emplace_back(keys[i].second, keys[group_start].second);
    }
  }
  if (repeats.empty()) return;
  std::sort(repeats.begin(), repeats.end());
  std::string lines;
  for (const auto& [repeat, original] : repeats) {
    if (!lines.empty()) lines += "\n ";
    lines += "Element " + std::to_string(repeat + 1) + " has the three vertices of element " +
             std::to_string(original + 1) + " (an element given twice)";
  }
  stop_geometry_error(lines);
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

// A vertex of an element, by the element's place and the node's, both from 0.
struct ElementVertex {
  std::size_t element = 0;
  std::int64_t node = -1;
};

void check_half_space_model(const BoundaryModel& model, int axis) {
  // The first vertex off the plane, in element order, which gives the model's side, and
  // the first after it on the other side: the two that the refusal of a model on both
  // sides names.
  ElementVertex first_off;
  ElementVertex first_across;
  for (std::size_t e = 0; e < model.element_nodes.size(); ++e) {
    bool in_plane = true;
    for (auto node : model.element_nodes[e]) {
      const double x = model.node_xyz[node][axis];
      in_plane = in_plane && x == 0.0;
      if (x == 0.0) continue;
      if (first_off.node < 0) {
        first_off = {e, node};
      } else if (first_across.node < 0 && (x < 0.0) != (model.node_xyz[first_off.node][axis] < 0.0)) {
        first_across = {e, node};
      }
    }
    if (in_plane) stop_geometry_error("Element " + std::to_string(e + 1) + " lies in the symmetry plane");
  }
  if (first_across.node >= 0) {
    const auto named = [](const ElementVertex& v) {
      return "node " + std::to_string(v.node + 1) + " of element " + std::to_string(v.element + 1);
    };
    stop_geometry_error("The model lies on both sides of the symmetry plane: " + named(first_across) +
                        " is across it from " + named(first_off));
  }
  // Beyond the plane there is no fluid: the direct evaluation would give such a point the
  // value at its mirror image, and the field-point FMM a wrong one.
  if (first_off.node < 0) return;
  const bool above = model.node_xyz[first_off.node][axis] > 0.0;
  for (std::size_t i = 0; i < model.field_xyz.size(); ++i) {
    const double x = model.field_xyz[i][axis];
    if (above ? x < 0.0 : x > 0.0) {
      stop_geometry_error("Field point " + std::to_string(i + 1) +
                          " lies beyond the symmetry plane, on the side away from the model");
    }
  }
}

}  // namespace

double triangle_width(const Point3& x1, const Point3& x2, const Point3& x3) {
  const Point3 e1 = difference(x2, x1);
  const Point3 e2 = difference(x3, x2);
  const Point3 e3 = difference(x1, x3);
  const double longest = std::sqrt(std::max({dot(e1, e1), dot(e2, e2), dot(e3, e3)}));
  const Point3 c = cross(e1, e2);
  return std::sqrt(dot(c, c)) / longest;
}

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
