#pragma once
// The collocation matrix of one frequency as the FMM applies it: the model and its
// Burton-Miller equation, the solve tree with its pair plan, expansion layout and
// translation operators, and every element as a source triangle.
// Built once per solve and only read by the products.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/common/boundary_model.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/solve_expansions.h"
#include "solver/fmm/solve_translations.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta {

struct FmmSystem {
  const BoundaryModel* model = nullptr;
  BurtonMillerEquation eq;
  SolveTree tree;
  InteractionPlan plan;
  ExpansionLayout layout;
  SolveTranslations translations;
  std::vector<SourceTriangle> triangles;  // element order
};

// Plan, layout, translations and triangles for a built tree; `expansion_order` is the p of
// input.fmm, which also sets where finer and coarser partners turn direct.
FmmSystem make_fmm_system(const BoundaryModel& model, const BurtonMillerEquation& eq, SolveTree tree,
                          std::int64_t expansion_order);

// The bc_type each column of a product takes: the model's own for the system matrix; for
// the known values of the right-hand side, types 1 and 2 exchanged, so that a given
// pressure multiplies the entries of a velocity column and the reverse.
using ColumnTypes = std::span<const std::int64_t>;

// Column s of the matrix (element numbers), entry by entry: the source's rule points are
// formed once for all the rows asked for.
class CollocationColumn {
 public:
  CollocationColumn(const FmmSystem& system, ColumnTypes column_type, std::int64_t s)
      : system_(system),
        s_(s),
        type_(column_type[s]),
        z_(system.model->bc_value[s]),
        points_(element_rule_points(system.triangles[s])) {}

  // A(t, s): the self terms for t = s, else the integrals over s at t's collocation point.
  Complex entry(std::int64_t t) const {
    const BurtonMillerEquation& eq = system_.eq;
    const SourceTriangle& source = system_.triangles[s_];
    if (t == s_) return diagonal_entry(eq, source, system_.model->centroid[s_], type_, z_);
    const ElementKernelIntegrals in =
        integrate_rule_points(collocation_target(*system_.model, t), points_, source.normal, eq.k,
                              eq.half_space ? &eq.plane : nullptr, eq.with_hbie());
    return combine_off_diagonal(type_, z_, in, eq);
  }

 private:
  const FmmSystem& system_;
  std::int64_t s_;
  std::int64_t type_;
  Complex z_;
  ElementRulePoints points_;
};

}  // namespace orvanta
