#pragma once
// The FMM product y = A x of one frequency, x and y in tree order: the far field by the
// upward and downward passes, then for every leaf, in parallel, its local expansions
// evaluated at its collocation points and the direct blocks of its near field.
#include <span>

#include "solver/fmm/fmm_passes.h"
#include "solver/fmm/fmm_system.h"
#include "solver/fmm/leaf_preconditioner.h"
#include "solver/fmm/near_field.h"

namespace orvanta {

// `blocks` and `store` as fmm_apply_near_field takes them. A tree without leaves gives y = 0.
void fmm_product(const FmmSystem& system, ColumnTypes column_type, const LeafBlocks* blocks, NearFieldStore* store,
                 std::span<const Complex> x, std::span<Complex> y, FmmExpansions& expansions);

}  // namespace orvanta
