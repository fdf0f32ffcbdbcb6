#pragma once
// The project folder a translator works in: typed on standard input, holding the model
// file it reads and the two files it writes.
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace orvanta::translators {

// One free-form item: a quoted path may hold blanks and commas, an unquoted one ends at a
// blank or comma (a slash belongs to it). Trailing blanks are dropped. The end of the
// input before the item ends the run with a reader failure.
std::string read_project_folder(std::istream& in);

std::filesystem::path project_file(const std::string& folder, std::string_view name);

// True when `path` can be opened for writing; an absent file is created empty, the
// content of an existing one is kept.
bool can_write_file(const std::filesystem::path& path);

// Replaces the file's content by `text`; a failure ends the run with a platform failure.
void write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace orvanta::translators
