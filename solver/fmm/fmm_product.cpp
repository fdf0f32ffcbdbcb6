/*
 * Builds the FMM matrix-vector products. product_by_leaves zeroes y, runs the upward and downward
 * passes over x, and then gives each leaf's slice of y its expansions and a supplied near step.
 * fmm_product uses the direct near-field blocks and kept moments. fmm_far_field_product uses an
 * empty near step and forms moments afresh.
 */
#include "solver/fmm/fmm_product.h"

#include <algorithm>

namespace orvanta {

namespace {

// y := the far field of x; then, per leaf, its expansions at its collocation points and
// `near(leaf, y_leaf)`.
template <typename Near>
void product_by_leaves(const FmmSystem& system, ColumnTypes column_type, bool kept_moments, std::span<const Complex> x,
                       std::span<Complex> y, Expansions& expansions, Near&& near) {
  const SolveTree& tree = system.tree;
  std::fill(y.begin(), y.end(), Complex{});
  fmm_run_upward_pass(system, column_type, x, expansions, kept_moments);
  fmm_run_downward_pass(system, expansions);
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    // A leaf's elements are contiguous in tree order, so its stretch of y starts at first(leaf)
    // with count(leaf) entries. The slices do not overlap, which lets the leaves run in parallel.
    const std::span<Complex> y_leaf =
        y.subspan(static_cast<std::size_t>(tree.first(leaf)), static_cast<std::size_t>(tree.count(leaf)));
    fmm_evaluate_leaf_expansions(system, expansions, leaf, y_leaf);
    near(leaf, y_leaf);
  }
}

}  // namespace

void fmm_product(const FmmSystem& system, const LeafBlocks& blocks, const NearFieldStore& store,
                 std::span<const Complex> x, std::span<Complex> y, Expansions& expansions) {
  product_by_leaves(system, system.model->bc_type, true, x, y, expansions,
                    [&](std::int64_t leaf, std::span<Complex> y_leaf) {
                      fmm_apply_near_field(system, blocks, store, leaf, x, y_leaf);
                    });
}

void fmm_far_field_product(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                           std::span<Complex> y, Expansions& expansions) {
  product_by_leaves(system, column_type, false, x, y, expansions, [](std::int64_t, std::span<Complex>) {});
}

}  // namespace orvanta
