/*
 * Forms the multipole expansions of a solved boundary field for evaluation at field points. Each
 * nonempty leaf at or below the starting level adds the moments of its elements, weighted by the
 * solved q and p, into its own block. The shared pass then shifts these into the parents. The
 * array is zeroed first because both steps only add.
 */
#include "solver/fmm/field_upward_pass.h"

#include <algorithm>

#include "solver/bem/element_integrals.h"
#include "solver/fmm/leaf_moments.h"

namespace orvanta {

void fmm_run_upward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                               const ExpansionLayout& layout, const PlanTranslations& translations, Complex k,
                               Expansions& expansions) {
  std::fill(expansions.multipole.begin(), expansions.multipole.end(), Complex{});
  // Cells are stored level by level, so level_start of the deeper of the two levels is the first
  // cell whose moments are formed; coarser leaves stay at zero.
  const std::int64_t first = tree.level_start[std::max(first_translated_level, layout.first_source_level)];
  const std::int64_t end = tree.cell_count();
#pragma omp parallel for schedule(dynamic, 1)
  for (std::int64_t u = first; u < end; ++u) {
    if (tree.count(u) == 0 || !tree.is_leaf(u)) continue;
    const std::span<Complex> M = expansion_block(std::span<Complex>(expansions.multipole), layout, tree, u);
    const Point3 centre = tree.centre(u);
    const std::int64_t p = layout.order(tree, u);
    // The far field of the boundary solution: q times the single layer, -p times the double layer.
    for (const std::int64_t e : tree.elements_of(u)) {
      fmm_add_element_moments(source_triangle(model, e), centre, k, p, boundary.q[e], -boundary.p[e], M);
    }
  }
  shift_multipoles_to_parents(tree, layout, translations, expansions.multipole);
}

}  // namespace orvanta
