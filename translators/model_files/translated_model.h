#pragma once
// A model as the translators hand it to the writers of input.dat and input.plt:
// boundary triangles with one normal-velocity value each, and an optional field-point
// mesh of quadrilateral cells. Indices are 0-based; the files show them from 1.
#include <array>
#include <cstdint>
#include <vector>

namespace orvanta::translators {

using Point = std::array<double, 3>;

struct TranslatedModel {
  std::vector<Point> nodes;
  // Corner node indices of each boundary triangle.
  std::vector<std::array<std::int32_t, 3>> triangles;
  // Normal velocity of each triangle (boundary-condition type 2).
  std::vector<double> values;
  std::vector<Point> field_points;
  // Corner field-point indices of each field cell.
  std::vector<std::array<std::int32_t, 4>> cells;
};

}  // namespace orvanta::translators
