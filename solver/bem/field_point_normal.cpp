/*
 * Gives each field point a unit normal by averaging the unit normals of the quadrilateral cells
 * that list it and rescaling the mean to length one. Points with no usable normal keep the zero
 * vector.
 */
#include "solver/bem/field_point_normal.h"

#include <cmath>
#include <cstdint>

#include "solver/bem/element_integrals.h"

namespace orvanta {

namespace {

Point3 unit_cell_normal(const BoundaryModel& model, const std::array<std::int64_t, 4>& points) {
  const Point3& x1 = model.field_xyz[points[0]];
  const Point3& x2 = model.field_xyz[points[1]];
  const Point3& x4 = model.field_xyz[points[3]];
  const Point3 c = cross(difference(x2, x1), difference(x4, x1));
  const double length = std::sqrt(dot(c, c));
  // A cell whose points 1, 2 and 4 are collinear, or whose length is not finite, gives the zero
  // vector. That vector still counts toward its points' totals, so it shortens their mean.
  if (!(length > 0.0)) return {0.0, 0.0, 0.0};
  return {c[0] / length, c[1] / length, c[2] / length};
}

}  // namespace

std::vector<Point3> field_point_normal(const BoundaryModel& model) {
  const auto nfield = static_cast<std::size_t>(model.nfield > 0 ? model.nfield : 0);
  std::vector<Point3> normals(nfield, Point3{0.0, 0.0, 0.0});
  std::vector<std::int64_t> count(nfield, 0);
  for (const auto& points : model.cell_nodes) {
    const Point3 n = unit_cell_normal(model, points);
    for (std::int64_t point : points) {
      for (int a = 0; a < 3; ++a) normals[point][a] += n[a];
      ++count[point];
    }
  }
  for (std::size_t i = 0; i < nfield; ++i) {
    if (count[i] == 0) continue;
    Point3& n = normals[i];
    // Dividing by the count does not turn the mean. For example, cells with normals (0,0,1) and
    // (1,0,0) give (0.5,0,0.5), which becomes (0.707,0,0.707).
    for (double& c : n) c /= static_cast<double>(count[i]);
    const double length = std::sqrt(dot(n, n));
    if (length > 0.0) {
      for (double& c : n) c /= length;
    } else {
      // Opposite cell normals cancel here, and the point then has no normal.
      n = {0.0, 0.0, 0.0};
    }
  }
  return normals;
}

}  // namespace orvanta
