#pragma once
// The translation operators of one octree and frequency, built once for every translation
// the passes make (each distinct vector and pair of orders once), and for each step of the
// passes the operator it applies: a cell's multipole into its parent's, the parent's local
// expansion into the cell's, and every translation of the pair plan; in a half space also
// the local shifts between the mirrored centres and the translations into them.
#include <cstddef>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/level_orders.h"
#include "solver/fmm/octree.h"
#include "solver/fmm/translation_operator_set.h"

namespace orvanta {

struct PlanTranslations {
  TranslationOperatorSet set;
  // Per cell, null where the passes make no such step.
  std::vector<const TranslationOperator*> to_parent;          // its multipole into its parent's
  std::vector<const TranslationOperator*> from_parent;        // its parent's local into its own
  std::vector<const TranslationOperator*> image_from_parent;  // half space: the same between the mirrored centres
  // Per entry of plan.translations.
  std::vector<const TranslationOperator*> partner;        // multipole to local
  std::vector<const TranslationOperator*> image_partner;  // half space: into the mirrored target centre
};

// The multipoles of cells with elements go up to the plan's coarsest source level, the
// local expansions of cells with target points come down from below its coarsest target
// level.
// Bytes the translations of the plan will take once built.
std::size_t plan_translations_bytes(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                                    const ExpansionLayout& layout, const BurtonMillerEquation& eq);

PlanTranslations build_plan_translations(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                                         const ExpansionLayout& layout, const BurtonMillerEquation& eq);

}  // namespace orvanta
