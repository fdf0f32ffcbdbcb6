#include "solver/fmm/interaction_plan.h"

#include <vector>

namespace orvanta {

InteractionPlan plan_interactions(const SolveTree& tree, std::int64_t expansion_order) {
  const std::int64_t direct_limit = tree.max_leaf_elements * expansion_order;
  InteractionPlan plan;
  plan.translations.start.assign(1, 0);
  plan.direct.start.assign(1, 0);
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    const std::int64_t level = tree.cell_level[t];
    if (level >= 2) {
      const auto partner = [&](std::int64_t s, std::int64_t translated_level) {
        const bool translate = tree.cell_level[s] == translated_level && tree.count(t) * tree.count(s) > direct_limit;
        (translate ? plan.translations : plan.direct).cells.push_back(s);
      };
      for (const std::int64_t s : tree.lists.near.of(t)) plan.direct.cells.push_back(s);
      for (const std::int64_t s : tree.lists.interaction.of(t)) plan.translations.cells.push_back(s);
      for (const std::int64_t s : tree.lists.fine.of(t)) partner(s, level + 1);
      for (const std::int64_t s : tree.lists.coarse.of(t)) partner(s, level - 1);
    }
    plan.translations.start.push_back(static_cast<std::int64_t>(plan.translations.cells.size()));
    plan.direct.start.push_back(static_cast<std::int64_t>(plan.direct.cells.size()));
  }
  return plan;
}

}  // namespace orvanta
