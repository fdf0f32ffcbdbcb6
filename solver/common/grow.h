#pragma once
// Work arrays reused from one call to the next: grown to the largest size met and never
// shrunk, so that loops over elements, blocks or translations allocate only the first
// time through.
#include <cstdint>
#include <vector>

namespace orvanta {

// Makes `v` hold at least `n` values; what it holds stays.
template <typename T>
void grow(std::vector<T>& v, std::int64_t n) {
  if (static_cast<std::int64_t>(v.size()) < n) v.resize(static_cast<std::size_t>(n));
}

}  // namespace orvanta
