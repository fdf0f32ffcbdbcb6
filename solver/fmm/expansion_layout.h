#pragma once
// Layout of one expansion of order p: (p+1)^2 complex coefficients, order n = 0..p and
// degree m = -n..n at index n(n+1) + m, the 2n+1 degrees of one order side by side.
// Multipole coefficients are built on conj(Y_n^m), local ones on Y_n^m; the weights
// 2n+1 are never stored, every sum over an expansion applies them.
#include <cstdint>

namespace orvanta {

constexpr std::int64_t expansion_index(std::int64_t n, std::int64_t m) { return n * (n + 1) + m; }

constexpr std::int64_t expansion_size(std::int64_t p) { return (p + 1) * (p + 1); }

// (-1)^m for any integer m.
constexpr double parity(std::int64_t m) { return (m % 2 == 0) ? 1.0 : -1.0; }

}  // namespace orvanta
