/*
 * Solves one frequency by ACA: the element centroids give a cluster tree and a block partition,
 * the projected storage is checked against the free memory, the right-hand side is formed in
 * element order by one product with the known boundary values plus the incident terms, and
 * restarted GMRES then runs with the hierarchical product and the diagonal as right
 * preconditioner. Inside the solve every vector is in tree order, position p standing for element
 * perm[p], so the right-hand side is permuted in and the solution permuted back out. The first
 * product fills the block stores and later products reuse them, which is why their times are kept
 * apart.
 */
#include "solver/aca/aca_solve.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "solver/aca/hmatrix_product.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/incident_field.h"
#include "solver/common/available_memory.h"
#include "solver/common/cpu_time.h"
#include "solver/common/stopwatch.h"
#include "solver/gmres/gmres_workspace.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Marked noreturn because stop_run ends the run, so callers may use it where control must not go
// on, such as right after an empty optional or inside a catch.
[[noreturn]] void stop_out_of_memory() {
  textio::message(" Error encountered in memory allocation for temp workspace; insufficient RAM space.");
  textio::stop_run();
}

// The known boundary values moved to the right-hand side: b(i) -= sum_j A'(i, j) z_j, A'
// the matrix with the given pressures taken as velocity columns and the reverse, through
// one product with freshly approximated blocks. Impedance elements add nothing, as in the
// dense solve, so that every method of the chain solves the same system.
void add_known_values(const HMatrixOperator& op, HMatrixScratch& scratch, std::span<Complex> b) {
  // x holds the known values in tree order; swapped starts as a copy of the element types and
  // changes only the known elements, so only their columns are evaluated as the other kind.
  const BoundaryModel& model = op.entries.model;
  const std::span<const std::int64_t> perm = op.tree.element_perm;
  const auto n = static_cast<std::size_t>(model.nelem);
  std::vector<Complex> x(n);
  std::vector<std::int64_t> swapped(model.bc_type.begin(), model.bc_type.end());
  bool any_known = false;
  for (std::size_t p = 0; p < n; ++p) {
    const std::int64_t e = perm[p];
    if (!has_known_value(model.bc_type[e], model.bc_value[e])) continue;
    swapped[e] = known_value_entry_type(model.bc_type[e]);
    x[p] = model.bc_value[e];
    any_known = true;
  }
  // With no known value the product is skipped and b is left as it is.
  if (!any_known) return;
  const BlockEntrySource entries{model, op.entries.eq, op.entries.triangles, swapped};
  const HMatrixOperator known{op.tree, op.blocks, entries, op.rank_limit, op.tolerance};
  std::vector<Complex> y(n);
  aca_multiply_hmatrix_once(known, scratch, x, y);
  // y comes out in tree order and is subtracted at the element each position stands for.
  for (std::size_t p = 0; p < n; ++p) b[perm[p]] -= y[p];
}

// The matrix diagonal in tree order; a zero entry is replaced by 1 so that it leaves its
// value as it is.
std::vector<Complex> preconditioner_diagonal(const HMatrixOperator& op) {
  const std::span<const std::int64_t> perm = op.tree.element_perm;
  const auto n = static_cast<std::int64_t>(perm.size());
  std::vector<Complex> diagonal(static_cast<std::size_t>(n));
#pragma omp parallel for schedule(static)
  for (std::int64_t p = 0; p < n; ++p) {
    // Entry (p, p) is filled through one-element row and column spans; each iteration writes only
    // its own slot, so the parallel loop shares no output.
    fill_block_entries(op.entries, perm.subspan(p, 1), perm.subspan(p, 1), {&diagonal[p], 1});
    if (diagonal[p] == Complex{}) diagonal[p] = 1.0;
  }
  return diagonal;
}

// Blocks kept dense are counted apart and left out of the rank figures; a block that was not kept
// counts as recomputed whether it is dense or factored.
void record_blocks(const HMatrixStores& stores, AcaSolveStatistics& stats) {
  std::int64_t rank_sum = 0;
  std::int64_t factored = 0;
  stats.stored_words = static_cast<std::int64_t>(stores.dense_store.size()) + stores.factor_words;
  for (const StoredLowRankBlock& b : stores.low_rank) {
    if (!b.kept) ++stats.recomputed_blocks;
    if (b.dense) {
      ++stats.admissible_stored_dense;
      continue;
    }
    rank_sum += b.rank;
    ++factored;
    stats.largest_rank = std::max(stats.largest_rank, b.rank);
  }
  // With no factored block the mean rank is 0 rather than a division by zero.
  stats.mean_rank = factored > 0 ? static_cast<double>(rank_sum) / static_cast<double>(factored) : 0.0;
}

}  // namespace

AcaSizes aca_sizes(std::int64_t nelem, double box_size, Complex k, const FmmParameters& fmm) {
  // Example: 20,000 elements give L0 = 70; with kd = 30 the rank limit is 2 * 70 / 5 = 28, then
  // raised to expansion_order if that is larger.
  const std::int64_t l0 = nelem >= 50001 ? 90 : nelem >= 10001 ? 70 : 40;
  const double kd = std::abs(box_size * k);
  std::int64_t rank = kd <= 20.0 ? 10 : kd <= 50.0 ? (2 * l0) / 5 : (3 * l0) / 5;
  rank = std::max(rank, fmm.expansion_order);
  // The rank comes from l0, not from the leaf size raised to max_leaf_elements.
  return {std::max(l0, fmm.max_leaf_elements), rank};
}

GmresInfo aca_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                    const FrequencyState& state, FmmParameters& fmm, std::span<Complex> solution,
                    AcaSolveStatistics* statistics) {
  // Process CPU time feeds the closing message; the stopwatch laps give the wall-clock figures of
  // the statistics.
  const double cpu_start = process_cpu_seconds();
  Stopwatch clock;
  AcaSolveStatistics stats;
  const std::int64_t n = model.nelem;
  const AcaSizes sizes = aca_sizes(n, model.box_size, state.k, fmm);
  const BurtonMillerEquation eq = make_burton_miller_equation(run, state);

  const std::vector<SourceTriangle> triangles = source_triangles(model);
  ClusterTree tree = aca_build_cluster_tree(model.centroid, sizes.leaf_size, fmm.ncellmx, fmm.nleafmx);
  // Called on the tree before the partition is made, so the partition sees its result.
  aca_cover_element_vertices(tree, triangles);
  const BlockPartition blocks = aca_partition_blocks(tree, sizes.leaf_size);
  const HMatrixStorageCount count = aca_count_hmatrix_storage(tree, blocks, sizes.rank_limit);
  stats.clusters = tree.cluster_total();
  stats.dense_blocks = static_cast<std::int64_t>(blocks.dense.size());
  stats.low_rank_blocks = static_cast<std::int64_t>(blocks.low_rank.size());
  stats.dense_count = count.dense_count;
  stats.lowrank_count = count.lowrank_count;
  stats.tree_seconds = clock.lap();

  // Asking for more than the machine has would end in the kernel killing the process
  // rather than in a failed allocation, so the stores are compared with the memory first.
  // The count gives the admissible blocks at the rank limit; they may keep more words, up
  // to most of the memory left, and any block beyond that is recomputed by every product.
  const std::optional<std::int64_t> workspace_length = gmres_workspace_length(n, fmm.restart);
  // A workspace length that cannot be given stops the run as a memory shortage.
  if (!workspace_length) stop_out_of_memory();
  const auto threads = static_cast<double>(std::max(omp_get_max_threads(), 1));
  // Fixed words are the GMRES workspace, the dense blocks and (4 + threads) vectors of n; for n =
  // 2,000 on 8 threads the last term is 24,000 words.
  const double fixed_words = static_cast<double>(*workspace_length) + static_cast<double>(count.dense_count) +
                             (4.0 + threads) * static_cast<double>(n);
  const double available_words = static_cast<double>(available_memory_bytes()) / sizeof(Complex);
  // The run stops when even the admissible blocks at the rank limit do not fit beside the fixed
  // words.
  if (fixed_words + static_cast<double>(count.lowrank_count) > available_words) stop_out_of_memory();
  // Factor capacity is 90% of what is left after the fixed words, so it can exceed lowrank_count.
  const auto factor_capacity = static_cast<std::int64_t>(0.9 * (available_words - fixed_words));

  const HMatrixOperator op{tree, blocks, {model, eq, triangles, model.bc_type}, sizes.rank_limit, fmm.tolerance};
  std::vector<Complex> work;
  HMatrixStores stores;
  HMatrixScratch scratch;
  // A failed allocation here ends in the same message and stop as the count check above.
  try {
    work.resize(static_cast<std::size_t>(*workspace_length));
    stores = make_hmatrix_stores(op, factor_capacity);
    scratch = make_hmatrix_scratch(op);
  } catch (const std::bad_alloc&) {
    stop_out_of_memory();
  }

  textio::message(" Computing right-hand-side vector b ...");
  // Zeroed first because add_known_values subtracts into it; until GMRES it holds b in element
  // order.
  std::fill(solution.begin(), solution.end(), Complex{});
  add_known_values(op, scratch, solution);
  add_incident_terms_to_rhs(model, sources, eq, solution);
  // The user incident field is added when either the run or the sources set its flag.
  if (run.user_incident_flag != 0 || sources.user_incident_flag != 0) add_user_incident_to_rhs(sources, eq, solution);
  textio::message(" Apply ACA with iterative solver ... residuals are:");
  stats.rhs_seconds = clock.lap();

  const std::span<const std::int64_t> perm = tree.element_perm;
  // The driver reads the right-hand side from the second block of n words of work and leaves the
  // solution in the first, both in tree order.
  for (std::int64_t p = 0; p < n; ++p) work[n + p] = solution[perm[p]];
  const std::vector<Complex> diagonal = preconditioner_diagonal(op);
  GmresOperators operators;
  operators.product = [&](std::span<const Complex> x, std::span<Complex> z) {
    Stopwatch product_clock;
    // Read before the product, because the first call fills the stores; its time goes to
    // first_product_seconds and every later one to later_products_seconds.
    const bool first = !stores.filled;
    std::fill(z.begin(), z.end(), Complex{});
    aca_multiply_hmatrix(op, stores, scratch, x, z);
    ++stats.products;
    (first ? stats.first_product_seconds : stats.later_products_seconds) += product_clock.lap();
  };
  operators.right_preconditioner = [&](std::span<const Complex> x, std::span<Complex> z) {
    // diagonal is in tree order, as are x and z.
    for (std::size_t p = 0; p < z.size(); ++p) z[p] = x[p] / diagonal[p];
  };
  GmresControl control = gmres_fast_solver_control(fmm.tolerance, fmm.max_iterations);
  run_gmres(n, fmm.restart, work, control, operators);
  stats.gmres_seconds = clock.lap();
  record_blocks(stores, stats);
  // The statistics are copied out only when the caller asked for them.
  if (statistics != nullptr) *statistics = stats;

  // Written back whether or not GMRES converged, so a failed solve leaves the last iterate.
  for (std::int64_t p = 0; p < n; ++p) solution[perm[p]] = work[p];
  // The status is returned in both cases; on failure the warning tells that the conventional BEM
  // follows.
  if (control.info.status != gmres_converged) {
    textio::message(" Warning: Solution did not converge with ACA (Will try conventional BEM)!");
    textio::write_both("");
  } else {
    textio::write_both(
        textio::format_record("'  CPU time used for solution =',F11.3,' (sec)'", {process_cpu_seconds() - cpu_start}));
  }
  return control.info;
}

}  // namespace orvanta
