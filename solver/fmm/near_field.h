#pragma once
// The direct part of the FMM product: for every direct pair of the plan (target cell,
// source cell), y_T += A_TS x_S with the collocation entries of the matrix. The work is
// shared out by target leaf: a leaf takes its own rows of every direct pair whose target
// is the leaf or one of its ancestors, so no two threads write the same entry of y.
//
// The store keeps blocks between the products of one solve. Its layout is fixed before
// the first product, in product order (target cells in cell order, each target's direct
// partners in plan order): a pair of two different cells is kept when its block, placed
// after the blocks of every pair before it (kept or not, own blocks included), still ends
// within the budget. The first product computes and stores the kept blocks; later ones
// read them back. A leaf's own block is never stored: it is applied from its LU factors.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/fmm/fmm_system.h"
#include "solver/fmm/leaf_preconditioner.h"

namespace orvanta {

struct NearFieldStore {
  std::vector<std::int64_t> position;  // per entry of plan.direct.cells: first word, -1 when not kept
  std::int64_t words_needed = 0;       // length the kept blocks take
  std::vector<Complex> words;          // allocated by the caller to words_needed
  bool filled = false;                 // set by the caller after the first product
};

// The store layout for a budget in complex words (at least 1).
NearFieldStore plan_near_field_store(const SolveTree& tree, const InteractionPlan& plan, std::int64_t budget);

// The store for the budget, allocated. When the blocks that fit the budget would take
// more than `available_bytes` (the memory the machine can still give), none is kept and
// every product integrates them again: the message " Value of nstk too large, matrix
// coefficients not stored (Reduce nstk value)" goes to both channels and the budget
// becomes 1.
NearFieldStore allocate_near_field_store(const FmmSystem& system, std::int64_t& budget, std::uint64_t available_bytes);

// The direct part for target leaf `leaf`, ADDED to y_leaf (its stretch of y). With no
// blocks, own blocks are integrated like any other pair; with no store, every block is
// integrated.
void fmm_apply_near_field(const FmmSystem& system, ColumnTypes column_type, const LeafBlocks* blocks,
                          NearFieldStore* store, std::int64_t leaf, std::span<const Complex> x,
                          std::span<Complex> y_leaf);

}  // namespace orvanta
