#pragma once
// How far one solution lies from a reference, for the tests and the benchmarks that compare
// two solvers (or a solver and a direct solve) on one model.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta::test {

// ||a - b|| / ||b|| in the Euclidean norm; infinity for vectors of different lengths or
// none, so that a check of it fails rather than reads past the shorter one.
inline double relative_difference(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  if (a.size() != b.size() || b.empty()) return std::numeric_limits<double>::infinity();
  double d = 0.0, s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d += std::norm(a[i] - b[i]);
    s += std::norm(b[i]);
  }
  return std::sqrt(d / s);
}

// The largest difference over the largest value of the reference: for values that must
// agree everywhere, field points and expansion coefficients. Infinity for arrays of
// different lengths or none, NaN where a value is not a number.
inline double max_relative_difference(std::span<const Complex> value, std::span<const Complex> reference) {
  if (value.size() != reference.size() || reference.empty()) return std::numeric_limits<double>::infinity();
  double difference = 0.0;
  double size = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const double d = std::abs(value[i] - reference[i]);
    if (std::isnan(d)) return d;
    difference = std::max(difference, d);
    size = std::max(size, std::abs(reference[i]));
  }
  return difference / size;
}

}  // namespace orvanta::test
