/*
 * Implements FileReplacement. The constructor opens a temporary file named with the process id
 * beside the target, finish closes it and checks the stream, commit renames it over the target,
 * and the destructor deletes the temporary file of any object that was not committed. Errors from
 * the filesystem calls are collected in error codes, and only the rename's error is reported.
 */
#include "translators/model_files/project_files.h"

#include <unistd.h>

#include <system_error>

#include "textio/stop.h"

namespace orvanta::translators {

namespace fs = std::filesystem;

// The process id in the temporary name keeps two runs that write the same file from sharing one
// temporary file.
FileReplacement::FileReplacement(fs::path path)
    : path_(std::move(path)), temporary_(path_.string() + "." + std::to_string(::getpid()) + ".tmp") {
  // A file that the user keeps from being written stays so, although the folder would let
  // the temporary file take its name.
  std::error_code error;
  // Opening in append mode tests whether the file can be written without changing what it holds.
  if (fs::exists(path_, error) && !std::ofstream(path_, std::ios::app)) {
    textio::fail_input(path_.string(), 0, "cannot be created");
  }
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!out_) textio::fail_input(path_.string(), 0, "cannot be created");
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  out_.close();
  std::error_code error;
  fs::remove(temporary_, error);
}

void FileReplacement::finish() {
  out_.close();
  if (!out_) textio::fail_input(path_.string(), 0, "the file cannot be written");
}

void FileReplacement::commit() {
  std::error_code error;
  const fs::file_status replaced = fs::status(path_, error);
  if (fs::exists(replaced)) fs::permissions(temporary_, replaced.permissions(), error);
  fs::rename(temporary_, path_, error);
  if (error) textio::fail_input(path_.string(), 0, "cannot be replaced: " + error.message());
  committed_ = true;
}

}  // namespace orvanta::translators
