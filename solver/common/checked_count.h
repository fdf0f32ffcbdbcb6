#pragma once
// Sizes formed from values of the input files (orders, leaf sizes, restart lengths, cell
// counts): a product of two such values may leave the 64-bit range, so every step is
// checked.
#include <cstdint>
#include <limits>
#include <optional>

namespace orvanta {

// a * b, or empty when it does not fit a 64-bit count.
inline std::optional<std::int64_t> checked_product(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
  return result;
}

// a + b, or empty when it does not fit a 64-bit count.
inline std::optional<std::int64_t> checked_sum(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
  return result;
}

// The same for non-negative sizes that are only compared with a budget: a count beyond
// the 64-bit range stands as the largest one.
inline std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
  return checked_product(a, b).value_or(std::numeric_limits<std::int64_t>::max());
}
inline std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
  return checked_sum(a, b).value_or(std::numeric_limits<std::int64_t>::max());
}

}  // namespace orvanta
