#pragma once
// A four-corner boundary element becomes two triangles, cut along its shorter diagonal.
#include <array>
#include <cstdint>

#include "translators/model_files/translated_model.h"

namespace orvanta::translators {

using Triangle = std::array<std::int32_t, 3>;

// `corners` a, b, c, d in the element's order, `positions` their coordinates. Cuts along
// a-c only when that diagonal is strictly shorter; a tie or a NaN length cuts along b-d.
// Both triangles keep the turning sense of the quadrilateral.
std::array<Triangle, 2> split_quadrilateral(const std::array<std::int32_t, 4>& corners,
                                            const std::array<Point, 4>& positions);

}  // namespace orvanta::translators
