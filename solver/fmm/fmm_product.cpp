#include "solver/fmm/fmm_product.h"

#include <algorithm>

namespace orvanta {

void fmm_product(const FmmSystem& system, ColumnTypes column_type, const LeafBlocks* blocks, NearFieldStore* store,
                 std::span<const Complex> x, std::span<Complex> y, FmmExpansions& expansions) {
  const SolveTree& tree = system.tree;
  std::fill(y.begin(), y.end(), Complex{});
  fmm_run_upward_pass(system, column_type, x, expansions);
  fmm_run_downward_pass(system, expansions);
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    const std::span<Complex> y_leaf = y.subspan(static_cast<std::size_t>(tree.first(leaf)),
                                                static_cast<std::size_t>(tree.count(leaf)));
    fmm_evaluate_leaf_expansions(system, expansions, leaf, y_leaf);
    fmm_apply_near_field(system, column_type, blocks, store, leaf, x, y_leaf);
  }
}

}  // namespace orvanta
