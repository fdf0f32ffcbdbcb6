#pragma once
// The FMM products of one frequency, x and y in tree order: the far field by the upward
// and downward passes, then for every leaf, in parallel, its local expansions evaluated
// at its collocation points and the direct blocks of its near field. A tree without
// leaves gives y = 0.
#include <span>

#include "solver/fmm/fmm_passes.h"
#include "solver/fmm/fmm_system.h"
#include "solver/fmm/leaf_preconditioner.h"
#include "solver/fmm/near_field.h"

namespace orvanta {

// y = A x: the product GMRES asks for, with the factored leaf blocks and the filled store.
void fmm_product(const FmmSystem& system, const LeafBlocks& blocks, const NearFieldStore& store,
                 std::span<const Complex> x, std::span<Complex> y, Expansions& expansions);

// y := the far part of the product of x with the columns taking `column_type` (the known
// values of the right-hand side), without the direct pairs.
void fmm_far_field_product(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                           std::span<Complex> y, Expansions& expansions);

}  // namespace orvanta
