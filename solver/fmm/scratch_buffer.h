#pragma once
// Per-thread scratch of the expansion routines: a buffer that grows to the largest size
// met and is then reused, so the calls from per-element loops allocate nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/common/grow.h"

namespace orvanta {

// The first `size` values of `buffer`, which is grown first when it is shorter.
inline std::span<Complex> scratch(std::vector<Complex>& buffer, std::int64_t size) {
  grow(buffer, size);
  return {buffer.data(), static_cast<std::size_t>(size)};
}

}  // namespace orvanta
