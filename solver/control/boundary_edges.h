#pragma once
// The edges of the boundary mesh, and those that make it no closed surface: free edges,
// which one element alone has, and junctions, which three or more elements share. An
// edge is the pair of node numbers of two corners, so nodes that merely coincide make no
// common edge.
#include <cstdint>
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

struct Edge {
  std::int64_t low = 0;   // the smaller node number
  std::int64_t high = 0;  // the larger one
  std::int64_t element = 0;
  bool forward = false;  // the element runs from low to high
};

// The three edges of every element, sorted by their node pairs so that the edges of one
// pair stand together: O(nelem log nelem).
std::vector<Edge> sorted_element_edges(const BoundaryModel& model);

bool same_edge(const Edge& a, const Edge& b);

struct EdgeDefects {
  // Edges of one element only. In the half space an edge whose nodes lie on the symmetry
  // plane is not one: the element's image has it too.
  std::int64_t free_edges = 0;
  std::int64_t first_free_element = -1;  // the lowest element with a free edge, 0-based
  // Edges of three or more elements, and the elements on them in ascending order.
  std::int64_t junction_edges = 0;
  std::vector<std::int64_t> junction_elements;
};

// `edges` as sorted_element_edges gives them for `model`.
EdgeDefects find_edge_defects(const BoundaryModel& model, const RunParameters& run, const std::vector<Edge>& edges);

// The lines on the console and in output.log: one for free edges, two for junctions,
// none for a closed surface. Refuses nothing: the run goes on.
void write_edge_defects(const EdgeDefects& defects);

}  // namespace orvanta
