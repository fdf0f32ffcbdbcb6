// The memory figure of the solves' guards: MemAvailable, bounded by the memory limits of
// the process's control groups (cgroup v2 and v1), read from a made-up file system.
#include "solver/common/available_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// A scratch tree with proc/meminfo, proc/self/cgroup and the cgroup mount sys/fs/cgroup.
class FakeSystem {
 public:
  // The counter gives each instance in this process its own root, and the process id keeps
  // separate processes apart.
  explicit FakeSystem(const std::map<std::string, std::string>& files) {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() / ("orvanta_memory_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    for (const auto& [name, text] : files) {
      // Parent folders are made before each file, so a case can name any nested path.
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << text;
    }
  }
  ~FakeSystem() { fs::remove_all(root_); }
  // The three paths are, in order, the meminfo file, the process's group list and the cgroup
  // mount.
  MemoryFiles files() const { return {root_ / "proc/meminfo", root_ / "proc/self/cgroup", root_ / "sys/fs/cgroup"}; }

 private:
  fs::path root_;
};

// MemAvailable is 1000 kB, which the expected figures treat as 1000 * 1024 = 1024000 bytes.
const std::string meminfo = "MemTotal:       4000 kB\nMemFree:         900 kB\nMemAvailable:    1000 kB\n";

// In v2, the room is memory.max minus (memory.current minus inactive_file): 600000 - (200000 -
// 100000) = 500000. An ancestor's limit counts even when the group's own limit is "max": 300000 -
// 100000 = 200000. Use above the limit gives 0. In v1, a group path with no folder under the mount
// uses the mount's files, and total_inactive_file is used rather than inactive_file: 300000 -
// (150000 - 50000) = 200000. A huge v1 limit leaves more room than MemAvailable, so MemAvailable
// is returned.
TEST(AvailableMemory, SmallerOfMemAvailableAndTheRoomTheLimitsLeave) {
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::uint64_t bytes;
  } cases[] = {
      {"no control group", {{"proc/meminfo", meminfo}}, 1024000},
      {"v2 limit below the machine",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/job\n"},
        {"sys/fs/cgroup/job/memory.max", "600000\n"},
        {"sys/fs/cgroup/job/memory.current", "200000\n"},
        {"sys/fs/cgroup/job/memory.stat", "anon 100000\ninactive_file 100000\n"}},
       500000},
      {"v2 limit max",
       {{"proc/meminfo", meminfo}, {"proc/self/cgroup", "0::/job\n"}, {"sys/fs/cgroup/job/memory.max", "max\n"}},
       1024000},
      {"v2 limit of an ancestor",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/a/job\n"},
        {"sys/fs/cgroup/a/memory.max", "300000\n"},
        {"sys/fs/cgroup/a/memory.current", "100000\n"},
        {"sys/fs/cgroup/a/job/memory.max", "max\n"}},
       200000},
      {"v2 group used beyond its limit",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/memory.max", "300000\n"},
        {"sys/fs/cgroup/memory.current", "400000\n"}},
       0},
      {"v1 inside a container: the group's limits at the mount",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "300000\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "150000\n"},
        {"sys/fs/cgroup/memory/memory.stat", "inactive_file 1\ntotal_inactive_file 50000\n"}},
       200000},
      {"v1 without a limit",
       {{"proc/meminfo", meminfo},
        {"proc/self/cgroup", "4:memory:/job\n"},
        {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "150000\n"}},
       1024000},
  };
  for (const auto& c : cases) {
    // Each case builds its own tree, which is removed when the object leaves scope at the end of
    // the iteration.
    const FakeSystem system(c.files);
    EXPECT_EQ(read_available_memory(system.files()), c.bytes) << c.name;
  }
}

TEST(AvailableMemory, TestsCanPutAFigureInPlaceOfTheMachines) {
  const std::uint64_t machine = available_memory_bytes();
  // The installed function replaces the machine reading. Passing an empty function restores the
  // machine reading, which here must exceed 4096.
  set_available_memory_reading([] { return std::uint64_t{4096}; });
  EXPECT_EQ(available_memory_bytes(), 4096u);
  set_available_memory_reading({});
  EXPECT_GT(available_memory_bytes(), 4096u);
  EXPECT_GT(machine, 4096u);
}

}  // namespace
}  // namespace orvanta
