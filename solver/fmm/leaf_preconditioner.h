#pragma once
// The block preconditioner of the FMM solve: the self block of every leaf (its elements
// against one another, the collocation entries of the matrix, filled by the near-field
// integration) LU-factored once per frequency. The right preconditioner solves with each
// leaf's factors; the near field of the product applies each leaf's own block from the
// same factors.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/lapack.h"
#include "solver/fmm/fmm_system.h"

namespace orvanta {

struct LeafBlocks {
  std::vector<Complex> factors;              // leaf j's n x n block, then its factors, from tree.leaf_block_offset[j]
  std::vector<lapack::lapack_int> pivots;    // per tree position, 1-based within its leaf
  std::vector<char> singular;                // per leaf: a zero pivot; that leaf is not preconditioned
  std::int64_t singular_count = 0;
};

// Room for every leaf's block (leaf j's n x n block column-major from
// tree.leaf_block_offset[j]) and its pivots.
LeafBlocks make_leaf_blocks(const SolveTree& tree);

// Factors every leaf's block in place, the leaves in parallel.
void fmm_factor_leaf_blocks(const FmmSystem& system, LeafBlocks& blocks);

// z := M^-1 x (tree order): each leaf's stretch solved with its factors, a singular
// leaf's copied.
void fmm_apply_leaf_preconditioner(const FmmSystem& system, const LeafBlocks& blocks, std::span<const Complex> x,
                                   std::span<Complex> z);

// y += A_jj x for leaf j from its factors, A = P L U (x and y the leaf's stretches).
void fmm_apply_leaf_block(const FmmSystem& system, const LeafBlocks& blocks, std::int64_t leaf_number,
                          std::span<const Complex> x, std::span<Complex> y);

}  // namespace orvanta
