#pragma once
// Elements for the tests of the cells' real extents: triangles about given centroids that
// fit any cell (points), with every seventh one `large` across, reaching over many cells.
#include <vector>

#include "solver/bem/element_integrals.h"

namespace orvanta::test {

inline std::vector<SourceTriangle> elements_at(const std::vector<Point3>& centroids, double large) {
  std::vector<SourceTriangle> elements;
  for (std::size_t e = 0; e < centroids.size(); ++e) {
    const double a = e % 7 == 0 ? large : 0.0;
    const Point3& c = centroids[e];
    elements.push_back({{c[0] + 2 * a / 3, c[1] - a / 3, c[2]},
                        {c[0] - a / 3, c[1] + 2 * a / 3, c[2]},
                        {c[0] - a / 3, c[1] - a / 3, c[2]},
                        {0.0, 0.0, 1.0},
                        0.5 * a * a});
  }
  return elements;
}

}  // namespace orvanta::test
