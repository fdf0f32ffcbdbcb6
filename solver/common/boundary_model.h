#pragma once
// The model of one run. Indices are 0-based inside: element e of the file is entry e-1,
// node numbers in element_nodes and cell_nodes are stored as 0-based indices.
#include <cstdint>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta {

enum BcType : std::int64_t { bc_pressure = 1, bc_velocity = 2, bc_impedance = 3 };

struct BoundaryModel {
  std::int64_t nelem = 0;
  std::int64_t nnode = 0;
  std::int64_t nfield = 0;
  std::int64_t ncell = 0;
  std::int64_t npanels = 1;

  std::vector<Point3> node_xyz;                          // nnode
  std::vector<std::array<std::int64_t, 3>> element_nodes;  // nelem, 0-based node indices
  std::vector<std::int64_t> bc_type;                     // nelem, BcType codes
  std::vector<Complex> bc_value_input;                   // nelem, as read
  std::vector<Complex> bc_value;                         // nelem, working value of the frequency
  std::vector<std::int64_t> panel_id;                    // nelem, 1-based panel numbers
  std::vector<Point3> centroid;                          // nelem
  std::vector<Point3> normal;                            // nelem, unit normals
  std::vector<Point3> field_xyz;                         // nfield
  std::vector<std::array<std::int64_t, 4>> cell_nodes;   // ncell, 0-based field-point indices

  Point3 box_corner{};
  double box_size = 0.0;
  double surface_area = 0.0;  // the sum of the element areas
  Point3 field_box_corner{};
  double field_box_size = 0.0;
};

}  // namespace orvanta
