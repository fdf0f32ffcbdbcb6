/*
 * Checks, before the frequency loop, the FMM settings that field-point evaluation will use, and
 * only when field_points_by_fmm holds. check_field_fmm_parameters validates the settings through
 * the shared value checks. check_field_fmm_tree builds the field octree once without cell or leaf
 * caps and compares its counts with ncellmx and nleafmx. It must therefore run after the element
 * geometry has filled the centroids and the field box.
 */
#include "solver/control/field_fmm_check.h"

#include "solver/control/fmm_value_checks.h"
#include "solver/fmm/field_tree.h"

namespace orvanta {

namespace {

// The method name that every stop message of this file carries.
const char* field_fmm = "field-point FMM";

}  // namespace

bool field_points_by_fmm(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  const bool evaluates_field_points =
      run.job_type == job_complete || run.job_type == job_field_only || run.solver_type == solver_hfbem;
  // All four conditions must hold; with two or more panels the field points do not go through the
  // FMM.
  return model.nfield > 0 && fmm.field_fmm_flag == 1 && model.npanels == 1 && evaluates_field_points;
}

void check_field_fmm_parameters(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!field_points_by_fmm(run, model, fmm)) return;
  check_tree_limits(fmm, field_fmm);
  check_octree_depth(fmm, field_fmm);
  require_fmm_range("field_expansion_order", fmm.field_expansion_order, 1, field_expansion_order_limit, field_fmm);
}

void check_field_fmm_tree(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm) {
  if (!field_points_by_fmm(run, model, fmm)) return;
  // Built without limits, the tree shows what it needs; the evaluation of every frequency
  // builds the same one.
  const FieldTreeLimits unlimited{fmm.max_level, fmm.max_leaf_elements, no_upper_bound, no_upper_bound};
  const FieldTree tree =
      fmm_build_field_tree(model.centroid, model.field_xyz, model.field_box_corner, model.field_box_size, unlimited);
  // nleafmx counts the leaves of levels 2 and deeper, as the build does.
  std::int64_t leaves = 0;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    if (tree.cell_level[c] >= 2 && tree.is_leaf(c)) ++leaves;
  }
  const char* structure = "field-point octree";
  require_room_for_model("ncellmx", fmm.ncellmx, tree.cell_count(), field_fmm, structure);
  require_room_for_model("nleafmx", fmm.nleafmx, leaves, field_fmm, structure);
}

}  // namespace orvanta
