#pragma once
// The direct part of the FMM product: for every direct pair of the plan (target cell,
// source cell), y_T += A_TS x_S with the collocation entries of the matrix. The work is
// shared out by target leaf: a leaf takes its own rows of every direct pair whose target
// is the leaf or one of its ancestors, so no two threads write the same entry of y.
//
// The near field of a frequency is integrated once, by the product of the known values
// that forms the right-hand side: from the same integrals it takes the entries of the
// known values' columns for that product and keeps the entries of the system matrix,
// each leaf's own block for the preconditioner and, within the budget, the other blocks
// in the store. The GMRES products then apply each leaf's own block from its LU factors
// and read the kept blocks back; a block the store could not keep is integrated again.
//
// The store's layout is fixed beforehand in product order (target cells in cell order,
// each target's direct partners in plan order): a pair of two different cells is kept
// when its block, placed after the blocks of every pair before it (kept or not, own
// blocks included), still ends within the budget.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/uninitialized_allocator.h"
#include "solver/fmm/fmm_system.h"
#include "solver/fmm/leaf_preconditioner.h"

namespace orvanta {

struct NearFieldStore {
  std::vector<std::int64_t> position;  // per entry of plan.direct.cells: first word, -1 when not kept
  std::int64_t words_needed = 0;       // length the kept blocks take
  std::vector<Complex, UninitializedAllocator<Complex>> words;
};

// The store layout for a budget in complex words (at least 1).
NearFieldStore plan_near_field_store(const SolveTree& tree, const InteractionPlan& plan, std::int64_t budget);

// The store for the budget, allocated. When the blocks that fit the budget would take
// more than `available_bytes` (the memory the machine can still give), none is kept and
// every product integrates them again: the message " Value of nstk too large, matrix
// coefficients not stored (Reduce nstk value)" goes to both channels and the budget
// becomes 1.
NearFieldStore allocate_near_field_store(const FmmSystem& system, std::int64_t& budget, std::uint64_t available_bytes);

// Integrates the near field once, the leaves in parallel: ADDS to y (tree order) the
// direct part of the product of x with the columns taking `known_type` (skipped when
// `with_product` is false), and writes the entries of the system matrix into the store
// (kept blocks) and into each leaf's block of `blocks` (before factoring).
void fmm_integrate_near_field(const FmmSystem& system, ColumnTypes known_type, bool with_product,
                              std::span<const Complex> x, std::span<Complex> y, NearFieldStore& store,
                              LeafBlocks& blocks);

// The direct part of the system matrix for target leaf `leaf`, ADDED to y_leaf: its own
// block from the factors, kept blocks from the store, the others integrated.
void fmm_apply_near_field(const FmmSystem& system, const LeafBlocks& blocks, const NearFieldStore& store,
                          std::int64_t leaf, std::span<const Complex> x, std::span<Complex> y_leaf);

}  // namespace orvanta
