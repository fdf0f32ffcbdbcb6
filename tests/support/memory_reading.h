#pragma once
// The memory the run reads as left on the machine, set for the life of one object, so that
// the refusals of matrices and expansions beyond it can be tested on any machine.
#include <cstdint>

#include "solver/common/available_memory.h"

namespace orvanta::test {

class MemoryReading {
 public:
  explicit MemoryReading(std::uint64_t bytes) { set_available_memory_reading([bytes] { return bytes; }); }
  ~MemoryReading() { set_available_memory_reading({}); }
  MemoryReading(const MemoryReading&) = delete;
  MemoryReading& operator=(const MemoryReading&) = delete;
};

}  // namespace orvanta::test
