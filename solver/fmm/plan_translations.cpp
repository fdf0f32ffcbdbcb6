#include "solver/fmm/plan_translations.h"

#include <utility>

namespace orvanta {

PlanTranslations build_plan_translations(const Octree& tree, const TargetRuns& targets, const InteractionPlan& plan,
                                         const ExpansionLayout& layout, const BurtonMillerEquation& eq) {
  const std::int64_t sym_plane = eq.half_space ? eq.plane.axis + 1 : 0;
  const TranslationGrid grid = make_translation_grid(tree.cube.corner, tree.cube.size, tree.nlevels, sym_plane);
  const auto image = [&](const Point3& p) { return mirrored(p, eq.plane.axis); };
  const auto order = [&](std::int64_t c) { return layout.order(tree, c); };
  const auto cells = static_cast<std::size_t>(tree.cell_count());
  const std::size_t partners = plan.translations.cells.size();

  // Every step's key, then the operators, then each step's pointer.
  std::vector<TranslationKey> to_parent(cells), from_parent(cells), image_from_parent(cells);
  std::vector<bool> shifted_up(cells, false), shifted_down(cells, false);
  std::vector<TranslationKey> partner(partners), image_partner(partners);
  std::vector<TranslationKey> keys;
  for (std::int64_t c = 0; c < tree.cell_count(); ++c) {
    const std::int64_t level = tree.cell_level[c];
    if (level < 2) continue;
    const std::int64_t parent = tree.cell_parent[c];
    const Point3 centre = tree.centre(c);
    const Point3 parent_centre = tree.centre(parent);
    if (tree.count(c) > 0 && level > layout.first_source_level) {
      shifted_up[c] = true;
      to_parent[c] = make_translation_key(TranslationKind::multipole_to_multipole, order(parent), order(c),
                                          parent_centre, centre, grid);
      keys.push_back(to_parent[c]);
    }
    if (targets.count[c] > 0 && level >= 3 && level > layout.first_target_level) {
      shifted_down[c] = true;
      from_parent[c] =
          make_translation_key(TranslationKind::local_to_local, order(c), order(parent), centre, parent_centre, grid);
      keys.push_back(from_parent[c]);
      if (eq.half_space) {
        image_from_parent[c] = make_translation_key(TranslationKind::local_to_local, order(c), order(parent),
                                                    image(centre), image(parent_centre), grid);
        keys.push_back(image_from_parent[c]);
      }
    }
    for (std::int64_t k = plan.translations.start[c]; k < plan.translations.start[c + 1]; ++k) {
      const std::int64_t s = plan.translations.cells[k];
      partner[k] = make_translation_key(TranslationKind::multipole_to_local, order(c), order(s), centre, tree.centre(s),
                                        grid);
      keys.push_back(partner[k]);
      if (eq.half_space) {
        image_partner[k] = make_translation_key(TranslationKind::multipole_to_local, order(c), order(s), image(centre),
                                                tree.centre(s), grid, true);
        keys.push_back(image_partner[k]);
      }
    }
  }

  PlanTranslations translations;
  translations.set = build_translation_operator_set(std::move(keys), grid, eq.k);
  const auto resolve = [&](const std::vector<TranslationKey>& from, std::vector<const TranslationOperator*>& to,
                           const std::vector<bool>* made) {
    to.assign(from.size(), nullptr);
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (made == nullptr || (*made)[i]) to[i] = translations.set.find(from[i]);
    }
  };
  resolve(to_parent, translations.to_parent, &shifted_up);
  resolve(from_parent, translations.from_parent, &shifted_down);
  if (eq.half_space) {
    resolve(image_from_parent, translations.image_from_parent, &shifted_down);
    resolve(image_partner, translations.image_partner, nullptr);
  } else {
    translations.image_from_parent.assign(cells, nullptr);
    translations.image_partner.assign(partners, nullptr);
  }
  resolve(partner, translations.partner, nullptr);
  return translations;
}

}  // namespace orvanta
