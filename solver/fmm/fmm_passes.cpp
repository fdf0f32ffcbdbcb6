/*
 * Carries out the far-field part of the FMM product in tree order. The upward pass has each leaf
 * at or below the first source level add its moments of x into its own block, then shifts them
 * into the parents. The downward pass gathers the local expansions. Each leaf then adds, at its
 * elements' centroids, its local expansions and the plan's multipole evaluations.
 */
#include "solver/fmm/fmm_passes.h"

#include <algorithm>

#include "solver/fmm/leaf_moments.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/multipole_expansion_evaluation.h"

namespace orvanta {

namespace {

std::span<const Complex> block_of(const FmmSystem& system, const std::vector<Complex>& data, std::int64_t c) {
  return expansion_block(std::span<const Complex>(data), system.layout, system.tree, c);
}

// cbie f + beta g of the multipole expansions the plan evaluates at the leaf's points.
Complex multipoles_at_point(const FmmSystem& system, const Expansions& expansions, std::int64_t leaf, const Point3& x,
                            const Point3& normal) {
  const BurtonMillerEquation& eq = system.eq;
  // The normal derivative is requested only when the hypersingular coupling is nonzero; otherwise
  // the evaluator gets a null normal and the derivative term is dropped.
  const bool with_derivative = eq.hbie_coupling != Complex{};
  const PlannedMultipoles planned{system.tree, system.plan, system.layout, expansions.multipole, eq.k};
  const LocalExpansionValue at =
      fmm_evaluate_planned_multipoles(planned, leaf, x, with_derivative ? &normal : nullptr);
  return eq.cbie_weight * at.value + (with_derivative ? eq.hbie_coupling * at.derivative : Complex{});
}

}  // namespace

void fmm_run_upward_pass(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                         Expansions& expansions, bool kept_moments) {
  // Kept moments are used only when both asked for and actually kept by the system; otherwise each
  // leaf forms its moments of x from the given column types.
  const bool from_kept = kept_moments && system.moments.kept();
  const SolveTree& tree = system.tree;
  std::fill(expansions.multipole.begin(), expansions.multipole.end(), Complex{});
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  // Each iteration writes only the block of its own leaf, so the leaves can run in parallel.
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    // A leaf above every level the plan takes multipoles from has no use for its own.
    if (tree.cell_level[leaf] < system.layout.first_source_level) continue;
    const std::span<Complex> block =
        expansion_block(std::span<Complex>(expansions.multipole), system.layout, tree, leaf);
    if (from_kept) {
      fmm_add_kept_leaf_moments(system, x, leaf, block);
    } else {
      fmm_form_leaf_moments(system, column_type, x, leaf, block);
    }
  }
  shift_multipoles_to_parents(tree, system.layout, system.translations, expansions.multipole);
}

void fmm_run_downward_pass(const FmmSystem& system, Expansions& expansions) {
  gather_local_expansions(system.tree, system.targets(), system.layout, system.translations, system.plan, expansions);
}

void fmm_evaluate_leaf_expansions(const FmmSystem& system, const Expansions& expansions, std::int64_t leaf,
                                  std::span<Complex> y) {
  const SolveTree& tree = system.tree;
  const BurtonMillerEquation& eq = system.eq;
  const Point3 centre = tree.centre(leaf);
  const std::int64_t p = system.layout.order(tree, leaf);
  const LocalExpansion local{p, block_of(system, expansions.local, leaf)};
  // A leaf above the first target level receives no local expansion, so only the plan's multipole
  // evaluations reach its points.
  const bool with_local = tree.cell_level[leaf] >= system.layout.first_target_level;
  const bool with_multipoles = !system.plan.multipole_to_points.of(leaf).empty();
  for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
    const std::int64_t e = tree.element_perm[tree.first(leaf) + i];
    const Point3& x = system.model->centroid[e];
    const Point3& normal = system.model->normal[e];
    if (with_multipoles) y[i] += multipoles_at_point(system, expansions, leaf, x, normal);
    if (!with_local) continue;
    const Point3 r = difference(x, centre);
    y[i] += fmm_evaluate_local_expansion(local, r, eq.k, {eq.cbie_weight, eq.hbie_coupling, normal});
    // In a half space the image local expansion is evaluated at the point and normal mirrored
    // across the plane's axis, with both equation weights scaled by the plane coefficient.
    if (eq.half_space) {
      const double c = eq.plane.coefficient;
      const int axis = eq.plane.axis;
      y[i] += fmm_evaluate_local_expansion({p, block_of(system, expansions.image_local, leaf)}, mirrored(r, axis), eq.k,
                                           {c * eq.cbie_weight, c * eq.hbie_coupling, mirrored(normal, axis)});
    }
  }
}

}  // namespace orvanta
