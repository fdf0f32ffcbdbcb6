#include "solver/fmm/fmm_passes.h"

#include <algorithm>
#include <utility>

#include "solver/fmm/leaf_moments.h"
#include "solver/fmm/local_expansion_evaluation.h"

namespace orvanta {

namespace {

std::span<const Complex> block_of(const FmmSystem& system, const std::vector<Complex>& data, std::int64_t c) {
  const std::int64_t p = system.layout.order(system.tree, c);
  return std::span<const Complex>(data).subspan(static_cast<std::size_t>(system.layout.offset[c]),
                                                static_cast<std::size_t>((p + 1) * (p + 1)));
}

std::span<Complex> block_of(const FmmSystem& system, std::vector<Complex>& data, std::int64_t c) {
  return expansion_block(data, system.layout, system.tree, c);
}

// The local expansions of one cell: its parent's re-expanded (level 3 and deeper) and
// every partner of its plan translated, into the direct block and, in a half space, the
// image block about the mirrored centre.
void gather_local_expansion(const FmmSystem& system, FmmExpansions& expansions, std::int64_t t,
                            TranslationScratch& scratch) {
  const SolveTree& tree = system.tree;
  const SolveTranslations& op = system.translations;
  const bool half_space = system.eq.half_space;
  const std::span<Complex> local = block_of(system, expansions.local, t);
  const std::span<Complex> image_local = half_space ? block_of(system, expansions.image_local, t) : std::span<Complex>{};
  if (tree.cell_level[t] >= 3) {
    const std::int64_t parent = tree.cell_parent[t];
    apply_translation(*op.from_parent[t], block_of(system, std::as_const(expansions.local), parent), local, scratch);
    if (half_space) {
      apply_translation(*op.image_from_parent[t], block_of(system, std::as_const(expansions.image_local), parent),
                        image_local, scratch);
    }
  }
  for (std::int64_t k = system.plan.translations.start[t]; k < system.plan.translations.start[t + 1]; ++k) {
    const std::span<const Complex> multipole =
        block_of(system, std::as_const(expansions.multipole), system.plan.translations.cells[k]);
    apply_translation(*op.partner[k], multipole, local, scratch);
    if (half_space) apply_translation(*op.image_partner[k], multipole, image_local, scratch);
  }
}

}  // namespace

FmmExpansions::FmmExpansions(const FmmSystem& system)
    : multipole(static_cast<std::size_t>(system.layout.length)),
      local(static_cast<std::size_t>(system.layout.length)),
      image_local(static_cast<std::size_t>(system.eq.half_space ? system.layout.length : 0)) {}

void fmm_run_upward_pass(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                         FmmExpansions& expansions, bool kept_moments) {
  const bool from_kept = kept_moments && system.moments.kept();
  const SolveTree& tree = system.tree;
  std::fill(expansions.multipole.begin(), expansions.multipole.end(), Complex{});
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    const std::span<Complex> block = block_of(system, expansions.multipole, leaf);
    if (from_kept) {
      fmm_add_kept_leaf_moments(system, x, leaf, block);
    } else {
      fmm_form_leaf_moments(system, column_type, x, leaf, block);
    }
  }
  // Each parent pulls from its children, deepest level first, so a cell is complete
  // before it is translated.
  for (std::int64_t level = tree.nlevels - 1; level >= 1; --level) {
    const std::int64_t first = tree.level_start[level];
    const std::int64_t end = tree.level_start[level + 1];
#pragma omp parallel
    {
      TranslationScratch scratch(system.layout.max_order);
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t parent = first; parent < end; ++parent) {
        const std::span<Complex> target = block_of(system, expansions.multipole, parent);
        const std::int64_t first_child = tree.cell_first_child[parent];
        for (std::int64_t child = first_child; child < first_child + tree.cell_child_count[parent]; ++child) {
          apply_translation(*system.translations.to_parent[child],
                            block_of(system, std::as_const(expansions.multipole), child), target, scratch);
        }
      }
    }
  }
}

void fmm_run_downward_pass(const FmmSystem& system, FmmExpansions& expansions) {
  const SolveTree& tree = system.tree;
  std::fill(expansions.local.begin(), expansions.local.end(), Complex{});
  std::fill(expansions.image_local.begin(), expansions.image_local.end(), Complex{});
  for (std::int64_t level = 2; level <= tree.nlevels; ++level) {
    const std::int64_t first = tree.level_start[level];
    const std::int64_t end = tree.level_start[level + 1];
#pragma omp parallel
    {
      TranslationScratch scratch(system.layout.max_order);
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t t = first; t < end; ++t) gather_local_expansion(system, expansions, t, scratch);
    }
  }
}

void fmm_evaluate_leaf_expansions(const FmmSystem& system, const FmmExpansions& expansions, std::int64_t leaf,
                                  std::span<Complex> y) {
  const SolveTree& tree = system.tree;
  const BurtonMillerEquation& eq = system.eq;
  const Point3 centre = tree.centre(leaf);
  const std::int64_t p = system.layout.order(tree, leaf);
  const LocalExpansion local{p, block_of(system, expansions.local, leaf)};
  for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
    const std::int64_t e = tree.element_perm[tree.first(leaf) + i];
    const Point3 r = difference(system.model->centroid[e], centre);
    const Point3& normal = system.model->normal[e];
    y[i] += fmm_evaluate_local_expansion(local, r, eq.k, {eq.cbie_weight, eq.hbie_coupling, normal});
    if (eq.half_space) {
      const double c = eq.plane.coefficient;
      const int axis = eq.plane.axis;
      y[i] += fmm_evaluate_local_expansion({p, block_of(system, expansions.image_local, leaf)}, mirrored(r, axis), eq.k,
                                           {c * eq.cbie_weight, c * eq.hbie_coupling, mirrored(normal, axis)});
    }
  }
}

}  // namespace orvanta
