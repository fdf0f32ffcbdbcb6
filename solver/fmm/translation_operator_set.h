#pragma once
// The translation operators of one tree at one frequency, built once and then only read.
//
//   std::vector<TranslationKey> keys;   // every translation the passes will make (repeats are fine)
//   TranslationOperatorSet set = build_translation_operator_set(keys, grid, k);   // parallel
//   const TranslationOperator* op = set.find(key);   // thread-safe; nullptr if key was not listed
//
// Operators along one line, in either sense, share one rotation, built for the largest order
// that any of them needs; operators of one kind and orders with the same length share one set
// of coaxial coefficients. The set owns both, so it is not copyable (moving keeps every
// operator valid).
#include <cstddef>
#include <vector>

#include "solver/fmm/precomputed_translation.h"

namespace orvanta {

struct TranslationOperatorSet {
  std::vector<TranslationKey> keys;            // sorted, without repeats
  std::vector<TranslationOperator> operators;  // operators[i] belongs to keys[i]
  std::vector<RotationCoefficients> rotations;
  std::vector<CoaxialCoefficients> coaxials;

  TranslationOperatorSet() = default;
  TranslationOperatorSet(const TranslationOperatorSet&) = delete;
  TranslationOperatorSet& operator=(const TranslationOperatorSet&) = delete;
  TranslationOperatorSet(TranslationOperatorSet&&) = default;
  TranslationOperatorSet& operator=(TranslationOperatorSet&&) = default;

  const TranslationOperator* find(const TranslationKey& key) const;

  // Bytes held by the coefficients and the look-up arrays.
  std::size_t memory_bytes() const;
};

// Bytes the set of `keys` will hold once built (memory_bytes of the built set, to within
// the slack of vector capacities), without building it.
std::size_t translation_operator_set_bytes(std::vector<TranslationKey> keys, const TranslationGrid& grid);

// Builds the operator of every key for wave number k on `grid`, in parallel over the
// distinct rotations and coaxial coefficient sets (the translation tables are built inside).
TranslationOperatorSet build_translation_operator_set(std::vector<TranslationKey> keys, const TranslationGrid& grid,
                                                      Complex k);

}  // namespace orvanta
