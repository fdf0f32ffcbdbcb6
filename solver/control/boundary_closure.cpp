#include "solver/control/boundary_closure.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "solver/bem/element_integrals.h"
#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

// Disjoint sets of elements whose representative is the lowest element of its set, so
// that the bodies come out in the order of their lowest elements.
class ElementSets {
 public:
  explicit ElementSets(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }

  std::int64_t lowest(std::int64_t e) {
    while (parent_[e] != e) {
      parent_[e] = parent_[parent_[e]];
      e = parent_[e];
    }
    return e;
  }

  void join(std::int64_t a, std::int64_t b) {
    a = lowest(a);
    b = lowest(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::int64_t> parent_;
};

// By the divergence theorem, from the normals (x2 - x1) x (x3 - x1): positive when they
// point out of the enclosed region. Taken about a node of the body, where the products
// lose the fewest digits.
struct VolumeSum {
  double signed_volume = 0.0;
  double magnitude = 0.0;  // of the terms: the scale of the rounding in the sum
};

// A closed surface whose volume is below this share of its terms encloses nothing: a
// sheet covered twice, for instance.
constexpr double least_volume_share = 1e-9;

// Open bodies named one by one beside a closed one; a mesh whose nodes were never merged
// falls apart into as many bodies as it has elements.
constexpr std::size_t open_bodies_named = 10;

// 1-based, as a user finds the elements in the element block.
std::string body_elements(const BodyClosure& body) {
  const std::string first = std::to_string(body.first_element + 1);
  if (body.element_count == 1) return "element " + first;
  if (body.last_element - body.first_element + 1 == body.element_count)
    return "elements " + first + " to " + std::to_string(body.last_element + 1);
  return "the " + std::to_string(body.element_count) + " elements joined to element " + first;
}

std::string misordered_text(const BodyClosure& body) {
  return "elements " + std::to_string(body.misordered_pair[0] + 1) + " and " +
         std::to_string(body.misordered_pair[1] + 1) + " run their common edge the same way round.";
}

bool is_closed(const BodyClosure& body) { return body.shape != BoundaryShape::open; }

// The model is one body: the fluid side of the whole boundary.
void write_one_body(const BodyClosure& body) {
  switch (body.shape) {
    case BoundaryShape::open: break;
    case BoundaryShape::exterior:
      textio::write_both(textio::format_record(
          "1X,A,D10.4", {" Closed boundary: exterior problem (fluid outside); enclosed volume ", body.enclosed_volume}));
      break;
    case BoundaryShape::interior:
      textio::write_both(textio::format_record(
          "1X,A,D10.4", {" Closed boundary: interior problem (fluid inside); enclosed volume ", body.enclosed_volume}));
      textio::message(
          " A body meant to radiate or scatter into the space around it needs the node order of every element "
          "reversed.");
      break;
    case BoundaryShape::mixed_order:
      textio::message(" Closed boundary whose elements are not all ordered alike: " + misordered_text(body));
      break;
  }
}

// One body of several. Its side alone says nothing of the problem as a whole: a body
// inside another has the fluid outside it and inside the other, so the lines speak of
// the side of the body and not of exterior or interior problems.
void write_closed_body(const BodyClosure& body) {
  const std::string name = body_elements(body);
  switch (body.shape) {
    case BoundaryShape::open: break;
    case BoundaryShape::exterior:
      textio::write_both(textio::format_record(
          "1X,A,D10.4", {" Closed body, " + name + ": fluid outside it; enclosed volume ", body.enclosed_volume}));
      break;
    case BoundaryShape::interior:
      textio::write_both(textio::format_record(
          "1X,A,D10.4", {" Closed body, " + name + ": fluid inside it; enclosed volume ", body.enclosed_volume}));
      textio::message(" A body meant to radiate or scatter into the space around it needs the node order of " + name +
                      " reversed.");
      break;
    case BoundaryShape::mixed_order:
      textio::message(" Closed body, " + name + ", whose elements are not all ordered alike: " + misordered_text(body));
      break;
  }
}

void write_each_body(const std::vector<BodyClosure>& bodies) {
  textio::write_both(textio::free_form_line({" The boundary has ", std::to_string(bodies.size()),
                                             " bodies (sets of elements joined by common edges):"}));
  std::size_t open_named = 0;
  std::int64_t open_left = 0;
  std::int64_t open_left_elements = 0;
  for (const BodyClosure& body : bodies) {
    if (is_closed(body)) {
      write_closed_body(body);
    } else if (open_named < open_bodies_named) {
      ++open_named;
      textio::message(" Open body, " + body_elements(body) + ": check its node order yourself.");
    } else {
      ++open_left;
      open_left_elements += body.element_count;
    }
  }
  if (open_left > 0)
    textio::write_both(textio::free_form_line({" ", std::to_string(open_left), " further open bodies (",
                                               std::to_string(open_left_elements),
                                               " elements): check their node order yourself."}));
}

}  // namespace

std::vector<BodyClosure> classify_bodies(const BoundaryModel& model) {
  return classify_bodies(model, sorted_element_edges(model));
}

std::vector<BodyClosure> classify_bodies(const BoundaryModel& model, const std::vector<Edge>& edges) {
  const std::size_t nelem = model.element_nodes.size();
  if (nelem == 0) return {};
  ElementSets sets(nelem);
  for (std::size_t i = 1; i < edges.size(); ++i)
    if (same_edge(edges[i - 1], edges[i])) sets.join(edges[i - 1].element, edges[i].element);

  std::vector<BodyClosure> bodies;
  std::vector<std::int64_t> body_of(nelem);
  for (std::size_t e = 0; e < nelem; ++e) {
    const auto element = static_cast<std::int64_t>(e);
    const std::int64_t lowest = sets.lowest(element);
    if (lowest == element) {
      body_of[e] = static_cast<std::int64_t>(bodies.size());
      bodies.push_back({.first_element = element});
    } else {
      body_of[e] = body_of[lowest];
    }
    BodyClosure& body = bodies[body_of[e]];
    body.last_element = element;
    ++body.element_count;
  }

  std::vector<char> unpaired_edge(bodies.size(), 0);
  std::vector<char> misordered(bodies.size(), 0);
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t end = i + 1;
    while (end < edges.size() && same_edge(edges[i], edges[end])) ++end;
    const std::int64_t b = body_of[edges[i].element];
    if (end - i != 2) {
      unpaired_edge[b] = 1;
    } else if (edges[i].forward == edges[i + 1].forward && !misordered[b]) {
      misordered[b] = 1;
      bodies[b].misordered_pair = {std::min(edges[i].element, edges[i + 1].element),
                                   std::max(edges[i].element, edges[i + 1].element)};
    }
    i = end;
  }

  std::vector<VolumeSum> volumes(bodies.size());
  for (std::size_t e = 0; e < nelem; ++e) {
    const std::int64_t b = body_of[e];
    const Point3& origin = model.node_xyz[model.element_nodes[bodies[b].first_element][0]];
    const auto& nodes = model.element_nodes[e];
    const Point3& x1 = model.node_xyz[nodes[0]];
    const Point3 n = cross(difference(model.node_xyz[nodes[1]], x1), difference(model.node_xyz[nodes[2]], x1));
    const double term = dot(difference(x1, origin), n) / 6.0;
    volumes[b].signed_volume += term;
    volumes[b].magnitude += std::abs(term);
  }

  for (std::size_t b = 0; b < bodies.size(); ++b) {
    BodyClosure& body = bodies[b];
    if (unpaired_edge[b]) continue;
    if (misordered[b]) {
      body.shape = BoundaryShape::mixed_order;
      continue;
    }
    const VolumeSum& volume = volumes[b];
    if (!(std::abs(volume.signed_volume) > least_volume_share * volume.magnitude)) continue;
    body.shape = volume.signed_volume < 0.0 ? BoundaryShape::exterior : BoundaryShape::interior;
    body.enclosed_volume = std::abs(volume.signed_volume);
  }
  return bodies;
}

void write_boundary_closure(const BoundaryModel& model, const RunParameters& run) {
  const std::vector<Edge> edges = sorted_element_edges(model);
  const std::vector<BodyClosure> bodies = classify_bodies(model, edges);
  if (bodies.size() == 1) {
    write_one_body(bodies.front());
  } else if (std::any_of(bodies.begin(), bodies.end(), is_closed)) {
    write_each_body(bodies);
  }
  write_edge_defects(find_edge_defects(model, run, edges));
}

}  // namespace orvanta
