#pragma once
// The collocation matrix of one frequency as the FMM applies it: the model and its
// Burton-Miller equation, the solve tree with its pair plan, expansion layout and
// translation operators, and every element as a source triangle.
// Built once per solve and only read by the products; the solve adds the kept element
// moments when the memory allows.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/common/boundary_model.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/kept_element_moments.h"
#include "solver/fmm/level_orders.h"
#include "solver/fmm/plan_translations.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

struct FmmSystem {
  const BoundaryModel* model = nullptr;
  BurtonMillerEquation eq;
  SolveTree tree;
  std::vector<CellExtent> extents;  // per cell, the real reach of its elements
  InteractionPlan plan;
  ExpansionLayout layout;
  PlanTranslations translations;
  std::vector<SourceTriangle> triangles;  // element order
  KeptElementMoments moments;              // empty when not kept

  // The collocation points, the targets of the product.
  TargetRuns targets() const { return tree.targets(model->centroid); }
};

// Extents, plan, layout and triangles for a built tree, without the translation operators;
// `expansion_order` is the p of input.fmm, which caps every level and sets where finer and
// coarser partners turn direct, and `tolerance` the GMRES tolerance, which sets the
// accuracy the plan and the orders are chosen for. The rule in force must be the boundary
// rule.
FmmSystem plan_fmm_system(const BoundaryModel& model, const BurtonMillerEquation& eq, SolveTree tree,
                          std::int64_t expansion_order, double tolerance);

// The planned system with its translation operators.
void build_fmm_translations(FmmSystem& system);

// The bc_type each column of a product takes: the model's own for the system matrix; for
// the known values of the right-hand side, types 1 and 2 exchanged, so that a given
// pressure multiplies the entries of a velocity column and the reverse.
using ColumnTypes = std::span<const std::int64_t>;

// Column s of the matrix (element numbers), its entries combined by the model's own
// bc_type (and, asked for, by another from the same integrals).
inline CollocationColumn system_column(const FmmSystem& system, std::int64_t s) {
  return {*system.model, system.eq, system.triangles[s], s, system.model->bc_type[s]};
}

}  // namespace orvanta
