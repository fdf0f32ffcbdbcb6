#pragma once
// The downward pass of the field evaluation: for every level l = 2 .. nlevels and every
// cell of that level with field points, the local expansion from the parent (l >= 3), the
// translations and near sums of its interactions (field_interactions.h), and at an
// evaluation leaf the local expansion at each of its points. In a half space every
// translation also builds the image local expansion about the mirrored centre, the near
// sums take the image target, and each point adds RHCoef times the image local expansion
// at its mirrored position along its mirrored normal.
#include <cstdint>
#include <span>

#include "solver/bem/collocation_entry.h"
#include "solver/bem/field_points.h"
#include "solver/fmm/field_translations.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/field_upward_pass.h"

namespace orvanta {

struct FieldPointSums {
  std::span<Complex> p;     // boundary-integral pressure per field point, added to
  std::span<Complex> dpdn;  // its derivative along the point's normal, added to
};

// Per level, the targets' local expansions are gathered in parallel over the targets, then
// the near sums and evaluations in parallel over runs of each target's points (the points
// of a level's cells are disjoint); each point's sums run in a fixed order whatever the
// thread count.
void fmm_run_downward_pass_field(const BoundaryModel& model, const BoundarySolution& boundary,
                                 const BurtonMillerEquation& eq, std::span<const Point3> normals, const FieldTree& tree,
                                 const FieldInteractionRule& rule, const FieldTranslations& translations,
                                 FieldExpansions& expansions, FieldPointSums sums);

}  // namespace orvanta
