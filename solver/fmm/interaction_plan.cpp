#include "solver/fmm/interaction_plan.h"

#include "solver/common/checked_count.h"

namespace orvanta {

namespace {

struct PlanBuilder {
  const SolveTree& tree;
  std::span<const CellExtent> extents;
  InteractionPlan plan;

  // Translates s into t where that converges over s's extent; otherwise s's children in
  // its place, and s itself directly when it has none.
  void translate(std::int64_t t, std::int64_t s) {
    if (translation_converges(extents[s], tree.centre(s), tree.centre(t), tree.cube.cell_size(tree.cell_level[t]))) {
      plan.translations.cells.push_back(s);
      return;
    }
    const std::int64_t first = tree.cell_first_child[s];
    const std::int64_t children = tree.cell_child_count[s];
    if (children == 0) {
      plan.direct.cells.push_back(s);
      return;
    }
    for (std::int64_t child = first; child < first + children; ++child) translate(t, child);
  }
};

}  // namespace

InteractionPlan plan_interactions(const SolveTree& tree, std::span<const CellExtent> extents,
                                  std::int64_t expansion_order) {
  // Beyond the 64-bit range the limit only means "always direct".
  const std::int64_t direct_limit = saturating_product(tree.max_leaf_elements, expansion_order);
  PlanBuilder builder{tree, extents, {}};
  InteractionPlan& plan = builder.plan;
  plan.translations.start.assign(1, 0);
  plan.direct.start.assign(1, 0);
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    const std::int64_t level = tree.cell_level[t];
    if (level >= 2) {
      const auto partner = [&](std::int64_t s, std::int64_t translated_level) {
        const bool translate =
            tree.cell_level[s] == translated_level && saturating_product(tree.count(t), tree.count(s)) > direct_limit;
        if (translate) {
          builder.translate(t, s);
        } else {
          plan.direct.cells.push_back(s);
        }
      };
      for (const std::int64_t s : tree.lists.near.of(t)) plan.direct.cells.push_back(s);
      for (const std::int64_t s : tree.lists.interaction.of(t)) builder.translate(t, s);
      for (const std::int64_t s : tree.lists.fine.of(t)) partner(s, level + 1);
      for (const std::int64_t s : tree.lists.coarse.of(t)) partner(s, level - 1);
    }
    plan.translations.start.push_back(static_cast<std::int64_t>(plan.translations.cells.size()));
    plan.direct.start.push_back(static_cast<std::int64_t>(plan.direct.cells.size()));
  }
  return plan;
}

}  // namespace orvanta
