#pragma once
// Which side of a closed boundary the fluid lies on, told by the vertex order of its
// elements. The boundary equations take the fluid on the side opposite to the normal
// (x2 - x1) x (x3 - x1): on a closed body whose normals point out of it they solve the
// interior problem, which FE meshes ordered the other way give without a word.
#include <array>
#include <cstdint>

#include "solver/common/boundary_model.h"

namespace orvanta {

enum class BoundaryShape {
  open,         // an edge that not exactly two elements share, or no enclosed volume
  exterior,     // closed, normals into the body: the fluid outside
  interior,     // closed, normals out of the body: the fluid inside
  mixed_order,  // closed, but two neighbours run their common edge the same way round
};

struct BoundaryClosure {
  BoundaryShape shape = BoundaryShape::open;
  double enclosed_volume = 0.0;  // exterior and interior
  // mixed_order: two elements (0-based) that run their common edge the same way round.
  std::array<std::int64_t, 2> misordered_pair{};
};

// An edge is the pair of node numbers of two corners, so nodes that merely coincide do
// not join elements. Sorts the 3 nelem edges once: O(nelem log nelem).
BoundaryClosure classify_boundary(const BoundaryModel& model);

// The line that follows the model summary on the console and in output.log, with a hint
// for the interior problem; nothing for an open boundary. Refuses nothing.
void write_boundary_closure(const BoundaryModel& model);

}  // namespace orvanta
