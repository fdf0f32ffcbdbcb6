#pragma once
// The field-point cube of a test model as the solver forms it: the corner at the smallest
// coordinates of the nodes and the field points, the side 1.05 times their largest extent.
#include <algorithm>

#include "solver/common/boundary_model.h"

namespace orvanta::test {

inline void set_field_point_cube(BoundaryModel& model) {
  Point3 low = model.node_xyz.front();
  Point3 high = low;
  for (const auto* points : {&model.node_xyz, &model.field_xyz}) {
    for (const auto& x : *points) {
      for (int d = 0; d < 3; ++d) {
        low[d] = std::min(low[d], x[d]);
        high[d] = std::max(high[d], x[d]);
      }
    }
  }
  model.field_box_corner = low;
  model.field_box_size = 1.05 * std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
}

}  // namespace orvanta::test
