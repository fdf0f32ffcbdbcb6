#pragma once
// Which side of each closed body the fluid lies on, told by the vertex order of its
// elements. The boundary equations take the fluid on the side opposite to the normal
// (x2 - x1) x (x3 - x1): on a closed body whose normals point out of it they solve the
// interior problem, which FE meshes ordered the other way give without a word. A model of
// several bodies is told body by body, since one body ordered the other way would
// otherwise only shift a volume summed over all of them.
#include <array>
#include <cstdint>
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/run_parameters.h"
#include "solver/control/boundary_edges.h"

namespace orvanta {

enum class BoundaryShape {
  open,         // an edge that not exactly two elements share, or no enclosed volume
  exterior,     // closed, normals into the body: the fluid outside
  interior,     // closed, normals out of the body: the fluid inside
  mixed_order,  // closed, but two neighbours run their common edge the same way round
};

// A body: elements joined to each other through common edges, numbered 0-based.
struct BodyClosure {
  std::int64_t first_element = 0;  // its lowest element
  std::int64_t last_element = 0;   // its highest
  std::int64_t element_count = 0;
  BoundaryShape shape = BoundaryShape::open;
  double enclosed_volume = 0.0;  // exterior and interior
  // mixed_order: two of its elements that run their common edge the same way round.
  std::array<std::int64_t, 2> misordered_pair{};
};

// The bodies in the order of their lowest elements; none for a model without elements.
// An edge is the pair of node numbers of two corners, so nodes that merely coincide
// neither join elements into one body nor close it. Sorts the 3 nelem edges once:
// O(nelem log nelem).
std::vector<BodyClosure> classify_bodies(const BoundaryModel& model);
// The same from the model's edges as sorted_element_edges gives them.
std::vector<BodyClosure> classify_bodies(const BoundaryModel& model, const std::vector<Edge>& edges);

// The lines that follow the run summary on the console and in output.log: one for a
// model of one closed body, with a hint for the interior problem; one per body when
// several are closed; nothing when no body is. Then the lines on free edges and on edges
// of three or more elements (write_edge_defects). Refuses nothing.
void write_boundary_closure(const BoundaryModel& model, const RunParameters& run);

}  // namespace orvanta
