#pragma once
// How far one solution lies from a reference, for the tests and the benchmarks that compare
// two solvers (or a solver and a direct solve) on one model.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta::test {

// ||a - b|| / ||b|| in the Euclidean norm.
inline double relative_difference(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double d = 0.0, s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d += std::norm(a[i] - b[i]);
    s += std::norm(b[i]);
  }
  return std::sqrt(d / s);
}

// The largest difference over the largest value of the reference: for values that must
// agree everywhere, field points and expansion coefficients.
inline double max_relative_difference(std::span<const Complex> value, std::span<const Complex> reference) {
  double difference = 0.0;
  double size = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    difference = std::max(difference, std::abs(value[i] - reference[i]));
    size = std::max(size, std::abs(reference[i]));
  }
  return difference / size;
}

}  // namespace orvanta::test
