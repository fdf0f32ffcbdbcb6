#pragma once
// The translation operators of one field evaluation: every shift that the upward and the
// downward pass make (child to parent, parent to child, far cell to target, and in a half
// space the same into the image expansions about the mirrored centres), built once per
// call and then only read by the threads of the passes.
#include <cstdint>
#include <vector>

#include "solver/bem/collocation_entry.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/precomputed_translation.h"
#include "solver/fmm/translation_operator_set.h"

namespace orvanta {

class FieldTranslations {
 public:
  // The operators for `tree` with expansions of order p at the wave number of `eq`; with
  // eq.half_space also those into the image expansions.
  FieldTranslations(const FieldTree& tree, const FieldInteractionRule& rule, std::int64_t p,
                    const BurtonMillerEquation& eq);

  bool with_images() const { return with_images_; }
  Point3 image_of(const Point3& x) const { return mirrored(x, axis_); }

  // Child c's multipole into its parent's.
  const TranslationOperator& multipole_to_multipole(std::int64_t c) const;
  // The parent's local expansion into that of `target` (or between their images).
  const TranslationOperator& local_to_local(std::int64_t target, bool image) const;
  // The multipole of `source` into the local expansion of `target` (or into its image).
  const TranslationOperator& multipole_to_local(std::int64_t source, std::int64_t target, bool image) const;

  std::size_t memory_bytes() const { return set_.memory_bytes(); }

 private:
  TranslationKey key(TranslationKind kind, const Point3& target_centre, const Point3& source_centre, bool image) const;
  std::vector<TranslationKey> keys_of_passes(const FieldInteractionRule& rule) const;
  const TranslationOperator& find(const TranslationKey& key) const;

  const FieldTree& tree_;
  std::int64_t order_;
  bool with_images_;
  int axis_;
  TranslationGrid grid_;
  TranslationOperatorSet set_;
};

}  // namespace orvanta
