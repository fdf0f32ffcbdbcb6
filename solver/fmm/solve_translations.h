#pragma once
// The translation operators of one FMM solve, built once per frequency for every
// translation the passes make (each distinct vector and pair of orders once), and for
// each step of the passes the operator it applies.
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/solve_expansions.h"
#include "solver/fmm/translation_operator_set.h"

namespace orvanta {

struct SolveTranslations {
  TranslationOperatorSet set;
  std::vector<const TranslationOperator*> to_parent;          // per cell of level >= 2: its multipole into its parent's
  std::vector<const TranslationOperator*> from_parent;        // per cell of level >= 3: its parent's local into its own
  std::vector<const TranslationOperator*> image_from_parent;  // half space: the same between the mirrored centres
  std::vector<const TranslationOperator*> partner;            // per entry of plan.translations: multipole to local
  std::vector<const TranslationOperator*> image_partner;      // half space: into the mirrored target centre
};

SolveTranslations build_solve_translations(const SolveTree& tree, const InteractionPlan& plan,
                                           const ExpansionLayout& layout, const BurtonMillerEquation& eq);

}  // namespace orvanta
