#include "solver/fmm/field_translations.h"

#include <algorithm>
#include <cstdlib>


namespace orvanta {

FieldTranslations::FieldTranslations(const FieldTree& tree, const FieldInteractionRule& rule, std::int64_t p,
                                     const BurtonMillerEquation& eq)
    : tree_(tree),
      order_(p),
      with_images_(eq.half_space),
      axis_(eq.plane.axis),
      grid_(make_translation_grid(tree.cube.corner, tree.cube.size, tree.nlevels,
                                  eq.half_space ? eq.plane.axis + 1 : 0)) {
  set_ = build_translation_operator_set(keys_of_passes(rule), grid_, eq.k);
}

TranslationKey FieldTranslations::key(TranslationKind kind, const Point3& target_centre, const Point3& source_centre,
                                      bool image) const {
  return make_translation_key(kind, order_, order_, target_centre, source_centre, grid_, image);
}

const TranslationOperator& FieldTranslations::find(const TranslationKey& key) const {
  const TranslationOperator* op = set_.find(key);
  // Every key of the passes was listed when the set was built.
  if (op == nullptr) std::abort();
  return *op;
}

const TranslationOperator& FieldTranslations::multipole_to_multipole(std::int64_t c) const {
  return find(
      key(TranslationKind::multipole_to_multipole, tree_.centre_of(tree_.cell_parent[c]), tree_.centre_of(c), false));
}

const TranslationOperator& FieldTranslations::local_to_local(std::int64_t target, bool image) const {
  const Point3 to = tree_.centre_of(target);
  const Point3 from = tree_.centre_of(tree_.cell_parent[target]);
  // Between two image centres the offset is the mirrored real one.
  return find(image ? key(TranslationKind::local_to_local, image_of(to), image_of(from), false)
                    : key(TranslationKind::local_to_local, to, from, false));
}

const TranslationOperator& FieldTranslations::multipole_to_local(std::int64_t source, std::int64_t target,
                                                                 bool image) const {
  const Point3 to = tree_.centre_of(target);
  return find(key(TranslationKind::multipole_to_local, image ? image_of(to) : to, tree_.centre_of(source), image));
}

// The same walk as the passes: every cell of level 2 and deeper with elements is shifted to
// its parent; every target cell takes its parent's local expansion (level 3 and deeper) and
// the multipoles of its far cells.
std::vector<TranslationKey> FieldTranslations::keys_of_passes(const FieldInteractionRule& rule) const {
  std::vector<TranslationKey> keys;
  std::size_t distinct = 0;
  // Most keys repeat (equal offsets anywhere in a level): drop the repeats as they pile up.
  const auto drop_repeats = [&] {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    distinct = keys.size();
  };
  FieldInteractions interactions;
  const std::int64_t first = tree_.nlevels >= 2 ? tree_.level_start[2] : tree_.cell_count();
  for (std::int64_t c = first; c < tree_.cell_count(); ++c) {
    const Point3 centre = tree_.centre_of(c);
    const Point3 parent_centre = tree_.centre_of(tree_.cell_parent[c]);
    if (tree_.cell_elem_count[c] > 0) {
      keys.push_back(key(TranslationKind::multipole_to_multipole, parent_centre, centre, false));
    }
    if (tree_.cell_point_count[c] == 0) continue;
    if (tree_.cell_level[c] >= 3) {
      keys.push_back(key(TranslationKind::local_to_local, centre, parent_centre, false));
      if (with_images_) {
        keys.push_back(key(TranslationKind::local_to_local, image_of(centre), image_of(parent_centre), false));
      }
    }
    collect_field_interactions(tree_, rule, c, interactions);
    for (const std::int64_t source : interactions.far) {
      keys.push_back(key(TranslationKind::multipole_to_local, centre, tree_.centre_of(source), false));
      if (with_images_) {
        keys.push_back(key(TranslationKind::multipole_to_local, image_of(centre), tree_.centre_of(source), true));
      }
    }
    if (keys.size() > 2 * distinct + 65536) drop_repeats();
  }
  drop_repeats();
  return keys;
}

}  // namespace orvanta
