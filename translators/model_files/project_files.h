#pragma once
// A file of the project folder that a translation replaces only when it succeeds.
#include <filesystem>
#include <fstream>
#include <ostream>

namespace orvanta::translators {

// The new text goes to a temporary file beside the file, which takes the file's name at
// `commit`; a run that ends before then removes the temporary file and leaves the file as
// it was, or absent. Files replaced together are all finished before any is committed, so
// that a write that fails leaves every one of them as it was.
class FileReplacement {
 public:
  // Creates the temporary file. A folder where it cannot be created, or a file that exists
  // and cannot be written, ends the run with a platform failure naming `path`.
  explicit FileReplacement(std::filesystem::path path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new text goes.
  std::ostream& stream() { return out_; }
  // Closes the temporary file; a write that failed (a full disk) ends the run with a
  // platform failure naming `path`.
  void finish();
  // Gives the finished temporary file the file's name (and the permissions of the file it
  // replaces).
  void commit();

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

}  // namespace orvanta::translators
