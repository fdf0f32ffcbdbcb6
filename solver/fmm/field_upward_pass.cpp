#include "solver/fmm/field_upward_pass.h"

#include <utility>

#include "solver/bem/element_integrals.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/leaf_moments.h"

namespace orvanta {

namespace {

// The far field of the boundary solution: q times the single layer, -p times the double layer.
void form_leaf_moments(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                       std::int64_t u, Complex k, std::int64_t p, std::span<Complex> M) {
  const Point3 centre = tree.centre_of(u);
  for (const std::int64_t e : tree.elements_of(u)) {
    fmm_add_element_moments(source_triangle(model, e), centre, k, p, boundary.q[e], -boundary.p[e], M);
  }
}

}  // namespace

FieldExpansions::FieldExpansions(const FieldTree& tree, std::int64_t p, bool with_images)
    : order(p), block(expansion_size(p)), first_cell(tree.level_start[1]) {
  const auto size = static_cast<std::size_t>((tree.cell_count() - first_cell) * block);
  multipole.assign(size, Complex{});
  local.assign(size, Complex{});
  if (with_images) image_local.assign(size, Complex{});
}

void fmm_run_upward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                               Complex k, const FieldTranslations& translations, FieldExpansions& expansions) {
  const std::int64_t p = expansions.order;
  for (std::int64_t l = tree.nlevels; l >= 1; --l) {
    const std::int64_t first = tree.level_start[l];
    const std::int64_t last = tree.level_start[l + 1];
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t u = first; u < last; ++u) {
      if (tree.cell_elem_count[u] > 0 && tree.is_leaf(u)) {
        form_leaf_moments(model, boundary, tree, u, k, p, expansions.of(expansions.multipole, u));
      }
    }
    if (l < 2) continue;
    // Every parent on level l-1 pulls the shifts of its children.
    const std::int64_t first_parent = tree.level_start[l - 1];
    const std::int64_t last_parent = tree.level_start[l];
#pragma omp parallel
    {
      TranslationScratch scratch(p);
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t parent = first_parent; parent < last_parent; ++parent) {
        const std::span<Complex> target = expansions.of(expansions.multipole, parent);
        const std::int64_t child_end = tree.cell_child_start[parent] + tree.cell_child_count[parent];
        for (std::int64_t child = tree.cell_child_start[parent]; child < child_end; ++child) {
          if (tree.cell_elem_count[child] == 0) continue;
          apply_translation(translations.multipole_to_multipole(child),
                            expansions.of(std::as_const(expansions.multipole), child), target, scratch);
        }
      }
    }
  }
}

}  // namespace orvanta
