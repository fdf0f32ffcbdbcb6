#include "solver/fmm/field_evaluation.h"

#include <vector>

#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "solver/fmm/expansion_order_range.h"
#include "solver/fmm/field_downward_pass.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/field_upward_pass.h"

namespace orvanta {

namespace {

void evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                           const IncidentSources& sources, const FrequencyState& state, const BurtonMillerEquation& eq,
                           const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                           FieldResults& field) {
  field.reset(model.nfield, model.npanels);
  if (field.nfield == 0) return;
  const std::vector<Point3> normals = field_point_normal(model);
  const FieldTreeLimits limits{fmm.max_level, fmm.max_leaf_elements, fmm.ncellmx, fmm.nleafmx};
  const FieldTree tree =
      fmm_build_field_tree(model.centroid, model.field_xyz, model.field_box_corner, model.field_box_size, limits);

  const std::vector<CellExtent> extents = measure_cell_extents(element_runs_of(tree), source_triangles(model));
  const FieldInteractionRule rule{fmm.max_leaf_elements, extents};
  // Two cells that meet through a translation do not touch, so their centres lie at least
  // one side of the deepest level apart: at a low frequency that bounds the order the
  // translations carry within the number range.
  const double shortest = tree.cube.cell_size(tree.nlevels);
  const std::int64_t p = std::min(fmm.field_expansion_order, largest_order_in_range(std::abs(eq.k) * shortest));
  const FieldTranslations translations(tree, rule, p, eq);
  FieldExpansions expansions(tree, p, eq.half_space);
  fmm_run_upward_pass_field(model, boundary, tree, eq.k, translations, expansions);

  std::vector<Complex> dpdn(static_cast<std::size_t>(field.nfield));
  fmm_run_downward_pass_field(model, boundary, eq, normals, tree, rule, translations, expansions,
                              {field.field_p, dpdn});
  complete_field_points(model, run, sources, state, eq, normals, user_field, dpdn, field);
}

}  // namespace

void fmm_evaluate_field_points_full_space(const BoundaryModel& model, const RunParameters& run,
                                          const FmmParameters& fmm, const IncidentSources& sources,
                                          const FrequencyState& state, const BoundarySolution& boundary,
                                          std::span<const IncidentValue> user_field, FieldResults& field) {
  BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  eq.half_space = false;
  evaluate_field_points(model, run, fmm, sources, state, eq, boundary, user_field, field);
}

void fmm_evaluate_field_points_half_space(const BoundaryModel& model, const RunParameters& run,
                                          const FmmParameters& fmm, const IncidentSources& sources,
                                          const FrequencyState& state, const BoundarySolution& boundary,
                                          std::span<const IncidentValue> user_field, FieldResults& field) {
  BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  eq.half_space = true;
  eq.plane = {static_cast<int>(run.SymPlane) - 1, run.RHCoef};
  evaluate_field_points(model, run, fmm, sources, state, eq, boundary, user_field, field);
}

void fmm_evaluate_field_points(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                               const IncidentSources& sources, const FrequencyState& state,
                               const BoundarySolution& boundary, std::span<const IncidentValue> user_field,
                               FieldResults& field) {
  if (run.problem_space == half_space) {
    fmm_evaluate_field_points_half_space(model, run, fmm, sources, state, boundary, user_field, field);
  } else {
    fmm_evaluate_field_points_full_space(model, run, fmm, sources, state, boundary, user_field, field);
  }
}

}  // namespace orvanta
