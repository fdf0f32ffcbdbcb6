#include "solver/fmm/field_downward_pass.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "solver/bem/dense_matrix.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/local_expansion_evaluation.h"

namespace orvanta {

namespace {

// What one thread needs while it works on the targets of a level.
struct ThreadWork {
  FieldInteractions interactions;
  TranslationScratch scratch;
};

struct DownwardPass {
  const BoundaryModel& model;
  const BoundarySolution& boundary;
  const BurtonMillerEquation& eq;
  std::span<const Point3> normals;
  const FieldTree& tree;
  const FieldInteractionRule& rule;
  const FieldTranslations& translations;
  FieldExpansions& expansions;
  FieldPointSums sums;
  std::vector<SourceTriangle> elements;

  // The parent's local expansion (and its image) into the target's.
  void shift_from_parent(std::int64_t target, TranslationScratch& scratch) {
    const std::int64_t parent = tree.cell_parent[target];
    apply_translation(translations.local_to_local(target, false),
                      expansions.of(std::as_const(expansions.local), parent), expansions.of(expansions.local, target),
                      scratch);
    if (!translations.with_images()) return;
    apply_translation(translations.local_to_local(target, true),
                      expansions.of(std::as_const(expansions.image_local), parent),
                      expansions.of(expansions.image_local, target), scratch);
  }

  void translate_far_cell(std::int64_t source, std::int64_t target, TranslationScratch& scratch) {
    const std::span<const Complex> multipole = expansions.of(std::as_const(expansions.multipole), source);
    apply_translation(translations.multipole_to_local(source, target, false), multipole,
                      expansions.of(expansions.local, target), scratch);
    if (!translations.with_images()) return;
    apply_translation(translations.multipole_to_local(source, target, true), multipole,
                      expansions.of(expansions.image_local, target), scratch);
  }

  // The elements of `source` integrated directly at `points` (of the target).
  void sum_near_cell(std::int64_t source, std::span<const std::int64_t> points) {
    for (const std::int64_t e : tree.elements_of(source)) {
      const Complex p_e = boundary.p[e];
      const Complex q_e = boundary.q[e];
      for (const std::int64_t i : points) {
        const bool with_normal = has_normal(normals[i]);
        const ElementKernelIntegrals in =
            element_kernel_integrals(eq, {model.field_xyz[i], normals[i]}, elements[e], with_normal);
        sums.p[i] += q_e * in.single_layer - p_e * in.double_layer;
        if (with_normal) sums.dpdn[i] += q_e * in.adjoint - p_e * in.hypersingular;
      }
    }
  }

  // The target's local expansion (and its image) at `points`.
  void evaluate_at_points(std::int64_t target, std::span<const std::int64_t> points) {
    const Point3 centre = tree.centre_of(target);
    const std::int64_t p = expansions.order;
    const LocalExpansion local{p, expansions.of(std::as_const(expansions.local), target)};
    for (const std::int64_t i : points) {
      const Point3 r = difference(model.field_xyz[i], centre);
      const Point3& n = normals[i];
      const bool with_normal = has_normal(n);
      if (with_normal) {
        const LocalExpansionValue at_point = fmm_evaluate_local_expansion_and_derivative(local, r, eq.k, n);
        sums.p[i] += at_point.value;
        sums.dpdn[i] += at_point.derivative;
      } else {
        sums.p[i] += fmm_evaluate_local_expansion(local, r, eq.k, {1.0, 0.0, {}});
      }
      // The image sources at the point are the real ones at its mirror image; they weigh
      // RHCoef, so a zero coefficient adds nothing.
      if (!translations.with_images() || eq.plane.coefficient == 0.0) continue;
      const LocalExpansion image{p, expansions.of(std::as_const(expansions.image_local), target)};
      const double weight = eq.plane.coefficient;
      const Point3 r_image = translations.image_of(r);
      if (with_normal) {
        const LocalExpansionValue at_image =
            fmm_evaluate_local_expansion_and_derivative(image, r_image, eq.k, translations.image_of(n));
        sums.p[i] += weight * at_image.value;
        sums.dpdn[i] += weight * at_image.derivative;
      } else {
        sums.p[i] += fmm_evaluate_local_expansion(image, r_image, eq.k, {weight, 0.0, {}});
      }
    }
  }

  // The target's local expansion: from the parent and from the far cells. Returns the
  // near cells in `work.interactions`.
  void gather_local_expansion(std::int64_t target, ThreadWork& work) {
    if (tree.cell_level[target] >= 3) shift_from_parent(target, work.scratch);
    collect_field_interactions(tree, rule, target, work.interactions);
    for (const std::int64_t source : work.interactions.far) translate_far_cell(source, target, work.scratch);
  }

  void sum_at_points(std::int64_t target, std::span<const std::int64_t> near, std::span<const std::int64_t> points) {
    for (const std::int64_t source : near) sum_near_cell(source, points);
    if (tree.is_leaf(target)) evaluate_at_points(target, points);
  }
};

// A run of at most `points_per_chunk` points of one target cell: the near sums and the
// evaluations of a level are shared out by chunks, so that a target with many points (or
// many near elements) does not keep one thread busy while the others wait.
struct PointChunk {
  std::int64_t target = 0;
  std::int64_t first = 0;  // position in the target's points
  std::int64_t count = 0;
};
constexpr std::int64_t points_per_chunk = 16;

}  // namespace

void fmm_run_downward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary,
                                 const BurtonMillerEquation& eq, std::span<const Point3> normals, const FieldTree& tree,
                                 const FieldInteractionRule& rule, const FieldTranslations& translations,
                                 FieldExpansions& expansions, FieldPointSums sums) {
  if (tree.nlevels < 2) return;
  DownwardPass pass{model, boundary, eq, normals, tree, rule, translations, expansions, sums, source_triangles(model)};
  for (std::int64_t l = 2; l <= tree.nlevels; ++l) {
    const std::int64_t first = tree.level_start[l];
    const std::int64_t last = tree.level_start[l + 1];
    std::vector<std::vector<std::int64_t>> near_cells(static_cast<std::size_t>(last - first));
#pragma omp parallel
    {
      ThreadWork work{{}, TranslationScratch(expansions.order)};
#pragma omp for schedule(dynamic, 1)
      for (std::int64_t target = first; target < last; ++target) {
        if (tree.cell_point_count[target] == 0) continue;
        pass.gather_local_expansion(target, work);
        near_cells[target - first] = work.interactions.near;
      }
    }
    std::vector<PointChunk> chunks;
    for (std::int64_t target = first; target < last; ++target) {
      for (std::int64_t start = 0; start < tree.cell_point_count[target]; start += points_per_chunk) {
        chunks.push_back({target, start, std::min(points_per_chunk, tree.cell_point_count[target] - start)});
      }
    }
    const auto nchunks = static_cast<std::int64_t>(chunks.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t c = 0; c < nchunks; ++c) {
      const PointChunk& chunk = chunks[c];
      pass.sum_at_points(chunk.target, near_cells[chunk.target - first],
                         tree.points_of(chunk.target).subspan(chunk.first, chunk.count));
    }
  }
}

}  // namespace orvanta
