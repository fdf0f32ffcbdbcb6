/*
 * Collects one translation key for every step the passes and the pair plan take, then either sizes
 * or builds the operator set from those keys and points each step at its operator. Both entry
 * points run plan_translation_keys, so the byte estimate and the build see the same keys in the
 * same order.
 */
#include "solver/fmm/plan_translations.h"

#include <utility>

namespace orvanta {

namespace {

// Every step's key, and whether the passes make it.
struct PlanTranslationKeys {
  TranslationGrid grid;
  std::vector<TranslationKey> to_parent, from_parent, image_from_parent, partner, image_partner;
  std::vector<bool> shifted_up, shifted_down;
  std::vector<TranslationKey> all;
};

PlanTranslationKeys plan_translation_keys(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                                          const ExpansionLayout& layout, const BurtonMillerEquation& eq) {
  // The symmetry plane as a 1-based axis, 0 in full space; make_translation_grid sets an image
  // shift only for 1 to 3.
  const std::int64_t sym_plane = eq.half_space ? eq.plane.axis + 1 : 0;
  PlanTranslationKeys k;
  k.grid = make_translation_grid(tree.cube.corner, tree.cube.size, tree.nlevels, sym_plane);
  // Every key also goes into `all`, one per step with repeats, and the lambda returns a copy for
  // the per-step arrays.
  const auto key = [&](TranslationKind kind, std::int64_t target, std::int64_t source, const Point3& to,
                       const Point3& from, bool image = false) {
    k.all.push_back(make_translation_key(kind, layout.order(tree, target), layout.order(tree, source), to, from,
                                         k.grid, image));
    return k.all.back();
  };
  const auto image = [&](const Point3& p) { return mirrored(p, eq.plane.axis); };
  const auto cells = static_cast<std::size_t>(tree.cell_count());
  const std::size_t partners = plan.translations.cells.size();
  k.to_parent.resize(cells);
  k.from_parent.resize(cells);
  k.image_from_parent.resize(cells);
  k.shifted_up.assign(cells, false);
  k.shifted_down.assign(cells, false);
  k.partner.resize(partners);
  k.image_partner.resize(partners);
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    const std::int64_t level = tree.cell_level[c];
    // Cells of levels 0 and 1 take no step here.
    if (level < first_translated_level) continue;
    const std::int64_t parent = tree.cell_parent[c];
    const Point3 centre = tree.centre(c);
    const Point3 parent_centre = tree.centre(parent);
    // A cell without elements has no multipole to carry up. A cell at or above first_source_level
    // does not send its multipole on to its parent.
    if (tree.count(c) > 0 && level > layout.first_source_level) {
      k.shifted_up[c] = true;
      k.to_parent[c] = key(TranslationKind::multipole_to_multipole, parent, c, parent_centre, centre);
    }
    // The parent of a level-2 cell is a level-1 cell, which gets no local expansion, so shifts
    // down start below level 2.
    if (targets.count[c] > 0 && level > first_translated_level && level > layout.first_target_level) {
      k.shifted_down[c] = true;
      k.from_parent[c] = key(TranslationKind::local_to_local, c, parent, centre, parent_centre);
      if (eq.half_space) {
        // Both centres are mirrored and the key is not flagged as an image, so the step is taken
        // on the grid alone.
        k.image_from_parent[c] = key(TranslationKind::local_to_local, c, parent, image(centre), image(parent_centre));
      }
    }
    for (std::int64_t j = plan.translations.start[c]; j < plan.translations.start[c + 1]; ++j) {
      const std::int64_t s = plan.translations.cells[j];
      k.partner[j] = key(TranslationKind::multipole_to_local, c, s, centre, tree.centre(s));
      if (eq.half_space) {
        // Only the target centre is mirrored, and image=true makes make_translation_key subtract
        // grid.image_shift before rounding to grid steps.
        k.image_partner[j] = key(TranslationKind::multipole_to_local, c, s, image(centre), tree.centre(s), true);
      }
    }
  }
  return k;
}

}  // namespace

std::size_t plan_translations_bytes(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                                    const ExpansionLayout& layout, const BurtonMillerEquation& eq) {
  PlanTranslationKeys k = plan_translation_keys(tree, targets, plan, layout, eq);
  // The count matches the pointer arrays build_plan_translations fills: three per cell and two per
  // plan entry, in full space as well.
  const std::size_t steps = 3 * k.to_parent.size() + 2 * k.partner.size();
  return translation_operator_set_bytes(std::move(k.all), k.grid) + steps * sizeof(const TranslationOperator*);
}

PlanTranslations build_plan_translations(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                                         const ExpansionLayout& layout, const BurtonMillerEquation& eq) {
  PlanTranslationKeys k = plan_translation_keys(tree, targets, plan, layout, eq);
  const auto cells = static_cast<std::size_t>(tree.cell_count());
  const std::size_t partners = plan.translations.cells.size();
  PlanTranslations translations;
  translations.set = build_translation_operator_set(std::move(k.all), k.grid, eq.k);
  // An entry whose flag in `made` is false stays null. A null `made` resolves every entry.
  const auto resolve = [&](const std::vector<TranslationKey>& from, std::vector<const TranslationOperator*>& to,
                           const std::vector<bool>* made) {
    to.assign(from.size(), nullptr);
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (made == nullptr || (*made)[i]) to[i] = translations.set.find(from[i]);
    }
  };
  resolve(k.to_parent, translations.to_parent, &k.shifted_up);
  resolve(k.from_parent, translations.from_parent, &k.shifted_down);
  if (eq.half_space) {
    resolve(k.image_from_parent, translations.image_from_parent, &k.shifted_down);
    resolve(k.image_partner, translations.image_partner, nullptr);
  } else {
    // In full space the image arrays are still sized per cell and per plan entry, all null, so the
    // passes can index them the same way.
    translations.image_from_parent.assign(cells, nullptr);
    translations.image_partner.assign(partners, nullptr);
  }
  resolve(k.partner, translations.partner, nullptr);
  return translations;
}

}  // namespace orvanta
