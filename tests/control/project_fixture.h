#pragma once
// A throw-away project folder with an input.dat built from editable header lines.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"
#include "solver/control/run_files.h"
#include "solver/control/run_parameters_reader.h"
#include "textio/stop.h"

namespace orvanta::testing {

class TempProject {
 public:
  TempProject() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("orvanta_control_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TempProject() { std::filesystem::remove_all(dir_); }
  TempProject(const TempProject&) = delete;
  TempProject& operator=(const TempProject&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

 private:
  std::filesystem::path dir_;
};

// The header of input.dat, one member per record; defaults make a valid two-element run.
struct HeaderLines {
  std::string title = "Test model";
  std::string job = "Complete  4  1";
  std::string space = "Full  0  0.d0";
  std::string counts = "2 4 0 0 1";
  std::string incident = "0 0      ! plane waves, user incident field";
  std::string plane_waves;  // records after the incident-wave line, each ending in '\n'
  std::string sources = "0 0";
  std::string source_records;
  std::string medium = "343.0 1.2 2.d-5 1.d-12 0.0";
  std::string frequency = "100 300 3 0 0  ! Freq1, Freq2, nfreq, NOctave, update";
  std::string options = "0 3 1 0 One";

  std::string text() const {
    return title + "\n" + job + "\n" + space + "\n" + counts + "\n" + incident + "\n" + plane_waves + sources +
           "\n" + source_records + medium + "\n" + frequency + "\n" + options + "\n";
  }
};

inline const char* default_fmm = "FMM parameters\n100 10 10 1.d-4 1000000 300\n10000 10000 50 0 10\n";

// The model blocks of two triangles forming the unit square in z = 0.5.
inline const char* two_element_blocks =
    "$ Nodes:\n1 0 0 0.5\n2 1 0 0.5\n3 0 1 0.5\n4 1 1 0.5\n"
    "$ Elements and Boundary Conditions:\n1 1 3 2 2 (1.0, 0.0)\n2 2 3 4 2 (1.0 0.0)\n";

struct HeaderResult {
  RunParameters run;
  BoundaryModel model;
  FmmParameters fmm;
  IncidentSources sources;
  std::optional<std::string> stop;     // the stop text, when the read stopped
  std::optional<std::string> failure;  // the reader's cause, when the read failed
  std::string console;                 // what the read wrote to standard output
};

// Writes input.dat and input.fmm into `project` and reads the header as the run does.
inline HeaderResult read_header(const TempProject& project, const HeaderLines& header,
                                const std::string& fmm = default_fmm) {
  project.write("input.dat", header.text() + two_element_blocks);
  project.write("input.fmm", fmm);
  HeaderResult result;
  RunFiles files;
  files.folder = project.dir().string();
  ::testing::internal::CaptureStdout();
  try {
    open_input_files(files);
    read_run_parameters(files, result.run, result.model, result.fmm, result.sources);
  } catch (const textio::RunStop& stop) {
    result.stop = stop.text;
  } catch (const textio::InputFailure& failure) {
    result.failure = failure.cause;
  }
  result.console = ::testing::internal::GetCapturedStdout();
  return result;
}

}  // namespace orvanta::testing
