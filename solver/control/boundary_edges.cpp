#include "solver/control/boundary_edges.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "solver/control/element_geometry.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

// Elements named one by one on a junction; a wall along a whole skin has hundreds.
constexpr std::size_t junction_elements_named = 10;

// An edge whose two nodes lie each at the place of its own mirror image in the symmetry
// plane, by the rule that makes two nodes one place.
bool on_symmetry_plane(const BoundaryModel& model, const std::vector<double>& place_radius, const Edge& edge,
                       int axis) {
  return 2.0 * std::abs(model.node_xyz[edge.low][axis]) < place_radius[edge.low] &&
         2.0 * std::abs(model.node_xyz[edge.high][axis]) < place_radius[edge.high];
}

// "5, 9 and 12", or "1, 2, ..., 10 and 46 more" beyond the elements named.
std::string element_list(const std::vector<std::int64_t>& elements) {
  const std::size_t named = std::min(elements.size(), junction_elements_named);
  std::string text;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && named == elements.size() ? " and " : ", ";
    text += std::to_string(elements[i] + 1);
  }
  if (named < elements.size()) text += " and " + std::to_string(elements.size() - named) + " more";
  return text;
}

}  // namespace

std::vector<Edge> sorted_element_edges(const BoundaryModel& model) {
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

bool same_edge(const Edge& a, const Edge& b) { return a.low == b.low && a.high == b.high; }

EdgeDefects find_edge_defects(const BoundaryModel& model, const RunParameters& run, const std::vector<Edge>& edges) {
  const bool half = run.problem_space == half_space && run.SymPlane >= 1 && run.SymPlane <= 3;
  const int axis = static_cast<int>(run.SymPlane) - 1;
  const std::vector<double> place_radius = half ? place_radii(model) : std::vector<double>{};
  EdgeDefects defects;
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t end = i + 1;
    while (end < edges.size() && same_edge(edges[i], edges[end])) ++end;
    if (end - i == 1 && !(half && on_symmetry_plane(model, place_radius, edges[i], axis))) {
      ++defects.free_edges;
      if (defects.first_free_element < 0 || edges[i].element < defects.first_free_element)
        defects.first_free_element = edges[i].element;
    } else if (end - i > 2) {
      ++defects.junction_edges;
      for (std::size_t j = i; j < end; ++j) defects.junction_elements.push_back(edges[j].element);
    }
    i = end;
  }
  std::vector<std::int64_t>& on_junctions = defects.junction_elements;
  std::sort(on_junctions.begin(), on_junctions.end());
  on_junctions.erase(std::unique(on_junctions.begin(), on_junctions.end()), on_junctions.end());
  return defects;
}

void write_edge_defects(const EdgeDefects& defects) {
  if (defects.free_edges == 1) {
    textio::message(" Open boundary: 1 edge belongs to one element only (a free edge), on element " +
                    std::to_string(defects.first_free_element + 1) + "; see Open surfaces in README.md.");
  } else if (defects.free_edges > 1) {
    textio::message(" Open boundary: " + std::to_string(defects.free_edges) +
                    " edges belong to one element only (free edges), the first of them on element " +
                    std::to_string(defects.first_free_element + 1) + "; see Open surfaces in README.md.");
  }
  // The equations take one fluid side per element, which an edge of three elements has
  // no way to give; the solve still returns numbers, but they answer no physical problem
  // (the two forms of the equation then disagree widely), so the line says so.
  if (defects.junction_edges > 0) {
    const std::string edges = defects.junction_edges == 1 ? "1 edge is" : std::to_string(defects.junction_edges) +
                                                                               " edges are";
    textio::message(" Warning: The boundary is not a surface: " + edges +
                    " shared by three or more elements (internal walls, T-joints), on elements " +
                    element_list(defects.junction_elements) + ".");
    textio::message(
        " The results have no physical meaning until each radiating part is meshed as a closed body or an open "
        "sheet.");
  }
}

}  // namespace orvanta
