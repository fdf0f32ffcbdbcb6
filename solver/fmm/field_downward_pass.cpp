#include "solver/fmm/field_downward_pass.h"

#include <utility>
#include <vector>

#include "solver/bem/dense_matrix.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {

namespace {

bool is_zero(const Point3& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

struct DownwardPass {
  const BoundaryModel& model;
  const BoundarySolution& boundary;
  const BurtonMillerEquation& eq;
  std::span<const Point3> normals;
  const FieldTree& tree;
  std::int64_t max_leaf_elements;
  const ExpansionTables& tables;
  FieldExpansions& expansions;
  FieldPointSums sums;
  std::vector<SourceTriangle> elements;

  bool with_images() const { return eq.half_space; }
  Point3 image_of(const Point3& x) const { return mirrored(x, eq.plane.axis); }

  // The target's local expansion (and its image) from the parent's.
  void shift_from_parent(std::int64_t target, const Point3& centre) {
    const std::int64_t parent = tree.cell_parent[target];
    const Point3 parent_centre = tree.centre_of(parent);
    const std::int64_t p = expansions.order;
    fmm_translate_local_to_local({p, expansions.of(expansions.local, target), centre},
                                 {p, expansions.of(std::as_const(expansions.local), parent), parent_centre}, eq.k,
                                 tables);
    if (!with_images()) return;
    fmm_translate_local_to_local({p, expansions.of(expansions.image_local, target), image_of(centre)},
                                 {p, expansions.of(std::as_const(expansions.image_local), parent),
                                  image_of(parent_centre)},
                                 eq.k, tables);
  }

  void translate_far_cell(std::int64_t source, std::int64_t target, const Point3& centre) {
    const std::int64_t p = expansions.order;
    const SourceExpansion multipole{p, expansions.of(std::as_const(expansions.multipole), source),
                                    tree.centre_of(source)};
    fmm_translate_multipole_to_local({p, expansions.of(expansions.local, target), centre}, multipole, eq.k, tables);
    if (with_images()) {
      fmm_translate_multipole_to_local({p, expansions.of(expansions.image_local, target), image_of(centre)},
                                       multipole, eq.k, tables);
    }
  }

  // The elements of `source` integrated directly at every point of `target`.
  void sum_near_cell(std::int64_t source, std::int64_t target) {
    for (const std::int64_t e : tree.elements_of(source)) {
      const Complex p_e = boundary.p[e];
      const Complex q_e = boundary.q[e];
      for (const std::int64_t i : tree.points_of(target)) {
        const bool with_normal = !is_zero(normals[i]);
        const ElementKernelIntegrals in =
            field_point_element_integrals(eq, {model.field_xyz[i], normals[i]}, elements[e], with_normal);
        sums.p[i] += q_e * in.single_layer - p_e * in.double_layer;
        if (with_normal) sums.dpdn[i] += q_e * in.adjoint - p_e * in.hypersingular;
      }
    }
  }

  void evaluate_at_points(std::int64_t target, const Point3& centre) {
    const LocalExpansion local{expansions.order, expansions.of(std::as_const(expansions.local), target)};
    for (const std::int64_t i : tree.points_of(target)) {
      const Point3 r = difference(model.field_xyz[i], centre);
      const Point3& n = normals[i];
      const bool with_normal = !is_zero(n);
      sums.p[i] += fmm_evaluate_local_expansion(local, r, eq.k, {1.0, 0.0, {}});
      if (with_normal) sums.dpdn[i] += fmm_evaluate_local_expansion(local, r, eq.k, {0.0, 1.0, n});
      if (!with_images()) continue;
      const LocalExpansion image{expansions.order, expansions.of(std::as_const(expansions.image_local), target)};
      const double weight = eq.plane.coefficient;
      const Point3 r_image = image_of(r);
      sums.p[i] += fmm_evaluate_local_expansion(image, r_image, eq.k, {weight, 0.0, {}});
      if (with_normal) sums.dpdn[i] += fmm_evaluate_local_expansion(image, r_image, eq.k, {0.0, weight, image_of(n)});
    }
  }

  void visit_target(std::int64_t target, FieldInteractions& interactions) {
    const Point3 centre = tree.centre_of(target);
    if (tree.cell_level[target] >= 3) shift_from_parent(target, centre);
    collect_field_interactions(tree, max_leaf_elements, target, interactions);
    for (const std::int64_t source : interactions.far) translate_far_cell(source, target, centre);
    for (const std::int64_t source : interactions.near) sum_near_cell(source, target);
    if (tree.is_leaf(target)) evaluate_at_points(target, centre);
  }
};

}  // namespace

void fmm_run_downward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary,
                                 const BurtonMillerEquation& eq, std::span<const Point3> normals,
                                 const FieldTree& tree, std::int64_t max_leaf_elements, const ExpansionTables& tables,
                                 FieldExpansions& expansions, FieldPointSums sums) {
  if (tree.nlevels < 2) return;
  DownwardPass pass{model,  boundary,   eq, normals, tree, max_leaf_elements, tables, expansions,
                    sums,   source_triangles(model)};
  for (std::int64_t l = 2; l <= tree.nlevels; ++l) {
    const std::int64_t first = tree.level_start[l];
    const std::int64_t last = tree.level_start[l + 1];
#pragma omp parallel
    {
      FieldInteractions interactions;
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t target = first; target < last; ++target) {
        if (tree.cell_point_count[target] > 0) pass.visit_target(target, interactions);
      }
    }
  }
}

}  // namespace orvanta
