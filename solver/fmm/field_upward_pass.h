#pragma once
// The upward pass of the field evaluation: the moments of the boundary layer potentials in
// every cell without children that holds elements, then the shared upward pass
// (expansion_passes.h) from every cell to its parent.
#include <cstdint>

#include "solver/bem/field_points.h"
#include "solver/common/boundary_model.h"
#include "solver/fmm/expansion_passes.h"
#include "solver/fmm/field_tree.h"

namespace orvanta {

// Multipoles of every cell with elements: for the element e of a cell without children,
// with centre x_u, per rule point y of the rule in force with weight w = area * rule weight,
//   M_nm += (ik w / 4 pi) (q_e R_nm(y - x_u) - p_e dR_nm(y - x_u)/dn_e),
// at the order of the cell's level; then each cell is shifted into its parent. The cells of
// a level are formed in parallel, and each parent pulls the shifts of its children in cell
// order, so the sums do not depend on the thread count.
void fmm_run_upward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary, const FieldTree& tree,
                               const ExpansionLayout& layout, const PlanTranslations& translations, Complex k,
                               Expansions& expansions);

}  // namespace orvanta
