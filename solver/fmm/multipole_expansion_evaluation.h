#pragma once
// Evaluation of a multipole expansion at one point outside its sources' sphere: the field
// f = sum over n of (2n+1) sum over m of M_nm h_n(k|r|) Y_n^m(r/|r|) of the sources whose
// moments M_nm it holds, and its derivative g along a unit normal. The pair plan uses it
// where a target cell is too large for a local expansion of the source's field but the
// source's own expansion reaches the target's points well.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/level_orders.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/octree.h"

namespace orvanta {

struct MultipoleExpansion {
  std::int64_t order = 0;                 // p
  std::span<const Complex> coefficients;  // (p+1)^2
};

// f and, with `normal`, g at r = point - expansion centre (r /= 0).
LocalExpansionValue fmm_evaluate_multipole_expansion(const MultipoleExpansion& multipole, const Point3& r, Complex k,
                                                     const Point3* normal);

// The multipole expansions a pair plan evaluates at the points of its targets.
struct PlannedMultipoles {
  const Octree& tree;
  const InteractionPlan& plan;
  const ExpansionLayout& layout;
  std::span<const Complex> multipole;  // the multipole array laid out by `layout`
  Complex k;
};

// f and, with `normal`, g at x (a point of `target`) of every expansion the plan evaluates
// at the points of `target` that reaches x (reached_by_multipole), in the plan's order. With
// the plan's image plane the image sources add RHCoef times their field, which at x is that
// of the real ones at x's mirror image along the mirrored normal.
LocalExpansionValue fmm_evaluate_planned_multipoles(const PlannedMultipoles& planned, std::int64_t target,
                                                    const Point3& x, const Point3* normal);

}  // namespace orvanta
