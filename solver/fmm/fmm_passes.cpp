#include "solver/fmm/fmm_passes.h"

#include <algorithm>

#include "solver/fmm/leaf_moments.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {

namespace {

SourceExpansion source_block(const FmmSystem& system, const std::vector<Complex>& data, std::int64_t c,
                             const Point3& centre) {
  const std::int64_t p = system.layout.order(system.tree, c);
  return {p, std::span<const Complex>(data).subspan(static_cast<std::size_t>(system.layout.offset[c]),
                                                    static_cast<std::size_t>((p + 1) * (p + 1))),
          centre};
}

TargetExpansion target_block(const FmmSystem& system, std::vector<Complex>& data, std::int64_t c,
                             const Point3& centre) {
  return {system.layout.order(system.tree, c), expansion_block(data, system.layout, system.tree, c), centre};
}

Point3 image_of(const FmmSystem& system, const Point3& p) { return mirrored(p, system.eq.plane.axis); }

// The local expansions of one cell: its parent's re-expanded (below level 2) and every
// partner of its plan translated, into the direct block and, in a half space, the image
// block about the mirrored centre.
void gather_local_expansion(const FmmSystem& system, FmmExpansions& expansions, std::int64_t t) {
  const SolveTree& tree = system.tree;
  const bool half_space = system.eq.half_space;
  const Point3 centre = tree.centre(t);
  const TargetExpansion local = target_block(system, expansions.local, t, centre);
  TargetExpansion image_local{};
  if (half_space) image_local = target_block(system, expansions.image_local, t, image_of(system, centre));
  if (tree.cell_level[t] >= 3) {
    const std::int64_t parent = tree.cell_parent[t];
    const Point3 parent_centre = tree.centre(parent);
    fmm_translate_local_to_local(local, source_block(system, expansions.local, parent, parent_centre), system.eq.k,
                                 system.tables);
    if (half_space) {
      fmm_translate_local_to_local(
          image_local, source_block(system, expansions.image_local, parent, image_of(system, parent_centre)),
          system.eq.k, system.tables);
    }
  }
  for (const std::int64_t s : system.plan.translations.of(t)) {
    const SourceExpansion multipole = source_block(system, expansions.multipole, s, tree.centre(s));
    fmm_translate_multipole_to_local(local, multipole, system.eq.k, system.tables);
    if (half_space) fmm_translate_multipole_to_local(image_local, multipole, system.eq.k, system.tables);
  }
}

}  // namespace

FmmExpansions::FmmExpansions(const FmmSystem& system)
    : multipole(static_cast<std::size_t>(system.layout.length)),
      local(static_cast<std::size_t>(system.layout.length)),
      image_local(static_cast<std::size_t>(system.eq.half_space ? system.layout.length : 0)) {}

void fmm_run_upward_pass(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                         FmmExpansions& expansions) {
  const SolveTree& tree = system.tree;
  std::fill(expansions.multipole.begin(), expansions.multipole.end(), Complex{});
  const std::int64_t nleaf = tree.leaf_count();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    fmm_form_leaf_moments(system, column_type, x, leaf,
                          expansion_block(expansions.multipole, system.layout, tree, leaf));
  }
  // Each parent pulls from its children, deepest level first, so a cell is complete
  // before it is translated.
  for (std::int64_t level = tree.nlevels - 1; level >= 1; --level) {
    const std::int64_t first = tree.level_start[level];
    const std::int64_t end = tree.level_start[level + 1];
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t parent = first; parent < end; ++parent) {
      const std::int64_t n_children = tree.cell_child_count[parent];
      if (n_children == 0) continue;
      const TargetExpansion target = target_block(system, expansions.multipole, parent, tree.centre(parent));
      for (std::int64_t child = tree.cell_first_child[parent]; child < tree.cell_first_child[parent] + n_children;
           ++child) {
        fmm_translate_multipole_to_multipole(target, source_block(system, expansions.multipole, child, tree.centre(child)),
                                             system.eq.k, system.tables);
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
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t t = first; t < end; ++t) gather_local_expansion(system, expansions, t);
  }
}

void fmm_evaluate_leaf_expansions(const FmmSystem& system, const FmmExpansions& expansions, std::int64_t leaf,
                                  std::span<Complex> y) {
  const SolveTree& tree = system.tree;
  const BurtonMillerEquation& eq = system.eq;
  const Point3 centre = tree.centre(leaf);
  const std::int64_t p = system.layout.order(tree, leaf);
  const auto block = [&](const std::vector<Complex>& data) {
    return LocalExpansion{p, std::span<const Complex>(data).subspan(static_cast<std::size_t>(system.layout.offset[leaf]),
                                                                    static_cast<std::size_t>((p + 1) * (p + 1)))};
  };
  const LocalExpansion local = block(expansions.local);
  for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
    const std::int64_t e = tree.element_perm[tree.first(leaf) + i];
    const Point3 r = difference(system.model->centroid[e], centre);
    const Point3& normal = system.model->normal[e];
    y[i] += fmm_evaluate_local_expansion(local, r, eq.k, {eq.cbie_weight, eq.hbie_coupling, normal});
    if (eq.half_space) {
      const double c = eq.plane.coefficient;
      y[i] += fmm_evaluate_local_expansion(block(expansions.image_local), image_of(system, r), eq.k,
                                           {c * eq.cbie_weight, c * eq.hbie_coupling, image_of(system, normal)});
    }
  }
}

}  // namespace orvanta
