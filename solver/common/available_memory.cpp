#include "solver/common/available_memory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace orvanta {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();
// cgroup v1 writes "no limit" as the largest page-aligned 64-bit count.
constexpr std::uint64_t limit_threshold = std::uint64_t{1} << 60;

std::function<std::uint64_t()>& reading_override() {
  static std::function<std::uint64_t()> reading;
  return reading;
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The first word of a file: a count, or "max" for no limit.
std::optional<std::uint64_t> read_count(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word)) return std::nullopt;
  if (word == "max") return no_limit;
  return parse_count(word);
}

// The value of `key` in a file of "key value" lines (memory.stat), or the value after
// "key:" in kB (meminfo) when `kilobytes` is set.
std::optional<std::uint64_t> read_keyed_count(const fs::path& file, std::string_view key, bool kilobytes) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, value;
    if (!(fields >> name >> value)) continue;
    if (kilobytes ? name != std::string(key) + ":" : name != key) continue;
    const std::optional<std::uint64_t> count = parse_count(value);
    if (!count) return std::nullopt;
    return kilobytes ? *count * 1024 : *count;
  }
  return std::nullopt;
}

std::uint64_t machine_available(const fs::path& meminfo) {
  if (const auto bytes = read_keyed_count(meminfo, "MemAvailable", true)) return *bytes;
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  return no_limit;
}

// The group of the process in one hierarchy, from lines "id:controllers:/path": the
// unified hierarchy (cgroup v2) has id 0 and no controllers; a v1 hierarchy lists its own.
std::optional<std::string> group_of(const fs::path& process_cgroups, bool unified) {
  std::ifstream in(process_cgroups);
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const bool match = unified ? line.compare(0, first, "0") == 0 && controllers.empty()
                               : ("," + controllers + ",").find(",memory,") != std::string::npos;
    if (match) return line.substr(second + 1);
  }
  return std::nullopt;
}

struct Hierarchy {
  fs::path mount;
  const char* limit_file;
  const char* usage_file;
  const char* inactive_key;  // in memory.stat
};

// The least room over the group's folder and its ancestors up to the mount. Inside a
// container the group's own path is often not visible, its limits being at the mount.
std::uint64_t room_in(const Hierarchy& h, const std::string& group) {
  fs::path folder = (h.mount / fs::path(group).relative_path()).lexically_normal();
  const fs::path mount = h.mount.lexically_normal();
  if (!fs::is_directory(folder)) folder = mount;
  std::uint64_t room = no_limit;
  for (;;) {
    const std::optional<std::uint64_t> limit = read_count(folder / h.limit_file);
    if (limit && *limit < limit_threshold) {
      const std::uint64_t usage = read_count(folder / h.usage_file).value_or(0);
      const std::uint64_t inactive = read_keyed_count(folder / "memory.stat", h.inactive_key, false).value_or(0);
      const std::uint64_t in_use = usage > inactive ? usage - inactive : 0;
      room = std::min(room, *limit > in_use ? *limit - in_use : 0);
    }
    if (folder == mount || folder.native().size() <= mount.native().size()) break;
    folder = folder.parent_path();
  }
  return room;
}

}  // namespace

std::uint64_t read_available_memory(const MemoryFiles& files) {
  std::uint64_t available = machine_available(files.meminfo);
  const Hierarchy unified{files.cgroup_mount, "memory.max", "memory.current", "inactive_file"};
  const Hierarchy memory{files.cgroup_mount / "memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                         "total_inactive_file"};
  if (const auto group = group_of(files.process_cgroups, true)) available = std::min(available, room_in(unified, *group));
  if (const auto group = group_of(files.process_cgroups, false)) available = std::min(available, room_in(memory, *group));
  return available;
}

std::uint64_t available_memory_bytes() {
  const auto& reading = reading_override();
  return reading ? reading() : read_available_memory(MemoryFiles{});
}

void set_available_memory_reading(std::function<std::uint64_t()> reading) { reading_override() = std::move(reading); }

}  // namespace orvanta
