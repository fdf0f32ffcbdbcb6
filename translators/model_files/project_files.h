#pragma once
// Files of the project folder a translator works in: the two files it writes.
#include <filesystem>
#include <string>

namespace orvanta::translators {

// True when `path` can be opened for writing; an absent file is created empty, the
// content of an existing one is kept.
bool can_write_file(const std::filesystem::path& path);

// Replaces the file's content by `text`; a failure ends the run with a platform failure.
void write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace orvanta::translators
