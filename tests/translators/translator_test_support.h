#pragma once
// Shared by the translator tests: a fresh project folder, file helpers, and running a
// program with the folder on standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "textio/stop.h"

namespace orvanta::translators::testing {

namespace fs = std::filesystem;

// A project folder of its own under the system's temporary folder, removed afterwards.
class ProjectFolder {
 public:
  ProjectFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = fs::temp_directory_path() / ("orvanta_translators_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ProjectFolder() { fs::remove_all(path_); }
  ProjectFolder(const ProjectFolder&) = delete;
  ProjectFolder& operator=(const ProjectFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path file(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream out(file(name), std::ios::binary);
    out << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string& name) const { return fs::exists(file(name)); }

 private:
  fs::path path_;
};

inline std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// How a translation run through the library ended.
struct Outcome {
  enum class Kind { normal, stop, failure } kind = Kind::normal;
  std::string text;     // stop text or failure cause
  std::string console;  // everything written to standard output
};

// Runs `translate(folder_input, title_date)` with the folder typed as `folder_line`.
inline Outcome run_translation(const std::function<void(std::istream&, std::string_view)>& translate,
                               const std::string& folder_line, std::string_view title_date = "05-MAR-24") {
  Outcome outcome;
  std::istringstream input(folder_line + "\n");
  ::testing::internal::CaptureStdout();
  try {
    translate(input, title_date);
  } catch (const textio::RunStop& stop) {
    outcome.kind = Outcome::Kind::stop;
    outcome.text = stop.text;
  } catch (const textio::InputFailure& failure) {
    outcome.kind = Outcome::Kind::failure;
    outcome.text = failure.cause;
  }
  outcome.console = ::testing::internal::GetCapturedStdout();
  return outcome;
}

// Result of running a program as its own process.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline ProcessResult run_program(const std::string& executable, const fs::path& folder, const std::string& input) {
  std::ofstream(folder / "stdin.txt") << input;
  const std::string command = "\"" + executable + "\" < \"" + (folder / "stdin.txt").string() + "\" > \"" +
                              (folder / "stdout.txt").string() + "\" 2> \"" + (folder / "stderr.txt").string() + "\"";
  ProcessResult result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = read_text_file(folder / "stdout.txt");
  result.err = read_text_file(folder / "stderr.txt");
  return result;
}

}  // namespace orvanta::translators::testing
