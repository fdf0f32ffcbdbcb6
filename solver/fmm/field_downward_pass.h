#pragma once
// The downward pass of the field evaluation: the shared downward pass (expansion_passes.h)
// gives every cell with field points the local expansion of its far field; then, level by
// level, every cell with points sums the elements of its direct pairs at its points, and a
// cell without children adds its local expansion and the multipole expansions the plan
// evaluates there. In a half space the local expansions have their image twins about the
// mirrored centres, and the near sums and the multipole evaluations take the image point:
// each point adds RHCoef times them at its mirrored position along its mirrored normal.
#include <cstdint>
#include <span>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/field_points.h"
#include "solver/fmm/expansion_passes.h"
#include "solver/fmm/field_tree.h"

namespace orvanta {

struct FieldPointSums {
  std::span<Complex> p;     // boundary-integral pressure per field point, added to
  std::span<Complex> dpdn;  // its derivative along the point's normal, added to
};

// What the downward pass works with: the tree, its plan, layout and translations.
struct FieldExpansionSystem {
  const FieldTree& tree;
  const InteractionPlan& plan;
  const ExpansionLayout& layout;
  const PlanTranslations& translations;
};

// The sums and evaluations run in parallel over runs of each cell's points (the points of
// a level's cells are disjoint); each point's sums run in a fixed order whatever the thread
// count.
void fmm_run_downward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary,
                                 const BurtonMillerEquation& eq, std::span<const Point3> normals,
                                 const FieldExpansionSystem& system, Expansions& expansions, FieldPointSums sums);

}  // namespace orvanta
