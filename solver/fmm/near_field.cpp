/*
 * Computes and applies the near field of the FMM product: the collocation entries between each
 * leaf and the cells the plan pairs directly with the leaf or its ancestors. plan_near_field_store
 * chooses, within a word budget, which pairs between different cells keep their entries.
 * allocate_near_field_store reserves that room, dropping the budget to 1 when memory is short.
 * fmm_integrate_near_field computes entries leaf by leaf in parallel, writing kept pairs to the
 * store and self pairs to the leaf's block, and adds the known side's product. After the blocks
 * are factored, fmm_apply_near_field multiplies by x from the factors, the store, or entries
 * computed again.
 */
#include "solver/fmm/near_field.h"

#include <array>
#include <new>

#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta {

namespace {

// Calls visit(k, target, source, row) for every direct pair whose target is `leaf` or
// one of its ancestors, in product order: k the pair's entry in plan.direct, row the
// position of the leaf's first element among the target's.
template <typename Visit>
void for_each_direct_pair(const FmmSystem& system, std::int64_t leaf, Visit&& visit) {
  const SolveTree& tree = system.tree;
  // The chain runs from the leaf up to its level-2 ancestor and must fit in 64 entries. It is
  // visited coarsest first, which fixes the order of the sums.
  std::array<std::int64_t, 64> chain{};
  std::int64_t depth = 0;
  for (std::int64_t c = leaf; tree.cell_level[c] >= 2; c = tree.cell_parent[c]) chain[depth++] = c;
  for (std::int64_t a = depth - 1; a >= 0; --a) {
    const std::int64_t target = chain[a];
    // Example: a target whose elements start at position 10 and a leaf starting at 14 give row 4,
    // the leaf's first row within the target's rows.
    const std::int64_t row = tree.first(leaf) - tree.first(target);
    for (std::int64_t k = system.plan.direct.start[target]; k < system.plan.direct.start[target + 1]; ++k) {
      visit(k, target, system.plan.direct.cells[k], row);
    }
  }
}

// Writes only this leaf's rows of each pair's block, so leaves under the same ancestor fill one
// kept block in disjoint parts.
void integrate_leaf_near_field(const FmmSystem& system, ColumnTypes known_type, bool with_product,
                               std::span<const Complex> x, std::int64_t leaf, std::span<Complex> y_leaf,
                               NearFieldStore& store, LeafBlocks& blocks) {
  const SolveTree& tree = system.tree;
  const std::int64_t n_leaf = tree.count(leaf);
  const std::span<const std::int64_t> rows = tree.elements_of(leaf);
  for_each_direct_pair(system, leaf, [&](std::int64_t k, std::int64_t target, std::int64_t source, std::int64_t row) {
    const std::int64_t n_target = tree.count(target);
    const std::int64_t position = store.position[k];
    // Points at this leaf's first row in column 0 of the pair's column-major n_target x n_source
    // block; column i lies i * n_target further on.
    Complex* kept = position >= 0 ? store.words.data() + position + row : nullptr;
    // A cell paired with itself writes its entries into the leaf's own block in LeafBlocks, where
    // they are later factored.
    Complex* own = source == target ? blocks.factors.data() + tree.leaf_block_offset[tree.cell_leaf[leaf]] : nullptr;
    const std::span<const std::int64_t> columns = tree.elements_of(source);
    for (std::int64_t i = 0; i < tree.count(source); ++i) {
      const Complex xi = with_product ? x[tree.first(source) + i] : Complex{};
      // Skips a column that needs neither storing nor adding: nothing is kept and its x is zero,
      // or no product is asked for.
      if (kept == nullptr && own == nullptr && xi == Complex{}) continue;
      const std::int64_t s = columns[i];
      const CollocationColumn column = system_column(system, s);
      for (std::int64_t j = 0; j < n_leaf; ++j) {
        const auto [entry, known_entry] = column.entries(rows[j], known_type[s]);
        if (kept != nullptr) kept[i * n_target + j] = entry;
        if (own != nullptr) own[i * n_leaf + j] = entry;
        // Without the product xi is zero, so y is unchanged and the pass only fills entries.
        y_leaf[j] += known_entry * xi;
      }
    }
  });
}


}  // namespace

NearFieldStore plan_near_field_store(const SolveTree& tree, const InteractionPlan& plan, std::int64_t budget) {
  NearFieldStore store;
  // -1 marks a pair whose entries are not kept.
  store.position.assign(plan.direct.cells.size(), -1);
  std::int64_t running_size = 0;
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    for (std::int64_t k = plan.direct.start[t]; k < plan.direct.start[t + 1]; ++k) {
      const std::int64_t s = plan.direct.cells[k];
      const std::int64_t words = tree.count(t) * tree.count(s);
      // The running total counts every pair, self pairs and unkept ones included. Example: budget
      // 100 and pairs of 40, 50 and 30 words keep the first two (90); the third would bring it to
      // 120.
      running_size += words;
      if (s != t && running_size <= budget) {
        store.position[k] = store.words_needed;
        store.words_needed += words;
      }
    }
  }
  return store;
}

NearFieldStore allocate_near_field_store(const FmmSystem& system, std::int64_t& budget, std::uint64_t available_bytes) {
  NearFieldStore store = plan_near_field_store(system.tree, system.plan, budget);
  const std::uint64_t bytes = static_cast<std::uint64_t>(store.words_needed) * sizeof(Complex);
  try {
    // Asking for more than the machine has would end with the process killed rather than
    // with a failed allocation, so compare first.
    if (bytes > available_bytes) throw std::bad_alloc();
    store.words.resize(static_cast<std::size_t>(store.words_needed));
  } catch (const std::bad_alloc&) {
    textio::write_both(
        textio::free_form_line({" Value of nstk too large, matrix coefficients not stored (Reduce nstk value)"}));
    // budget is passed by reference, so the caller sees 1. A pair is then kept only while the
    // running total, self pairs included, stays at one word.
    budget = 1;
    store = plan_near_field_store(system.tree, system.plan, budget);
    store.words.resize(static_cast<std::size_t>(store.words_needed));
  }
  return store;
}


void fmm_integrate_near_field(const FmmSystem& system, ColumnTypes known_type, bool with_product,
                              std::span<const Complex> x, std::span<Complex> y, NearFieldStore& store,
                              LeafBlocks& blocks) {
  const SolveTree& tree = system.tree;
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  // Each leaf writes only its own stretch of y, its own block and its own rows of kept blocks.
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    integrate_leaf_near_field(system, known_type, with_product, x, leaf, y.subspan(tree.first(leaf), tree.count(leaf)),
                              store, blocks);
  }
}

void fmm_apply_near_field(const FmmSystem& system, const LeafBlocks& blocks, const NearFieldStore& store,
                          std::int64_t leaf, std::span<const Complex> x, std::span<Complex> y_leaf) {
  const SolveTree& tree = system.tree;
  const std::int64_t n_leaf = tree.count(leaf);
  const std::span<const std::int64_t> rows = tree.elements_of(leaf);
  for_each_direct_pair(system, leaf, [&](std::int64_t k, std::int64_t target, std::int64_t source, std::int64_t row) {
    const std::int64_t first_source = tree.first(source);
    if (source == target) {
      // Multiplies from the LU factors, so the blocks must already be factored; the source here is
      // the leaf, so its stretch starts at the leaf's first position.
      fmm_apply_leaf_block(system, blocks, tree.cell_leaf[leaf], x.subspan(first_source, n_leaf), y_leaf);
      return;
    }
    const std::int64_t position = store.position[k];
    if (position >= 0) {
      const std::int64_t n_target = tree.count(target);
      for (std::int64_t i = 0; i < tree.count(source); ++i) {
        // Column i of the kept block, offset by row to this leaf's rows.
        const Complex* column = store.words.data() + position + i * n_target + row;
        const Complex xi = x[first_source + i];
        for (std::int64_t j = 0; j < n_leaf; ++j) y_leaf[j] += column[j] * xi;
      }
      return;
    }
    for (std::int64_t i = 0; i < tree.count(source); ++i) {
      const Complex xi = x[first_source + i];
      if (xi == Complex{}) continue;
      // A pair that is not kept has its entries computed again for every product. element_perm
      // turns the tree position into the element number, and columns whose x is zero are skipped.
      const CollocationColumn column = system_column(system, tree.element_perm[first_source + i]);
      for (std::int64_t j = 0; j < n_leaf; ++j) y_leaf[j] += column.entry(rows[j]) * xi;
    }
  });
}

}  // namespace orvanta
