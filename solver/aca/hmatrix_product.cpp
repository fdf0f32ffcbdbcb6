/*
 * Multiplies the hierarchical matrix by a vector in parallel. make_hmatrix_scratch turns every
 * dense and low-rank block into a task, ordered largest estimated cost first, and gives each
 * thread its own full-length result vector; multiply adds these into y after the loop. With
 * stores, the first product fills each dense block into dense_store and keeps low-rank factors or
 * entries while factor_capacity allows. Later products reuse what was kept and recompute the rest.
 * Without stores, every block is formed again in each product. The stores must come from the same
 * operator, since dense_offset follows blocks.dense.
 */
#include "solver/aca/hmatrix_product.h"

#include <omp.h>

#include <algorithm>
#include <new>

#include "solver/common/grow.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Row run start and length, then column run start and length, in tree positions.
struct BlockShape {
  std::int64_t s1, m1, s2, m2;
};

BlockShape shape_of(const ClusterTree& tree, const MatrixBlock& b) {
  return {tree.cluster_start[b.rows], tree.cluster_count[b.rows], tree.cluster_start[b.columns],
          tree.cluster_count[b.columns]};
}

// y += a x for an m1 x m2 block stored column by column.
void apply_dense(const Complex* a, std::int64_t m1, std::int64_t m2, std::span<const Complex> x, std::span<Complex> y) {
  for (std::int64_t c = 0; c < m2; ++c) {
    const Complex xc = x[c];
    const Complex* column = a + c * m1;
    for (std::int64_t r = 0; r < m1; ++r) y[r] += column[r] * xc;
  }
}

bool all_zero(std::span<const Complex> x) {
  return std::all_of(x.begin(), x.end(), [](const Complex& v) { return v == Complex{}; });
}

class ProductRun {
 public:
  ProductRun(const HMatrixOperator& op, HMatrixStores* stores, std::span<const Complex> x)
      : op_(op), stores_(stores), filling_(stores != nullptr && !stores->filled), x_(x) {}

  void dense_block(std::int64_t b, HMatrixScratch::PerThread& pt) const {
    const MatrixBlock& block = op_.blocks.dense[b];
    const BlockShape s = shape_of(op_.tree, block);
    const std::span<const Complex> x = x_.subspan(s.s2, s.m2);
    // Each thread adds into its own pt.y at the block's row positions, so tasks sharing rows need
    // no locking.
    const std::span<Complex> y = std::span<Complex>(pt.y).subspan(s.s1, s.m1);
    if (stores_ != nullptr) {
      Complex* a = stores_->dense_store.data() + stores_->dense_offset[b];
      // Dense blocks are filled only in the first product with stores; dense_store has room for
      // all of them, so none is dropped.
      if (filling_) fill(block, {a, static_cast<std::size_t>(s.m1 * s.m2)});
      apply_dense(a, s.m1, s.m2, x, y);
      return;
    }
    // Without stores, a zero input slice adds nothing, so the entries are not formed.
    if (all_zero(x)) return;
    grow(pt.block, s.m1 * s.m2);
    fill(block, {pt.block.data(), static_cast<std::size_t>(s.m1 * s.m2)});
    apply_dense(pt.block.data(), s.m1, s.m2, x, y);
  }

  void low_rank_block(std::int64_t b, HMatrixScratch::PerThread& pt) const {
    const MatrixBlock& block = op_.blocks.low_rank[b];
    const BlockShape s = shape_of(op_.tree, block);
    const std::span<const Complex> x = x_.subspan(s.s2, s.m2);
    const std::span<Complex> y = std::span<Complex>(pt.y).subspan(s.s1, s.m1);
    StoredLowRankBlock* stored = stores_ != nullptr ? &stores_->low_rank[b] : nullptr;
    if (stored != nullptr && stored->kept) {
      // Kept words are the entries when dense, or else u (rank m1 words) followed by v.
      const Complex* words = stored->words.data();
      apply(s, stored->dense, stored->rank, words, words + stored->rank * s.m1, x, y, pt);
      return;
    }
    // While filling, the block is computed even for a zero slice, so that it can be kept for later
    // products.
    if (!filling_ && all_zero(x)) return;
    const bool dense = approximate(block, s, pt);
    if (dense) {
      apply(s, true, 0, pt.block.data(), nullptr, x, y, pt);
    } else {
      apply(s, false, pt.approximation.rank, pt.approximation.u.data(), pt.approximation.v.data(), x, y, pt);
    }
    // stored is non-null here because filling_ requires stores.
    if (filling_) keep(*stored, s, dense, pt);
  }

 private:
  void fill(const MatrixBlock& block, std::span<Complex> out) const {
    fill_block_entries(op_.entries, op_.tree.elements(block.rows), op_.tree.elements(block.columns), out);
  }

  // The block's factors into the thread's approximation, or, when they would take more
  // room than its entries, the entries into the thread's block (returns true).
  bool approximate(const MatrixBlock& block, const BlockShape& s, HMatrixScratch::PerThread& pt) const {
    const std::int64_t k = op_.rank_limit;
    // Approximation is tried only when rank_limit terms take fewer words than the entries: m1 = m2
    // = 30 with k = 10 gives 600 < 900. The cap m1 m2 / (m1 + m2), here 15, is the rank at which
    // the factors would equal the entries, and a block not converged by then is filled densely.
    if (k * (s.m1 + s.m2) < s.m1 * s.m2) {
      const CrossApproximationSettings settings{k, op_.tolerance, s.m1 * s.m2 / (s.m1 + s.m2)};
      cross_approximate_block(op_.entries, op_.tree.elements(block.rows), op_.tree.elements(block.columns), settings,
                              pt.approximation);
      if (pt.approximation.converged) return false;
    }
    grow(pt.block, s.m1 * s.m2);
    fill(block, {pt.block.data(), static_cast<std::size_t>(s.m1 * s.m2)});
    return true;
  }

  // y += block x, the block given by its entries (u) or by its factors u and v.
  static void apply(const BlockShape& s, bool dense, std::int64_t rank, const Complex* u, const Complex* v,
                    std::span<const Complex> x, std::span<Complex> y, HMatrixScratch::PerThread& pt) {
    if (dense) {
      apply_dense(u, s.m1, s.m2, x, y);
    } else {
      grow(pt.t, rank);
      apply_low_rank(s.m1, s.m2, rank, u, v, x, y, pt.t);
    }
  }

  // Keeps the block just computed (u then v, or its entries) when its words still fit
  // the capacity.
  void keep(StoredLowRankBlock& stored, const BlockShape& s, bool dense, const HMatrixScratch::PerThread& pt) const {
    const std::int64_t rank = dense ? 0 : pt.approximation.rank;
    const std::int64_t count = dense ? s.m1 * s.m2 : rank * (s.m1 + s.m2);
    stored.rank = rank;
    stored.dense = dense;
    // Reserves count words atomically; a thread whose reservation passes the capacity gives it
    // back and leaves the block unkept, so it is recomputed in each later product.
    std::int64_t before = 0;
#pragma omp atomic capture
    {
      before = stores_->factor_words;
      stores_->factor_words += count;
    }
    if (before + count > stores_->factor_capacity) {
#pragma omp atomic
      stores_->factor_words -= count;
      return;
    }
    if (dense) {
      stored.words.assign(pt.block.begin(), pt.block.begin() + count);
    } else {
      stored.words.resize(static_cast<std::size_t>(count));
      std::copy_n(pt.approximation.u.data(), rank * s.m1, stored.words.data());
      std::copy_n(pt.approximation.v.data(), rank * s.m2, stored.words.data() + rank * s.m1);
    }
    stored.kept = true;
  }

  const HMatrixOperator& op_;
  HMatrixStores* stores_;
  bool filling_;
  std::span<const Complex> x_;
};

void multiply(const HMatrixOperator& op, HMatrixStores* stores, HMatrixScratch& scratch, std::span<const Complex> x,
              std::span<Complex> y) {
  const ProductRun run(op, stores, x);
  bool out_of_memory = false;
  const auto tasks = static_cast<std::int64_t>(scratch.order.size());
  const auto nthreads = static_cast<int>(scratch.threads.size());
#pragma omp parallel num_threads(nthreads)
  {
    // Thread numbers index scratch.threads; num_threads keeps the team no larger than that vector.
    HMatrixScratch::PerThread& pt = scratch.threads[omp_get_thread_num()];
    // Cleared in every product because the buffers persist between calls.
    std::fill(pt.y.begin(), pt.y.end(), Complex{});
    // Dealt round, largest first: every thread gets a like share, and the same tasks in
    // every product, so the sums do not change from one product to the next.
#pragma omp for schedule(static, 1)
    for (std::int64_t t = 0; t < tasks; ++t) {
      const HMatrixScratch::Task& task = scratch.order[t];
      try {
        if (task.low_rank) {
          run.low_rank_block(task.index, pt);
        } else {
          run.dense_block(task.index, pt);
        }
      } catch (const std::bad_alloc&) {
#pragma omp atomic write
        // bad_alloc cannot leave the parallel region, so it is recorded here and acted on after
        // the join.
        out_of_memory = true;
      }
    }
  }
  if (out_of_memory) {
    const std::string line = textio::free_form_line({" Insufficient memory. Program stopped."});
    textio::write_log(line);
    textio::write_console(line);
    textio::stop_run();
  }
  // Partial sums are added in thread order after the join; y is added to, not overwritten.
  for (const HMatrixScratch::PerThread& pt : scratch.threads) {
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += pt.y[i];
  }
  // Set only after the whole product, so the next product reads kept blocks instead of filling
  // again.
  if (stores != nullptr) stores->filled = true;
}

}  // namespace

HMatrixScratch make_hmatrix_scratch(const HMatrixOperator& op) {
  HMatrixScratch scratch;
  struct Costed {
    HMatrixScratch::Task task;
    std::int64_t cost;
  };
  std::vector<Costed> tasks;
  for (std::size_t b = 0; b < op.blocks.dense.size(); ++b) {
    const BlockShape s = shape_of(op.tree, op.blocks.dense[b]);
    tasks.push_back({{false, static_cast<std::int64_t>(b)}, s.m1 * s.m2});
  }
  for (std::size_t b = 0; b < op.blocks.low_rank.size(); ++b) {
    const BlockShape s = shape_of(op.tree, op.blocks.low_rank[b]);
    // The low-rank cost is the cheaper of the dense entries and two passes over rank_limit factor
    // terms.
    tasks.push_back({{true, static_cast<std::int64_t>(b)}, std::min(s.m1 * s.m2, 2 * op.rank_limit * (s.m1 + s.m2))});
  }
  // Largest first, so that no big block is left for the end of the loop.
  std::stable_sort(tasks.begin(), tasks.end(), [](const Costed& a, const Costed& b) { return a.cost > b.cost; });
  scratch.order.reserve(tasks.size());
  for (const Costed& c : tasks) scratch.order.push_back(c.task);
  scratch.threads.resize(static_cast<std::size_t>(std::max(omp_get_max_threads(), 1)));
  for (HMatrixScratch::PerThread& pt : scratch.threads) pt.y.resize(op.tree.element_perm.size());
  return scratch;
}

HMatrixStores make_hmatrix_stores(const HMatrixOperator& op, std::int64_t factor_capacity) {
  HMatrixStores stores;
  stores.dense_offset.reserve(op.blocks.dense.size());
  std::int64_t offset = 0;
  for (const MatrixBlock& b : op.blocks.dense) {
    stores.dense_offset.push_back(offset);
    // Offsets are running sums of m1 m2: blocks of 20x20 and 20x30 start at 0 and 400.
    offset += op.tree.cluster_count[b.rows] * op.tree.cluster_count[b.columns];
  }
  stores.dense_store.resize(static_cast<std::size_t>(offset));
  stores.low_rank.resize(op.blocks.low_rank.size());
  stores.factor_capacity = factor_capacity;
  return stores;
}

void aca_multiply_hmatrix(const HMatrixOperator& op, HMatrixStores& stores, HMatrixScratch& scratch,
                          std::span<const Complex> x, std::span<Complex> y) {
  multiply(op, &stores, scratch, x, y);
}

void aca_multiply_hmatrix_once(const HMatrixOperator& op, HMatrixScratch& scratch, std::span<const Complex> x,
                               std::span<Complex> y) {
  multiply(op, nullptr, scratch, x, y);
}

}  // namespace orvanta
