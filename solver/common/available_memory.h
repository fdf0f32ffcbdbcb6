#pragma once
// How much memory the solver can still take. The solves compare what a large array will
// need with this figure before allocating it: on a system that overcommits memory, or in
// a container with a memory limit, asking for more would end in the kernel killing the
// process instead of in a failed allocation and the solve's own message.
#include <cstdint>
#include <filesystem>
#include <functional>

namespace orvanta {

// Bytes the process can still take: the smaller of what the machine has free and what
// the memory limit of its control group leaves.
std::uint64_t available_memory_bytes();

// Puts `reading` in place of the machine's figures (tests of the memory guards); an empty
// function restores them.
void set_available_memory_reading(std::function<std::uint64_t()> reading);

// Where the figures are read: the machine's MemAvailable, the process's control groups,
// and the mount of the cgroup file systems (memory.max, memory.current and memory.stat
// under it on cgroup v2; the same under memory/ with memory.limit_in_bytes and
// memory.usage_in_bytes on cgroup v1).
struct MemoryFiles {
  std::filesystem::path meminfo = "/proc/meminfo";
  std::filesystem::path process_cgroups = "/proc/self/cgroup";
  std::filesystem::path cgroup_mount = "/sys/fs/cgroup";
};

// The smaller of MemAvailable (the free physical pages when there is none) and, in each
// cgroup hierarchy, the room the memory limits leave: for the process's group and each
// ancestor up to the mount that has a limit, the limit less the group's usage, its
// inactive file pages not counted (the kernel reclaims those first). A limit of "max", or
// of 2^60 bytes and more, is no limit. Without any figure: the largest count.
std::uint64_t read_available_memory(const MemoryFiles& files);

}  // namespace orvanta
