#pragma once
// Expansions with random coefficients (real and imaginary parts uniform in -1..1) for the
// checks that compare two ways of shifting or translating the same input.
#include <cstdint>
#include <random>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_layout.h"

namespace orvanta {

inline std::vector<Complex> random_expansion(std::int64_t p, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<Complex> X(expansion_size(p));
  for (auto& x : X) x = Complex(uniform(random), uniform(random));
  return X;
}

}  // namespace orvanta
