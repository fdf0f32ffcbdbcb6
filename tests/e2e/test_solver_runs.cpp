// The solver program on small project folders: a complete HFBEM run checked by value, the
// thread-count rule, stops, reader failures and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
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

 private:
  fs::path root_;
};

const char* fmm_file = "FMM parameters\n100 10 10 1.d-4 1000000 300\n10000 10000 50 0 10\n";

// Field points on a ring of radius `radius` in the plane z = 0, joined into quadrilateral
// cells with a second ring 1 % further out.
struct FieldRing {
  double radius = 0.0;  // 0: no field points
  int points = 16;
};

// A pulsating sphere of radius 1 (80 triangles at level 1, normals into the body), every
// element moving with normal velocity `velocity`; with two panels the upper half
// (centroid z > 0) is panel 1 and the rest panel 2.
std::string sphere_input(const std::string& job_line, const std::string& frequency_line,
                         const std::string& velocity = "(1.0, 0.0)", int level = 1, int npanels = 1,
                         FieldRing ring = {}) {
  const auto mesh = test::make_icosphere(1.0, level);
  const int nfield = ring.radius > 0.0 ? 2 * ring.points : 0;
  const int ncell = ring.radius > 0.0 ? ring.points : 0;
  std::string text = "Pulsating sphere\n" + job_line + "\nFull 0 0.d0\n" + std::to_string(mesh.triangles.size()) +
                     " " + std::to_string(mesh.nodes.size()) + " " + std::to_string(nfield) + " " +
                     std::to_string(ncell) + " " + std::to_string(npanels) +
                     "\n0 0\n0 0\n343.0 1.2 2.d-5 1.d-12 0.0\n" + frequency_line + "\n0 3 3 0 One\n$ Nodes:\n";
  char buffer[160];
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%zu %.17g %.17g %.17g\n", i + 1, mesh.nodes[i][0], mesh.nodes[i][1],
                  mesh.nodes[i][2]);
    text += buffer;
  }
  text += "$ Elements and Boundary Conditions:\n";
  for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
    const auto& t = mesh.triangles[e];
    text += std::to_string(e + 1) + " " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " +
            std::to_string(t[2] + 1) + " 2 " + velocity;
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

double sphere_mesh_area() {
  const auto mesh = test::make_icosphere(1.0, 1);
  double area = 0.0;
  for (const auto& t : mesh.triangles) {
    const auto& a = mesh.nodes[t[0]];
    const auto& b = mesh.nodes[t[1]];
    const auto& c = mesh.nodes[t[2]];
    const Point3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point3 v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Point3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return area;
}

TEST(SolverRun, HighFrequencyRunOfAPulsatingSphere) {
  SolverRun run;
  run.write("input.dat", sphere_input("Complete 4 2", "100 300 2 0 0"));
  run.write("input.fmm", fmm_file);
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find(" Program ended normally on "), std::string::npos);

  // p = -rou c v on every element, v = 1 back from q; SPL and SIL of these values.
  const double p = -1.2 * 343.0;
  const auto result = lines_of(run.read("output_result.dat"));
  std::vector<std::string> rows;
  for (const auto& line : result)
    if (line.size() > 10 && line.substr(0, 10).find_first_not_of(' ') != std::string::npos &&
        line.find("  (") == 10) {
      rows.push_back(line);
    }
  ASSERT_EQ(rows.size(), 160u);  // 80 elements at each of two frequencies
  char expected[200];
  std::snprintf(expected, sizeof expected, "%10d  (%12s,%12s)  %12s  (%12s,%12s)  %12s", 7, "-0.41160E+03",
                " 0.00000E+00", " 0.14627E+03", " 0.10000E+01", " 0.00000E+00", " 0.14313E+03");
  EXPECT_EQ(rows[6], expected);

  // W = 1/2 |sum A_e p v| = rou c A / 2 at both frequencies, in the table and the response file.
  const double watts = 0.5 * std::abs(p) * sphere_mesh_area();
  const auto responses = lines_of(run.read("output_freq_responses.plt"));
  ASSERT_EQ(responses.size(), 3u);
  const double freqs[] = {100.0, 300.0};
  for (int i = 0; i < 2; ++i) {
    std::istringstream record(responses[i + 1]);
    double freq = 0, p_max = -1, spl_max = -1, power = 0, pwl = 0;
    record >> freq >> p_max >> spl_max >> power >> pwl;
    EXPECT_NEAR(freq, freqs[i], 1e-3);
    EXPECT_EQ(p_max, 0.0);
    EXPECT_EQ(spl_max, 0.0);
    EXPECT_NEAR(power, watts, 1e-6 * watts);
    EXPECT_NEAR(pwl, 10.0 * std::log10(watts * 1e12), 1e-3);  // six digits in the file
  }
  int power_lines = 0;
  for (const auto& line : result)
    if (line.rfind("  Sound power (W) radiated by structure          =", 0) == 0) ++power_lines;
  EXPECT_EQ(power_lines, 2);

  // output.log: the welcome block and the folder line, then the banner; no stop text.
  const auto log = lines_of(run.read("output.log"));
  ASSERT_GT(log.size(), 6u);
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "  Welcome to Orvanta, a boundary element solver for acoustic wave problems");
  EXPECT_EQ(log[2], "");
  EXPECT_EQ(log[3], "  Project folder/Input file location is:");
  EXPECT_EQ(log[4], "    " + run.project().string());
  EXPECT_NE(run.read("output.log").find(" Program ended normally on "), std::string::npos);
  EXPECT_FALSE(run.read("output_tecplot.plt").empty());
}

std::vector<std::vector<double>> numbers_of(const std::vector<std::string>& records) {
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
std::vector<std::string> boundary_rows(const std::string& result) {
  std::vector<std::string> rows;
  for (const auto& line : lines_of(result))
    if (line.size() > 12 && line.compare(10, 3, "  (") == 0 && line.find_first_not_of(' ') < 10) rows.push_back(line);
  return rows;
}

TEST(SolverRun, OctaveBandsWithAFrequencyTakenFromInputJbc) {
  SolverRun run;
  run.write("input.dat", sphere_input("Complete 4 1", "100 150 0 3 1"));
  run.write("input.fmm", fmm_file);
  // Three blocks: the second replaces its frequency by 130 Hz and makes element 7 a
  // pressure-given element for that frequency only.
  const double centres[] = {100.0, 130.0, 130.0 * std::pow(2.0, 1.0 / 6.0)};
  std::string jbc;
  for (int b = 0; b < 3; ++b) {
    char freq[64];
    std::snprintf(freq, sizeof freq, "%.15g", centres[b]);
    jbc += "Block\n" + std::string(freq) + "\nElement, type, value\n";
    for (int e = 1; e <= 80; ++e) {
      jbc += std::to_string(e) + ((b == 1 && e == 7) ? " 1 (2.0, 0.0)\n" : " 2 (1.0, 0.0)\n");
    }
  }
  run.write("input.jbc", jbc);
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("  Frequency value in BC file input.jbc is used: Freq. = 0.1300D+03 (Hz)"),
            std::string::npos);

  // Band 1: two records at its edges; frequency 2 at 130 Hz: one record; band 3 from 130 Hz.
  auto responses = lines_of(run.read("output_freq_responses.plt"));
  responses.erase(responses.begin());
  const auto values = numbers_of(responses);
  ASSERT_EQ(values.size(), 5u);
  const double r = std::pow(2.0, 1.0 / 3.0);
  const double edge = 100.0 * std::pow(2.0, -1.0 / 6.0);
  const double expected[] = {edge, edge * r, 130.0, 130.0, 130.0 * r};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(values[i][0], expected[i], 1e-4 * expected[i]) << i;
  EXPECT_NE(outcome.out.find("  Freq. No. =   3,  f = 0.1459D+03 (Hz)"), std::string::npos);  // 130 2^(1/6)

  // Element 7 of frequency 2 holds the given pressure 2; the other frequencies -rou c.
  const auto rows = boundary_rows(run.read("output_result.dat"));
  ASSERT_EQ(rows.size(), 240u);
  EXPECT_EQ(rows[80 + 6].substr(10, 29), "  ( 0.20000E+01, 0.00000E+00)");
  EXPECT_EQ(rows[160 + 6].substr(10, 29), "  (-0.41160E+03, 0.00000E+00)");
}

TEST(SolverRun, FieldOnlyJobReadsTheSavedBoundaryTables) {
  SolverRun run;
  run.write("input.dat", sphere_input("Complete 4 1", "100 300 3 0 0", "(0.5, 0.25)"));
  run.write("input.fmm", fmm_file);
  ASSERT_EQ(run.run().status, 0);
  const std::string complete = run.read("output_result.dat");
  const std::string complete_responses = run.read("output_freq_responses.plt");
  run.write("output_result_saved.dat", complete);

  run.write("input.dat", sphere_input("Field 1 1", "100 300 3 0 0", "(0.5, 0.25)"));
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out.find("Evaluating the solution"), std::string::npos);  // no solver runs
  EXPECT_EQ(boundary_rows(run.read("output_result.dat")), boundary_rows(complete));
  EXPECT_EQ(run.read("output_freq_responses.plt"), complete_responses);

  // One frequency more than the saved file holds stops with the result-file message.
  run.write("input.dat", sphere_input("Field 1 1", "100 400 4 0 0", "(0.5, 0.25)"));
  const Outcome short_file = run.run();
  EXPECT_EQ(short_file.status, 1);
  EXPECT_TRUE(short_file.out.ends_with("  Error in result file output_result_saved.dat. Program stopped!\n"));
}

// The conventional solve of a pulsating sphere at ka = 1 through the whole run: power and
// field pressure against the closed form, panel shares adding up to the whole pressure.
TEST(SolverRun, ConventionalSolveOfAPulsatingSphereWithFieldPointsAndPanels) {
  SolverRun run;
  const double rou = 1.2, c = 343.0, a = 1.0, r = 2.0;
  const double ka = 1.0;
  const double freq = ka * c / (6.283185307179586 * a);
  char frequency_line[80];
  std::snprintf(frequency_line, sizeof frequency_line, "%.9g %.9g 1 0 0", freq, freq);
  run.write("input.dat", sphere_input("Complete 3 2", frequency_line, "(1.0, 0.0)", 2, 2, FieldRing{r, 16}));
  run.write("input.fmm", fmm_file);
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("  Computing solution at field points in domain with direct method\n"),
            std::string::npos);

  // Closed form with v along the inward normal: p(r) = rou c v (ik a^2 / (1 - ik a)) e^{ik(r-a)} / r.
  const double k = static_cast<double>(static_cast<float>(freq)) * 6.283185307179586 / c;
  const Complex ik(0.0, k);
  const auto pressure_at = [&](double radius) {
    return rou * c * (ik * a * a / (1.0 - ik * a)) * std::exp(ik * (radius - a)) / radius;
  };
  const double watts = 0.5 * std::abs(pressure_at(a).real()) * 4.0 * 3.141592653589793 * a * a;

  auto responses = lines_of(run.read("output_freq_responses.plt"));
  ASSERT_EQ(responses.size(), 2u);
  const auto values = numbers_of({responses[1]});
  EXPECT_NEAR(values[0][3], watts, 0.03 * watts);
  EXPECT_NEAR(values[0][1], std::abs(pressure_at(r * 1.0)), 0.02 * std::abs(pressure_at(r)));

  // Without an incident field the pressure is the sum of the panels' parts, so the
  // projections of the parts on it add up to one.
  const auto panels = lines_of(run.read("output_freq_responses_panels.plt"));
  ASSERT_EQ(panels.size(), 3u);
  const auto shares = numbers_of({panels[2]});
  ASSERT_EQ(shares[0].size(), 4u);
  EXPECT_NEAR(shares[0][2] + shares[0][3], 1.0, 2e-4);
  EXPECT_NEAR(shares[0][1], values[0][1], 1e-3 * values[0][1]);
}

// Field pressures (first two numbers after the point number) of every field-table row.
std::vector<Complex> field_pressures(const std::string& result) {
  std::vector<Complex> pressures;
  bool in_field_table = false;
  for (const auto& line : lines_of(result)) {
    if (line.rfind("   Point #", 0) == 0) {
      in_field_table = true;
    } else if (in_field_table && line.size() > 40 && line.compare(10, 3, "  (") == 0) {
      pressures.emplace_back(std::stod(line.substr(13, 12)), std::stod(line.substr(26, 12)));
    } else {
      in_field_table = false;
    }
  }
  return pressures;
}

TEST(SolverRun, TransferMatrixJobsReproduceTheCompleteJob) {
  SolverRun run;
  const std::string frequencies = "54.59 109.18 2 0 0";
  const FieldRing ring{2.0, 6};
  run.write("input.fmm", fmm_file);
  run.write("input.dat", sphere_input("Complete 3 2", frequencies, "(1.0, 0.0)", 1, 1, ring));
  ASSERT_EQ(run.run().status, 0);
  const auto complete = field_pressures(run.read("output_result.dat"));
  ASSERT_EQ(complete.size(), 24u);  // 12 points at two frequencies

  for (const char* job : {"ATM 3 2", "Use 3 2"}) {
    run.write("input.dat", sphere_input(job, frequencies, "(1.0, 0.0)", 1, 1, ring));
    const Outcome outcome = run.run();
    ASSERT_EQ(outcome.status, 0) << job << outcome.out << outcome.err;
    EXPECT_TRUE(fs::exists(run.project() / "output_ATM_saved.dat"));
    const auto pressures = field_pressures(run.read("output_result.dat"));
    ASSERT_EQ(pressures.size(), complete.size()) << job;
    for (std::size_t i = 0; i < complete.size(); ++i) {
      EXPECT_NEAR(std::abs(pressures[i] - complete[i]), 0.0, 2e-4 * std::abs(complete[i])) << job << " " << i;
    }
  }
}

TEST(SolverRun, ThreadCountRule) {
  struct Case {
    const char* requested;
    const char* environment;
    const char* record;
  };
  const Case cases[] = {
      {"0", "OMP_NUM_THREADS=6", "  Number of CPU threads to be used   =            3"},
      {"-3", "OMP_NUM_THREADS=8", "  Number of CPU threads to be used   =            4"},
      {"9", "OMP_NUM_THREADS=8", "  Number of CPU threads to be used   =            4"},
      {"0", "OMP_NUM_THREADS=3", "  Number of CPU threads to be used   =            1"},
      {"3", "OMP_NUM_THREADS=3", "  Number of CPU threads to be used   =            3"},
      {"2", "OMP_NUM_THREADS=6", "  Number of CPU threads to be used   =            2"},
  };
  for (const auto& c : cases) {
    SolverRun run;
    run.write("input.dat", sphere_input(std::string("Complete 4 ") + c.requested, "100 100 1 0 0"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run(run.project().string(), c.environment);
    EXPECT_EQ(outcome.status, 0) << c.requested;
    EXPECT_NE(outcome.out.find(std::string(c.record) + "\n"), std::string::npos) << c.requested << outcome.out;
  }
}

TEST(SolverRun, MissingInputFileStopsBeforeAnyOutputFile) {
  SolverRun run;
  run.write("input.dat", sphere_input("Complete 4 1", "100 100 1 0 0"));
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with("  Input file(s) not found. Program stopped!\n")) << outcome.out;
  EXPECT_EQ(std::distance(fs::directory_iterator(run.project()), fs::directory_iterator()), 1);
}

TEST(SolverRun, QuotedFolderWithBlanksAndCarriageReturns) {
  SolverRun run;
  const fs::path folder = run.project() / "my project";
  fs::create_directories(folder);
  std::string input = sphere_input("Complete 4 1", "100 100 1 0 0");
  std::string with_cr;
  for (char c : input) with_cr += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  std::ofstream(folder / "input.dat") << with_cr;
  std::ofstream(folder / "input.fmm") << fmm_file;
  const Outcome outcome = run.run("  '" + folder.string() + "'  \r");
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_TRUE(fs::exists(folder / "output_result.dat"));
}

TEST(SolverRun, StopsAndFailuresEndWithTheirStatus) {
  {
    SolverRun run;  // a stop of an input check: text on the console only, status 1
    run.write("input.dat", sphere_input("Complete 4 1", "500 100 2 0 0"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.ends_with("            1\n Freq1 > Freq2; Check input.dat file!\n")) << outcome.out;
    EXPECT_EQ(run.read("output.log").find("Freq1 > Freq2"), std::string::npos);
  }
  {
    SolverRun run;  // a conversion failure: one line on standard error, status 2
    run.write("input.dat", sphere_input("Complete 4 1", "100 100 1 0 0", "(1.0, x)"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("input.dat"), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
  }
  {
    SolverRun run;  // an output file that cannot be created: a platform failure
    run.write("input.dat", sphere_input("Complete 4 1", "100 100 1 0 0"));
    run.write("input.fmm", fmm_file);
    fs::create_directories(run.project() / "output_result.dat");
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("output_result.dat"), std::string::npos) << outcome.err;
  }
  {
    SolverRun run;  // no folder on standard input: a reader failure
    const Outcome outcome = run.run("");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_FALSE(outcome.err.empty());
  }
}

}  // namespace
}  // namespace orvanta
