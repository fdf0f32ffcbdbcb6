#include "translators/model_files/quadrilateral_split.h"

#include <cmath>

namespace orvanta::translators {

namespace {

// Summed x, y, then z, so that ties between diagonals are decided the same way every time.
double distance(const Point& p, const Point& q) {
  const double dx = p[0] - q[0];
  const double dy = p[1] - q[1];
  const double dz = p[2] - q[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::array<Triangle, 2> split_quadrilateral(const std::array<std::int32_t, 4>& corners,
                                            const std::array<Point, 4>& positions) {
  const auto [a, b, c, d] = corners;
  const double d13 = distance(positions[0], positions[2]);
  const double d24 = distance(positions[1], positions[3]);
  if (d13 < d24) return {Triangle{a, b, c}, Triangle{a, c, d}};
  return {Triangle{a, b, d}, Triangle{b, c, d}};
}

}  // namespace orvanta::translators
