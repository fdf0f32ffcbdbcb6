#pragma once
// The largest difference between two sets of values over the largest value of the
// reference: how the field-point and translation checks compare two ways of computing the
// same expansion or field.
#include <algorithm>
#include <complex>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

inline double max_relative_difference(std::span<const Complex> value, std::span<const Complex> reference) {
  double difference = 0.0;
  double size = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    difference = std::max(difference, std::abs(value[i] - reference[i]));
    size = std::max(size, std::abs(reference[i]));
  }
  return difference / size;
}

}  // namespace orvanta
