#pragma once
// Runs of the solver program on a project folder in a scratch directory, and the pulsating
// sphere projects the end-to-end tests feed it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/element_integrals.h"

namespace orvanta::e2e {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A scratch folder holding the project folder "project" and the captured streams.
class SolverRun {
 public:
  SolverRun() {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() / ("orvanta_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(project());
  }
  ~SolverRun() { fs::remove_all(root_); }

  fs::path project() const { return root_ / "project"; }
  void write(const std::string& name, const std::string& text) const { std::ofstream(project() / name) << text; }
  std::string read(const std::string& name) const { return read_file(project() / name); }

  // Runs the solver with `folder_line` on standard input and `environment` before the command.
  Outcome run(const std::string& folder_line, const std::string& environment = "OMP_NUM_THREADS=2") const {
    std::ofstream(root_ / "stdin.txt") << folder_line << "\n";
    const std::string command = "cd '" + root_.string() + "' && " + environment + " '" ORVANTA_SOLVER_EXE
                                "' < stdin.txt > stdout.txt 2> stderr.txt";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_file(root_ / "stdout.txt");
    outcome.err = read_file(root_ / "stderr.txt");
    return outcome;
  }
  Outcome run() const { return run(project().string()); }

  // Runs the solver on the project, on one thread, with no file of the run allowed to grow
  // beyond `file_size_limit` bytes: a write past it fails as on a full disk (SIGXFSZ
  // ignored).
  Outcome run_with_file_size_limit(rlim_t file_size_limit) const {
    std::ofstream(root_ / "stdin.txt") << project().string() << "\n";
    const std::string root = root_.string();
    // The test's own environment, as run() passes it on, with one thread.
    std::vector<const char*> environment{"OMP_NUM_THREADS=1"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string_view(*variable).starts_with("OMP_NUM_THREADS=")) continue;
      environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit limit{file_size_limit, file_size_limit};
      if (::chdir(root.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      ::signal(SIGXFSZ, SIG_IGN);
      ::dup2(::open("stdin.txt", O_RDONLY), 0);
      ::dup2(::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::execle(ORVANTA_SOLVER_EXE, ORVANTA_SOLVER_EXE, static_cast<char*>(nullptr),
               const_cast<char* const*>(environment.data()));
      ::_exit(127);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_file(root_ / "stdout.txt");
    outcome.err = read_file(root_ / "stderr.txt");
    return outcome;
  }

  // Every file of the project folder, by name, with its contents.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(project())) {
      contents[entry.path().filename().string()] = fs::is_directory(entry.path()) ? "(folder)" : read_file(entry.path());
    }
    return contents;
  }

 private:
  fs::path root_;
};

inline const char* fmm_file = "FMM parameters\n100 10 10 1.d-4 1000000 300\n10000 10000 50 0 10\n";

// The node block of input.dat: its heading and one record per node, at full precision.
inline std::string node_records(const test::TriangleMesh& mesh) {
  std::string text = "$ Nodes:\n";
  char buffer[160];
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%zu %.17g %.17g %.17g\n", i + 1, mesh.nodes[i][0], mesh.nodes[i][1],
                  mesh.nodes[i][2]);
    text += buffer;
  }
  return text;
}

// The record of element e (0-based) without its line end: number, three node numbers and
// `condition` (the boundary-condition type and value).
inline std::string element_record(const test::TriangleMesh& mesh, std::size_t e, const std::string& condition) {
  const auto& t = mesh.triangles[e];
  return std::to_string(e + 1) + " " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " +
         std::to_string(t[2] + 1) + " " + condition;
}

// Field points on a ring of radius `radius` in the plane z = 0, joined into quadrilateral
// cells with a second ring 1 % further out.
struct FieldRing {
  double radius = 0.0;  // 0: no field points
  int points = 16;
};

// A pulsating sphere of radius 1 (80 triangles at level 1, normals into the body), every
// element moving with normal velocity `velocity`; with two panels the upper half
// (centroid z > 0) is panel 1 and the rest panel 2.
inline std::string sphere_input(const std::string& job_line, const std::string& frequency_line,
                         const std::string& velocity = "(1.0, 0.0)", int level = 1, int npanels = 1,
                         FieldRing ring = {}) {
  const auto mesh = test::make_icosphere(1.0, level);
  const int nfield = ring.radius > 0.0 ? 2 * ring.points : 0;
  const int ncell = ring.radius > 0.0 ? ring.points : 0;
  std::string text = "Pulsating sphere\n" + job_line + "\nFull 0 0.d0\n" + std::to_string(mesh.triangles.size()) +
                     " " + std::to_string(mesh.nodes.size()) + " " + std::to_string(nfield) + " " +
                     std::to_string(ncell) + " " + std::to_string(npanels) +
                     "\n0 0\n0 0\n343.0 1.2 2.d-5 1.d-12 0.0\n" + frequency_line + "\n0 3 3 0 One\n" +
                     node_records(mesh) + "$ Elements and Boundary Conditions:\n";
  char buffer[160];
  for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
    const auto& t = mesh.triangles[e];
    text += element_record(mesh, e, "2 " + velocity);
    if (npanels != 1) {
      const double z = mesh.nodes[t[0]][2] + mesh.nodes[t[1]][2] + mesh.nodes[t[2]][2];
      text += z > 0.0 ? " 1" : " 2";
    }
    text += "\n";
  }
  if (nfield > 0) {
    text += "$ Field Points\n";
    for (int r = 0; r < 2; ++r) {
      for (int j = 0; j < ring.points; ++j) {
        const double phi = 6.283185307179586 * j / ring.points;
        const double radius = ring.radius * (1.0 + 0.01 * r);
        std::snprintf(buffer, sizeof buffer, "%d %.17g %.17g 0\n", r * ring.points + j + 1, radius * std::cos(phi),
                      radius * std::sin(phi));
        text += buffer;
      }
    }
    text += "$ Field Cells\n";
    for (int j = 0; j < ring.points; ++j) {
      const int a = j + 1;
      const int b = (j + 1) % ring.points + 1;
      text += std::to_string(j + 1) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
              std::to_string(b + ring.points) + " " + std::to_string(a + ring.points) + "\n";
    }
  }
  return text + "$ End of the File\n";
}

inline double sphere_mesh_area() {
  const auto mesh = test::make_icosphere(1.0, 1);
  double area = 0.0;
  for (const auto& t : mesh.triangles) area += triangle_area(mesh.nodes[t[0]], mesh.nodes[t[1]], mesh.nodes[t[2]]);
  return area;
}

inline std::vector<std::vector<double>> numbers_of(const std::vector<std::string>& records) {
  std::vector<std::vector<double>> rows;
  for (const auto& record : records) {
    std::istringstream in(record);
    std::vector<double> row;
    for (double x; in >> x;) row.push_back(x);
    rows.push_back(row);
  }
  return rows;
}

// The boundary rows of output_result.dat (lines that start with an element number).
inline std::vector<std::string> boundary_rows(const std::string& result) {
  std::vector<std::string> rows;
  for (const auto& line : lines_of(result))
    if (line.size() > 12 && line.compare(10, 3, "  (") == 0 && line.find_first_not_of(' ') < 10) rows.push_back(line);
  return rows;
}

// The pressure of a table row: the first two numbers after the element or point number.
inline Complex row_pressure(const std::string& row) {
  return {std::stod(row.substr(13, 12)), std::stod(row.substr(26, 12))};
}

// Field pressures of every field-table row.
inline std::vector<Complex> field_pressures(const std::string& result) {
  std::vector<Complex> pressures;
  bool in_field_table = false;
  for (const auto& line : lines_of(result)) {
    if (line.rfind("   Point #", 0) == 0) {
      in_field_table = true;
    } else if (in_field_table && line.size() > 40 && line.compare(10, 3, "  (") == 0) {
      pressures.push_back(row_pressure(line));
    } else {
      in_field_table = false;
    }
  }
  return pressures;
}

}  // namespace orvanta::e2e
