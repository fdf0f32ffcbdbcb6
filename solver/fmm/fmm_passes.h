#pragma once
// The far field of the FMM product y = A x, x and y in tree order: the leaves' moments of
// x, the shared upward and downward passes (expansion_passes.h), and per leaf the local
// expansions and the plan's multipole expansions evaluated at its collocation points.
#include <cstdint>
#include <span>

#include "solver/fmm/expansion_passes.h"
#include "solver/fmm/fmm_system.h"

namespace orvanta {

inline Expansions make_expansions(const FmmSystem& system) { return Expansions(system.layout, system.eq.half_space); }

// With `kept_moments` (and moments kept by the system) the leaves take their moments from
// the kept ones, which hold the system's own columns; `column_type` must then be the
// model's bc_type.
void fmm_run_upward_pass(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                         Expansions& expansions, bool kept_moments = false);

void fmm_run_downward_pass(const FmmSystem& system, Expansions& expansions);

// ADDS to y (the leaf's stretch of the product, tree order) the far field at each element's
// collocation point with the weights of the equation, cbie * value + beta * normal
// derivative: the leaf's local expansion and the multipole expansions the plan evaluates
// at its points; in a half space also their images, at the mirrored point and normal
// weighted by RHCoef.
void fmm_evaluate_leaf_expansions(const FmmSystem& system, const Expansions& expansions, std::int64_t leaf,
                                  std::span<Complex> y);

}  // namespace orvanta
