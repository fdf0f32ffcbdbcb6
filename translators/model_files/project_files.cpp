#include "translators/model_files/project_files.h"

#include <fstream>

#include "textio/stop.h"

namespace orvanta::translators {

bool can_write_file(const std::filesystem::path& path) {
  std::ofstream probe(path, std::ios::app);
  return probe.is_open();
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) textio::fail_input(path.string(), 0, "cannot be created");
  out << text;
  out.flush();
  if (!out) textio::fail_input(path.string(), 0, "write error");
}

}  // namespace orvanta::translators
