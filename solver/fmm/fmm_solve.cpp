#include "solver/fmm/fmm_solve.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/incident_field.h"
#include "solver/common/available_memory.h"
#include "solver/common/checked_count.h"
#include "solver/common/cpu_time.h"
#include "solver/common/stopwatch.h"
#include "solver/fmm/fmm_product.h"
#include "solver/fmm/leaf_moments.h"
#include "solver/fmm/plan_report.h"
#include "solver/fmm/truncation_estimate.h"
#include "solver/gmres/gmres_workspace.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// The words left for the near-field store once the leaf blocks, both expansion arrays at
// the full order p and the GMRES workspace are counted against nstk; 1 when none are.
std::int64_t near_field_budget(std::int64_t nstk, const SolveTree& tree, std::int64_t p, std::int64_t lwork) {
  if (nstk < 1) return 1;
  const std::int64_t block = saturating_product(saturating_sum(p, 1), saturating_sum(p, 1));
  const std::int64_t expansion_words = saturating_product(block, saturating_product(2, tree.cell_count()));
  const std::int64_t reserved = saturating_sum(saturating_sum(tree.leaf_block_words, expansion_words), lwork);
  return reserved < nstk ? nstk - reserved : 1;
}

// Beyond this share of the matrix summed directly the FMM saves too little against the
// ACA's compressed blocks.
constexpr double largest_direct_share = 0.5;

double direct_share(const PlanReport& report, std::int64_t n) {
  return static_cast<double>(report.direct_entries) / (static_cast<double>(n) * static_cast<double>(n));
}

// Whether the order cap made the FMM compute most of the matrix directly: the frequency
// then goes to the ACA solve. (A small model whose leaves make most of its matrix direct
// anyway keeps the FMM the run asks for.)
bool order_cap_defeats_fmm(const PlanReport& report, std::int64_t n) {
  return direct_share(report, n) > largest_direct_share && 2 * report.direct_entries_for_order >= report.direct_entries;
}

// Bytes of what the solve allocates beside the tree and its plan, counted against what the
// machine can still give before any of it is allocated.
struct FmmMemory {
  std::uint64_t available = 0;
  std::uint64_t essential = 0;     // GMRES workspace, leaf blocks and their pivots, expansions, operators
  std::uint64_t kept_moments = 0;  // kept only when they fit beside the essential arrays
};

FmmMemory count_fmm_memory(const FmmSystem& system, std::int64_t lwork, std::uint64_t available) {
  const SolveTree& tree = system.tree;
  const auto words = [](double count) { return static_cast<std::uint64_t>(count) * sizeof(Complex); };
  FmmMemory memory;
  memory.available = available;
  memory.essential = words(static_cast<double>(lwork)) + words(static_cast<double>(tree.leaf_block_words)) +
                     static_cast<std::uint64_t>(system.model->nelem) * sizeof(lapack::lapack_int) +
                     Expansions::bytes(system.layout, system.eq.half_space) +
                     plan_translations_bytes(tree, system.targets(), system.plan, system.layout, system.eq);
  memory.kept_moments = kept_element_moment_bytes(system);
  return memory;
}

// b (tree order) := -A_known u_known + incident terms + the input.inc group. The known
// values go through one product in which given pressures and velocities swap columns;
// its direct part integrates the near field of the solve, which fills the store and the
// leaf blocks on the way (also when no value is known).
void form_right_hand_side(const FmmSystem& system, const RunParameters& run, const IncidentSources& sources,
                          Expansions& expansions, NearFieldStore& store, LeafBlocks& blocks, std::span<Complex> b,
                          FmmSolveReport& stages, Stopwatch& watch) {
  const BoundaryModel& model = *system.model;
  const SolveTree& tree = system.tree;
  const std::int64_t n = model.nelem;
  std::vector<std::int64_t> exchanged(model.bc_type);
  std::vector<Complex> known(static_cast<std::size_t>(n)), product(static_cast<std::size_t>(n));
  bool any_known = false;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t e = tree.element_perm[i];
    if (!has_known_value(model.bc_type[e], model.bc_value[e])) continue;
    known[i] = model.bc_value[e];
    exchanged[e] = known_value_entry_type(model.bc_type[e]);
    any_known = true;
  }
  if (any_known) fmm_far_field_product(system, exchanged, known, product, expansions);

  std::vector<Complex> incident(static_cast<std::size_t>(n));
  add_incident_terms_to_rhs(model, sources, system.eq, incident, MonopoleStopWording::source);
  if (run.user_incident_flag != 0 || sources.user_incident_flag != 0) {
    add_user_incident_to_rhs(sources, system.eq, incident);
  }
  stages.right_hand_side = watch.lap();
  fmm_integrate_near_field(system, exchanged, any_known, known, product, store, blocks);
  stages.near_field = watch.lap();
  for (std::int64_t i = 0; i < n; ++i) b[i] = incident[tree.element_perm[i]] - product[i];
}

}  // namespace

GmresInfo fmm_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                    const FrequencyState& state, FmmParameters& fmm, std::int64_t& nstk_work,
                    std::span<Complex> solution, FmmSolveReport* report) {
  const double cpu_start = process_cpu_seconds();
  Stopwatch watch;
  FmmSolveReport stages;
  const std::int64_t n = model.nelem;
  const std::int64_t p = fmm.expansion_order;
  const BurtonMillerEquation eq = make_burton_miller_equation(run, state);

  const SolveTreeLimits limits{fmm.max_leaf_elements, fmm.max_level, fmm.ncellmx, fmm.nleafmx,
                               std::max(nstk_work, fmm_least_temp_limit)};
  SolveTree tree = fmm_build_solve_tree(model.centroid, {model.box_corner, model.box_size}, limits);
  const std::optional<std::int64_t> lwork = gmres_workspace_length(n, fmm.restart);
  if (!lwork) textio::stop_solve_failure(" Error encountered in allocating memory for tree arrays!");
  nstk_work = near_field_budget(nstk_work, tree, p, *lwork);
  std::optional<FmmSystem> built;
  try {
    built.emplace(plan_fmm_system(model, eq, std::move(tree), p, fmm.tolerance));
  } catch (const std::bad_alloc&) {
    textio::stop_solve_failure(" Error encountered in allocating memory!");
  }
  FmmSystem& system = *built;
  report_order_cap(system.plan.report, {"expansion_order", p, expansion_order_limit},
                   static_cast<double>(system.plan.report.direct_entries_for_order) /
                       (static_cast<double>(n) * static_cast<double>(n)),
                   "the matrix");
  if (order_cap_defeats_fmm(system.plan.report, n)) {
    textio::message(" Warning: FMM would compute " + percentage(direct_share(system.plan.report, n)) +
                    " of the matrix directly at this frequency (Will try ACA)!");
    textio::write_both(textio::free_form_line());
    GmresInfo handed_on;
    handed_on.status = gmres_not_converged;
    return handed_on;
  }
  const FmmMemory memory = count_fmm_memory(system, *lwork, available_memory_bytes());
  if (memory.essential > memory.available) textio::stop_solve_failure(" Error encountered in allocating memory!");

  std::vector<Complex> work;
  std::optional<Expansions> expansions;
  LeafBlocks blocks;
  try {
    build_fmm_translations(system);
    work.resize(static_cast<std::size_t>(*lwork));
    blocks = make_leaf_blocks(system.tree);
    expansions.emplace(make_expansions(system));
  } catch (const std::bad_alloc&) {
    textio::stop_solve_failure(" Error encountered in allocating memory for tree arrays!");
  }
  std::uint64_t left = memory.available - memory.essential;
  if (memory.kept_moments <= left && expansion_accuracy(fmm.tolerance) >= smallest_accuracy_of_kept_moments) {
    system.moments = keep_element_moments(system);
    left -= memory.kept_moments;
  }
  NearFieldStore store = allocate_near_field_store(system, nstk_work, left);
  stages.tree = watch.lap();

  textio::message(" Computing right-hand-side vector b ...");
  // b goes where the GMRES driver takes it: right after the initial guess.
  form_right_hand_side(system, run, sources, *expansions, store, blocks,
                       std::span(work).subspan(static_cast<std::size_t>(n)), stages, watch);

  fmm_factor_leaf_blocks(system, blocks);
  if (blocks.singular_count > 0) {
    textio::message(" Warning: " + std::to_string(blocks.singular_count) +
                    " leaf block(s) of the preconditioner are singular; those leaves are not preconditioned.");
  }
  stages.preconditioner = watch.lap();

  textio::message(" Apply FMM with iterative solver ... residuals are:");
  GmresControl control = gmres_fast_solver_control(fmm.tolerance, fmm.max_iterations);
  GmresOperators operators;
  operators.product = [&](std::span<const Complex> x, std::span<Complex> z) {
    Stopwatch product_watch;
    fmm_product(system, blocks, store, x, z, *expansions);
    stages.product_time += product_watch.lap();
    ++stages.products;
  };
  operators.right_preconditioner = [&](std::span<const Complex> x, std::span<Complex> z) {
    fmm_apply_leaf_preconditioner(system, blocks, x, z);
  };
  run_gmres(n, fmm.restart, work, control, operators);
  stages.gmres = watch.lap();

  if (report != nullptr) {
    stages.cells = system.tree.cell_count();
    stages.leaves = system.tree.leaf_count();
    stages.levels = system.tree.nlevels;
    stages.direct_pairs = static_cast<std::int64_t>(system.plan.direct.cells.size());
    stages.translations = system.plan.report.translations;
    stages.point_evaluations = system.plan.report.point_evaluations;
    stages.kept_moment_bytes = system.moments.kept() ? static_cast<std::int64_t>(memory.kept_moments) : 0;
    stages.essential_bytes = static_cast<std::int64_t>(memory.essential);
    stages.level_orders = system.layout.level_order;
    stages.store_words = static_cast<std::int64_t>(store.words.size());
    stages.expansion_words =
        static_cast<std::int64_t>(Expansions::bytes(system.layout, system.eq.half_space) / sizeof(Complex));
    stages.operator_bytes = static_cast<std::int64_t>(system.translations.set.memory_bytes());
    *report = stages;
  }
  if (control.info.status != gmres_converged) {
    textio::message(" Warning: Solution did not converge with FMM (Will try ACA)!");
    textio::write_both(textio::free_form_line());
    return control.info;
  }
  const std::vector<std::int64_t>& perm = system.tree.element_perm;
#pragma omp parallel for schedule(static)
  for (std::int64_t i = 0; i < n; ++i) solution[perm[i]] = work[i];
  textio::write_both(textio::format_record("'  CPU time used for solution =',F11.3,' (sec)'",
                                           {process_cpu_seconds() - cpu_start}));
  return control.info;
}

}  // namespace orvanta
