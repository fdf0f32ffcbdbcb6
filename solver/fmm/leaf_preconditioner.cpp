/*
 * Keeps each leaf's self block of the collocation matrix, LU-factors it in place with LAPACK and
 * uses the factors twice: to solve, as the right preconditioner, and to multiply, as the leaf's
 * own share of the near-field product. make_leaf_blocks sizes the storage and the near-field
 * integration fills each block. fmm_factor_leaf_blocks must then run before either apply function,
 * since both read the factors and not the entries. A leaf whose factorisation met a zero pivot is
 * flagged, and the preconditioner passes its stretch through unchanged.
 */
#include "solver/fmm/leaf_preconditioner.h"

#include <algorithm>
#include <vector>

#include "solver/fmm/scratch_buffer.h"

namespace orvanta {

namespace {

// j indexes leaf_cells, not cells; n is that leaf's element count, so the span is its whole
// column-major n x n block.
std::span<const Complex> factors_of(const FmmSystem& system, const LeafBlocks& blocks, std::int64_t j) {
  const std::int64_t n = system.tree.count(system.tree.leaf_cells[j]);
  return std::span<const Complex>(blocks.factors)
      .subspan(static_cast<std::size_t>(system.tree.leaf_block_offset[j]), static_cast<std::size_t>(n * n));
}

}  // namespace

// pivots gets one slot per tree position, so each leaf's pivots sit at its first position;
// singular starts all clear.
LeafBlocks make_leaf_blocks(const SolveTree& tree) {
  LeafBlocks blocks;
  blocks.factors.resize(static_cast<std::size_t>(tree.leaf_block_words));
  blocks.pivots.resize(tree.element_perm.size());
  blocks.singular.assign(static_cast<std::size_t>(tree.leaf_count()), 0);
  return blocks;
}

void fmm_factor_leaf_blocks(const FmmSystem& system, LeafBlocks& blocks) {
  const SolveTree& tree = system.tree;
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    const std::int64_t n = tree.count(leaf);
    lapack::lapack_int info = 0;
    // zgetrf_ overwrites the block with a unit-diagonal L below the diagonal and U on and above
    // it, and writes 1-based pivots. info > 0 means U has an exact zero on its diagonal.
    zgetrf_(&n, &n, blocks.factors.data() + tree.leaf_block_offset[j], &n, blocks.pivots.data() + tree.first(leaf),
            &info);
    blocks.singular[j] = info > 0;
  }
  // Counted after the parallel loop, so no thread writes the count.
  blocks.singular_count = std::count(blocks.singular.begin(), blocks.singular.end(), 1);
}

void fmm_apply_leaf_preconditioner(const FmmSystem& system, const LeafBlocks& blocks, std::span<const Complex> x,
                                   std::span<Complex> z) {
  const SolveTree& tree = system.tree;
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 16)
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    const std::int64_t n = tree.count(leaf);
    const std::int64_t first = tree.first(leaf);
    // Copying first lets zgetrs_ solve in place on z, and leaves z = x on a singular leaf's
    // stretch.
    std::copy_n(x.begin() + first, n, z.begin() + first);
    if (blocks.singular[j]) continue;
    const std::int64_t one = 1;
    lapack::lapack_int info = 0;
    // One right-hand side; the trailing 1 is the hidden length of the "N" character argument under
    // the Fortran calling convention.
    zgetrs_("N", &n, &one, factors_of(system, blocks, j).data(), &n, blocks.pivots.data() + first, z.data() + first,
            &n, &info, 1);
  }
}

void fmm_apply_leaf_block(const FmmSystem& system, const LeafBlocks& blocks, std::int64_t leaf_number,
                          std::span<const Complex> x, std::span<Complex> y) {
  thread_local std::vector<Complex> buffer;
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  const std::span<const Complex> f = factors_of(system, blocks, leaf_number);
  const lapack::lapack_int* pivots = blocks.pivots.data() + system.tree.first(system.tree.leaf_cells[leaf_number]);
  const std::span<Complex> w = scratch(buffer, n);
  // w = U x, then w = L w from the bottom row up (unit diagonal), then the row
  // interchanges of the factorisation undone, last first.
  for (std::int64_t i = 0; i < n; ++i) {
    Complex sum;
    // Column-major f[i + j*n] with j >= i reads U, diagonal included.
    for (std::int64_t j = i; j < n; ++j) sum += f[i + j * n] * x[j];
    w[i] = sum;
  }
  // Bottom-up order lets row i still read the unchanged w[j] for j < i. Row 0 has only L's unit
  // diagonal, so the loop stops at i = 1. Example n = 2: w1 += L10 w0 and w0 is kept.
  for (std::int64_t i = n - 1; i > 0; --i) {
    Complex sum;
    for (std::int64_t j = 0; j < i; ++j) sum += f[i + j * n] * w[j];
    w[i] += sum;
  }
  // zgetrf_ swapped row k with row pivots[k] for k ascending, so P applies them descending.
  // Example pivots {2,2}: k = 1 swaps w1 with itself, then k = 0 swaps w0 and w1.
  for (std::int64_t k = n - 1; k >= 0; --k) std::swap(w[k], w[pivots[k] - 1]);
  for (std::int64_t i = 0; i < n; ++i) y[i] += w[i];
}

}  // namespace orvanta
