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
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "textio/stop.h"

namespace orvanta::translators::testing {

namespace fs = std::filesystem;

inline std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  std::string read(const std::string& name) const { return read_text_file(file(name)); }
  bool exists(const std::string& name) const { return fs::exists(file(name)); }
  // Every file of the folder by name, with its content.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) {
      found[entry.path().filename().string()] = read_text_file(entry.path());
    }
    return found;
  }

 private:
  fs::path path_;
};

// How a translation run through the library ended.
struct Outcome {
  enum class Kind { normal, stop, failure } kind = Kind::normal;
  std::string text;     // stop text, or ":line: cause" of a failure as standard error ends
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
    // Appended, not summed: g++ 12 warns of a false overlap in ":" + std::to_string(...).
    outcome.text = std::string(":").append(std::to_string(failure.line)).append(": ").append(failure.cause);
  }
  outcome.console = ::testing::internal::GetCapturedStdout();
  return outcome;
}

// A model file that the translator refuses: the sample with `from` replaced by `to`, and
// the way the run ends with a stop text or failure cause that holds `message`.
struct RefusedCase {
  const char* what;
  std::string from;
  std::string to;
  Outcome::Kind kind;
  std::string message;
};

// Runs every case in a project folder whose input.dat and input.plt hold an older model,
// and in one without them: a refused translation leaves either folder as it was.
inline void expect_refused(const std::function<void(std::istream&, std::string_view)>& translate,
                           const std::string& model_file_name, const std::string& sample,
                           const std::vector<RefusedCase>& cases) {
  for (const RefusedCase& c : cases) {
    std::string text = sample;
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    for (const bool older_model : {true, false}) {
      ProjectFolder folder;
      folder.write(model_file_name, text);
      if (older_model) {
        folder.write("input.dat", "old model\n");
        folder.write("input.plt", "old view\n");
      }
      const auto before = folder.files();
      const Outcome outcome = run_translation(translate, folder.path().string());
      EXPECT_EQ(outcome.kind, c.kind) << c.what << ": " << outcome.text;
      EXPECT_NE(outcome.text.find(c.message), std::string::npos) << c.what << ": " << outcome.text;
      EXPECT_EQ(folder.files(), before) << c.what << (older_model ? ", with an older model" : ", in an empty folder");
    }
  }
}

// The same text with every line ending in CR LF.
inline std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The records of input.dat after the counts line, the same in both header profiles.
inline const std::string kHeaderRecordsAfterCounts =
    "      0         0                       ! No. of plane incident waves, User defined sources (1=Yes/0=No)\n"
    "      0         0                       ! No. of monopole sources, No. of dipole sources\n"
    "    343.00      1.29  2.d-5  1.d-12  0. ! cspeed (c), density (rou), ref. sound pressure (phi_ref), ref. "
    "intensity (I_ref), k ratio\n"
    "     54.59     54.59      1     0    0  ! Freq1, Freq2, No. freqs, NOctave, Update BCs for each frequency "
    "(1=Yes/0=No)\n"
    "      0         3         1     0  One  ! HBIE (1=Yes/0=No), nruleb, nrulef, Animation (1=Yes/0=No), "
    "Tecplot Data (All/One)\n";

// The end of input.dat and input.plt for the field mesh of both sample models: one cell
// on the unit square at z = 1.
inline const std::string kFieldSquareInputDat =
    " $ Field Points\n"
    "         1         0.000000000D+00         0.000000000D+00         0.100000000D+01\n"
    "         2         0.100000000D+01         0.000000000D+00         0.100000000D+01\n"
    "         3         0.100000000D+01         0.100000000D+01         0.100000000D+01\n"
    "         4         0.000000000D+00         0.100000000D+01         0.100000000D+01\n"
    " $ Field Cells\n"
    "           1           1           2           3           4\n"
    " $ End of the File\n";

inline const std::string kFieldSquareInputPlt =
    " ZONE T=\"Field Points\", N=           4 , E=           1 DATAPACKING=POINT, ZONETYPE=FEQUADRILATERAL\n"
    "  0.0000000E+00  0.0000000E+00  0.1000000E+01\n"
    "  0.1000000E+01  0.0000000E+00  0.1000000E+01\n"
    "  0.1000000E+01  0.1000000E+01  0.1000000E+01\n"
    "  0.0000000E+00  0.1000000E+01  0.1000000E+01\n"
    "\n"
    "              1              2              3              4\n";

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
