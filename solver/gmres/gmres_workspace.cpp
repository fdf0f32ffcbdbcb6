/*
 * Places the driver's blocks one after another in the complex workspace and computes how long the
 * workspace must be. All length arithmetic is checked for overflow: an impossible length comes
 * back empty or saturated. The block order in `gmres_layout` sums to the same total as
 * `length_for`. For nloc = 10 and M = 3 with the true residual, `end` = 40 + 30 + 16 + 3 + 10 + 3
 * + 3 = 105.
 */
#include "solver/gmres/gmres_workspace.h"

#include <algorithm>
#include <limits>

namespace orvanta {

namespace {

constexpr std::int64_t saturated = std::numeric_limits<std::int64_t>::max();

// a * b + c with every step checked; empty on overflow.
std::optional<std::int64_t> multiply_add(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::int64_t product = 0, sum = 0;
  // These compiler builtins return true on overflow, so a wrapped value is never returned.
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}

// M (M + nloc + 5) + extra_vectors * nloc + 1.
std::optional<std::int64_t> length_for(std::int64_t nloc, std::int64_t m, std::int64_t extra_vectors) {
  std::int64_t factor = 0;
  if (__builtin_add_overflow(m, nloc, &factor) || __builtin_add_overflow(factor, std::int64_t{5}, &factor))
    return std::nullopt;
  // The tail is extra * nloc + 1, and the result is M (M + nloc + 5) plus the tail. For nloc = 10,
  // M = 3 and 5 extra vectors: 3 * 18 + 51 = 105.
  const auto tail = multiply_add(extra_vectors, nloc, 1);
  if (!tail) return std::nullopt;
  return multiply_add(m, factor, *tail);
}

}  // namespace

GmresLayout gmres_layout(std::int64_t nloc, std::int64_t restart, bool true_residual_at_restart) {
  GmresLayout at;
  at.nloc = nloc;
  at.restart = restart;
  // The recurrence residual at restart keeps one more basis column, which is the extra nloc in the
  // six-vector count.
  at.basis_columns = true_residual_at_restart ? restart : restart + 1;
  at.x = 0;
  at.b = nloc;
  at.r0 = 2 * nloc;
  at.w = 3 * nloc;
  at.v = 4 * nloc;
  at.h = at.v + at.basis_columns * nloc;
  at.h_leading_dimension = restart + 1;
  at.y = at.h + (restart + 1) * (restart + 1);
  at.x_current = at.y + restart;
  at.rot_sin = at.x_current + nloc;
  at.rot_cos = at.rot_sin + restart;
  at.end = at.rot_cos + restart;
  return at;
}

std::int64_t gmres_required_length(std::int64_t nloc, std::int64_t restart, bool true_residual_at_restart) {
  // Saturation makes any comparison against a real workspace length fail, so an overflowing
  // restart is lowered or rejected.
  return length_for(nloc, restart, true_residual_at_restart ? 5 : 6).value_or(saturated);
}

std::optional<std::int64_t> gmres_workspace_length(std::int64_t n, std::int64_t restart) {
  if (n < 1) return 1;
  // Always counts six vectors, the larger of the two layouts, whichever restart-residual option is
  // later chosen.
  return length_for(n, std::clamp<std::int64_t>(restart, 1, n), 6);
}

}  // namespace orvanta
