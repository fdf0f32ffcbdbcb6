#pragma once
// The project folder typed on standard input (the same for all three programs), and the
// paths of its fixed file names.
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace orvanta::textio {

// The folder as one free-form character value: a quoted value ('...' or "...") or the
// text up to the first blank, tab or comma; a slash in an unquoted value is part of the
// path, and no length limit applies. Trailing blanks are dropped. A read failure or the
// end of the input ends the run with the reader's report.
std::string read_project_folder(std::istream& in);

// The folder as a path; a blank folder means the root folder.
std::filesystem::path project_folder_path(const std::string& folder);

// The folder joined to a fixed file name.
std::filesystem::path project_file(const std::string& folder, std::string_view name);

}  // namespace orvanta::textio
