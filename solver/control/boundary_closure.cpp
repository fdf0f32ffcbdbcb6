#include "solver/control/boundary_closure.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "solver/bem/element_integrals.h"
#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

struct Edge {
  std::int64_t low = 0;   // the smaller node number
  std::int64_t high = 0;  // the larger one
  std::int64_t element = 0;
  bool forward = false;  // the element runs from low to high
};

std::vector<Edge> element_edges(const BoundaryModel& model) {
  std::vector<Edge> edges;
  edges.reserve(3 * model.element_nodes.size());
  for (std::size_t e = 0; e < model.element_nodes.size(); ++e) {
    const auto& nodes = model.element_nodes[e];
    for (int j = 0; j < 3; ++j) {
      const std::int64_t from = nodes[j];
      const std::int64_t to = nodes[(j + 1) % 3];
      edges.push_back({std::min(from, to), std::max(from, to), static_cast<std::int64_t>(e), from < to});
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return std::tie(a.low, a.high) < std::tie(b.low, b.high); });
  return edges;
}

// By the divergence theorem, from the normals (x2 - x1) x (x3 - x1): positive when they
// point out of the enclosed region. Taken about a node of the model, where the products
// lose the fewest digits.
struct VolumeSum {
  double signed_volume = 0.0;
  double magnitude = 0.0;  // of the terms: the scale of the rounding in the sum
};

VolumeSum volume_sum(const BoundaryModel& model) {
  const Point3& origin = model.node_xyz[model.element_nodes.front()[0]];
  VolumeSum sum;
  for (const auto& nodes : model.element_nodes) {
    const Point3& x1 = model.node_xyz[nodes[0]];
    const Point3 n = cross(difference(model.node_xyz[nodes[1]], x1), difference(model.node_xyz[nodes[2]], x1));
    const double term = dot(difference(x1, origin), n) / 6.0;
    sum.signed_volume += term;
    sum.magnitude += std::abs(term);
  }
  return sum;
}

// A closed surface whose volume is below this share of its terms encloses nothing: a
// sheet covered twice, for instance.
constexpr double least_volume_share = 1e-9;

}  // namespace

BoundaryClosure classify_boundary(const BoundaryModel& model) {
  BoundaryClosure closure;
  if (model.element_nodes.empty()) return closure;
  const std::vector<Edge> edges = element_edges(model);
  bool misordered = false;
  for (std::size_t i = 0; i < edges.size(); i += 2) {
    const bool pair = i + 1 < edges.size() && edges[i + 1].low == edges[i].low && edges[i + 1].high == edges[i].high;
    const bool third = i + 2 < edges.size() && edges[i + 2].low == edges[i].low && edges[i + 2].high == edges[i].high;
    if (!pair || third) return closure;
    if (edges[i].forward == edges[i + 1].forward && !misordered) {
      misordered = true;
      closure.misordered_pair = {std::min(edges[i].element, edges[i + 1].element),
                                 std::max(edges[i].element, edges[i + 1].element)};
    }
  }
  if (misordered) {
    closure.shape = BoundaryShape::mixed_order;
    return closure;
  }
  const VolumeSum volume = volume_sum(model);
  if (!(std::abs(volume.signed_volume) > least_volume_share * volume.magnitude)) return closure;
  closure.shape = volume.signed_volume < 0.0 ? BoundaryShape::exterior : BoundaryShape::interior;
  closure.enclosed_volume = std::abs(volume.signed_volume);
  return closure;
}

void write_boundary_closure(const BoundaryModel& model) {
  const BoundaryClosure closure = classify_boundary(model);
  switch (closure.shape) {
    case BoundaryShape::open: break;
    case BoundaryShape::exterior:
      textio::write_both(textio::format_record(
          "1X,A,D10.4", {" Closed boundary: exterior problem (fluid outside); enclosed volume ", closure.enclosed_volume}));
      break;
    case BoundaryShape::interior:
      textio::write_both(textio::format_record(
          "1X,A,D10.4", {" Closed boundary: interior problem (fluid inside); enclosed volume ", closure.enclosed_volume}));
      textio::message(
          " A body meant to radiate or scatter into the space around it needs the node order of every element "
          "reversed.");
      break;
    case BoundaryShape::mixed_order:
      textio::message(" Closed boundary whose elements are not all ordered alike: elements " +
                      std::to_string(closure.misordered_pair[0] + 1) + " and " +
                      std::to_string(closure.misordered_pair[1] + 1) + " run their common edge the same way round.");
      break;
  }
}

}  // namespace orvanta
