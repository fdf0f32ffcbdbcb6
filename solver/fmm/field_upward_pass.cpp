#include "solver/fmm/field_upward_pass.h"

#include <utility>

#include "solver/bem/quadrature.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_functions.h"

namespace orvanta {

namespace {

constexpr double one_over_four_pi = 0.07957747154594767;

void form_leaf_moments(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                       std::int64_t u, Complex k, std::int64_t p, std::span<Complex> M) {
  const TriangleRule& rule = current_triangle_rule();
  const Point3 centre = tree.centre_of(u);
  const Complex ik_over_four_pi = Complex(0.0, 1.0) * k * one_over_four_pi;
  for (const std::int64_t e : tree.elements_of(u)) {
    const Point3& x1 = model.node_xyz[model.element_nodes[e][0]];
    const Point3& x2 = model.node_xyz[model.element_nodes[e][1]];
    const Point3& x3 = model.node_xyz[model.element_nodes[e][2]];
    const double area = triangle_area(x1, x2, x3);
    for (std::int64_t j = 0; j < rule.npoints; ++j) {
      const Point3 r = difference(rule_point(rule, j, x1, x2, x3), centre);
      const Complex factor = ik_over_four_pi * (area * rule.weight[j]);
      add_regular_wave_functions_and_derivatives(p, r, M, k, factor * boundary.q[e], -factor * boundary.p[e],
                                                 model.normal[e]);
    }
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
