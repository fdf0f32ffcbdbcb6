#include "translators/model_files/project_files.h"

#include <fstream>

#include "textio/free_form_reader.h"
#include "textio/stop.h"

namespace orvanta::translators {

std::string read_project_folder(std::istream& in) {
  textio::FreeFormReader reader(in, "standard input");
  std::string folder;
  reader.read_or_fail({textio::TextItem{&folder, textio::unlimited_width, true}});
  while (!folder.empty() && folder.back() == ' ') folder.pop_back();
  return folder;
}

std::filesystem::path project_file(const std::string& folder, std::string_view name) {
  // The folder and the name are joined by a separator, so a blank folder is the root.
  if (folder.empty()) return std::filesystem::path("/") / name;
  return std::filesystem::path(folder) / name;
}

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
