#include "solver/fmm/field_downward_pass.h"

#include <algorithm>
#include <vector>

#include "solver/bem/dense_matrix.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/multipole_expansion_evaluation.h"

namespace orvanta {

namespace {

struct PointSums {
  const BoundaryModel& model;
  const BoundarySolution& boundary;
  const BurtonMillerEquation& eq;
  std::span<const Point3> normals;
  const FieldExpansionSystem& system;
  const Expansions& expansions;
  FieldPointSums sums;
  std::vector<SourceTriangle> elements;

  std::span<const Complex> block(const std::vector<Complex>& data, std::int64_t c) const {
    return expansion_block(std::span<const Complex>(data), system.layout, system.tree, c);
  }

  // The elements of `source` integrated directly at `points`.
  void sum_near_cell(std::int64_t source, std::span<const std::int64_t> points) {
    for (const std::int64_t e : system.tree.elements_of(source)) {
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

  // Adds weight * (f, g) of a value-and-derivative pair to point i.
  void add(std::int64_t i, double weight, const LocalExpansionValue& at, bool with_normal) {
    sums.p[i] += weight * at.value;
    if (with_normal) sums.dpdn[i] += weight * at.derivative;
  }

  // The multipole expansions the plan evaluates at the points of `target`, and their images;
  // a point too near a source for its expansion sums the source's elements directly.
  void evaluate_multipoles(std::int64_t target, std::span<const std::int64_t> points) {
    const InteractionPlan& plan = system.plan;
    if (plan.multipole_to_points.of(target).empty()) return;
    const PlannedMultipoles planned{system.tree, plan, system.layout, expansions.multipole, eq.k};
    for (const std::int64_t i : points) {
      const Point3& n = normals[i];
      const bool with_normal = has_normal(n);
      add(i, 1.0, fmm_evaluate_planned_multipoles(planned, target, model.field_xyz[i], with_normal ? &n : nullptr),
          with_normal);
      for (std::int64_t j = plan.multipole_to_points.start[target]; j < plan.multipole_to_points.start[target + 1];
           ++j) {
        const std::int64_t source = plan.multipole_to_points.cells[j];
        if (!reached_by_multipole(plan.multipole_reach[j], system.tree.centre(source), model.field_xyz[i],
                                  plan.image_plane)) {
          sum_near_cell(source, std::span(&i, 1));
        }
      }
    }
  }

  // The target's local expansion (and its image) at `points`.
  void evaluate_local(std::int64_t target, std::span<const std::int64_t> points) {
    const FieldTree& tree = system.tree;
    const Point3 centre = tree.centre(target);
    const std::int64_t p = system.layout.order(tree, target);
    const LocalExpansion local{p, block(expansions.local, target)};
    for (const std::int64_t i : points) {
      const Point3 r = difference(model.field_xyz[i], centre);
      const Point3& n = normals[i];
      const bool with_normal = has_normal(n);
      if (with_normal) {
        add(i, 1.0, fmm_evaluate_local_expansion_and_derivative(local, r, eq.k, n), true);
      } else {
        sums.p[i] += fmm_evaluate_local_expansion(local, r, eq.k, {1.0, 0.0, {}});
      }
      // The image sources at the point are the real ones at its mirror image.
      const std::optional<SymmetryPlane>& plane = system.plan.image_plane;
      if (!plane) continue;
      const LocalExpansion image{p, block(expansions.image_local, target)};
      const double weight = plane->coefficient;
      const Point3 r_image = mirrored(r, plane->axis);
      if (with_normal) {
        add(i, weight, fmm_evaluate_local_expansion_and_derivative(image, r_image, eq.k, mirrored(n, plane->axis)),
            true);
      } else {
        sums.p[i] += fmm_evaluate_local_expansion(image, r_image, eq.k, {weight, 0.0, {}});
      }
    }
  }

  void sum_at_points(std::int64_t target, std::span<const std::int64_t> points) {
    for (const std::int64_t source : system.plan.direct.of(target)) sum_near_cell(source, points);
    if (!system.tree.is_leaf(target)) return;
    evaluate_multipoles(target, points);
    if (system.tree.cell_level[target] >= system.layout.first_target_level) evaluate_local(target, points);
  }
};

// A run of at most `points_per_chunk` points of one target cell: the sums of a level are
// shared out by chunks, so that a target with many points (or many near elements) does
// not keep one thread busy while the others wait.
struct PointChunk {
  std::int64_t target = 0;
  std::int64_t first = 0;  // position in the target's points
  std::int64_t count = 0;
};
constexpr std::int64_t points_per_chunk = 16;

}  // namespace

void fmm_run_downward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary,
                                 const BurtonMillerEquation& eq, std::span<const Point3> normals,
                                 const FieldExpansionSystem& system, Expansions& expansions, FieldPointSums sums) {
  const FieldTree& tree = system.tree;
  if (tree.nlevels < first_translated_level) return;
  gather_local_expansions(tree, tree.targets(model.field_xyz), system.layout, system.translations, system.plan,
                          expansions);
  PointSums pass{model, boundary, eq, normals, system, expansions, sums, source_triangles(model)};
  std::vector<PointChunk> chunks;
  for (std::int64_t l = first_translated_level; l <= tree.nlevels; ++l) {
    chunks.clear();
    for (std::int64_t target = tree.level_start[l]; target < tree.level_start[l + 1]; ++target) {
      for (std::int64_t start = 0; start < tree.cell_point_count[target]; start += points_per_chunk) {
        chunks.push_back({target, start, std::min(points_per_chunk, tree.cell_point_count[target] - start)});
      }
    }
    const auto nchunks = static_cast<std::int64_t>(chunks.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t c = 0; c < nchunks; ++c) {
      const PointChunk& chunk = chunks[c];
      pass.sum_at_points(chunk.target, tree.points_of(chunk.target).subspan(chunk.first, chunk.count));
    }
  }
}

}  // namespace orvanta
