/*
 * Reads the project folder as one free-form character value, with slashes kept as part of the
 * path, and joins fixed file names to it.
 */
#include "textio/project_folder.h"

#include "textio/free_form_reader.h"

namespace orvanta::textio {

std::string read_project_folder(std::istream& in) {
  FreeFormReader reader(in, "standard input");
  std::string folder;
  reader.read_or_fail({TextItem{&folder, unlimited_width, true}});
  while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t')) folder.pop_back();
  return folder;
}

std::filesystem::path project_folder_path(const std::string& folder) {
  return folder.empty() ? std::filesystem::path("/") : std::filesystem::path(folder);
}

std::filesystem::path project_file(const std::string& folder, std::string_view name) {
  return project_folder_path(folder) / name;
}

}  // namespace orvanta::textio
