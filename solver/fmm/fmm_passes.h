#pragma once
// The far field of the FMM product y = A x, x and y in tree order. The upward pass forms
// the moments of every leaf and translates them level by level to the parents, so that
// every cell of level 1 and deeper holds the multipole expansion of all its elements.
// The downward pass gives every cell of level 2 and deeper the local expansion of the
// far field of its partners: its parent's local expansion re-expanded about its centre
// (level 3 and deeper) plus the translations of its plan. In a half space each cell has a
// second local expansion, about the mirror image of its centre, that carries the image
// part. Each level's cells are independent and run in parallel.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/fmm/fmm_system.h"

namespace orvanta {

struct FmmExpansions {
  std::vector<Complex> multipole;
  std::vector<Complex> local;
  std::vector<Complex> image_local;  // half space only

  explicit FmmExpansions(const FmmSystem& system);
};

// With `kept_moments` (and moments kept by the system) the leaves take their moments from
// the kept ones, which hold the system's own columns; `column_type` must then be the
// model's bc_type.
void fmm_run_upward_pass(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                         FmmExpansions& expansions, bool kept_moments = false);

void fmm_run_downward_pass(const FmmSystem& system, FmmExpansions& expansions);

// ADDS to y (the leaf's stretch of the product, tree order) the local expansion of leaf
// cell `leaf` evaluated at each element's collocation point with the weights of the
// equation, cbie * value + beta * normal derivative, and in a half space the image
// expansion at the mirrored point and normal weighted by RHCoef.
void fmm_evaluate_leaf_expansions(const FmmSystem& system, const FmmExpansions& expansions, std::int64_t leaf,
                                  std::span<Complex> y);

}  // namespace orvanta
