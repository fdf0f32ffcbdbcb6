// Every folder of examples/ run as its README tells a new user: the README's sh blocks
// run in a copy of examples/ that has the built programs in ../../build, and what the
// README says the example shows is checked on what the run wrote (a closed form, two jobs
// or methods that agree, a refusal).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "solver_run_fixture.h"
#include "support/relative_difference.h"

namespace orvanta::e2e {
namespace {

using std::numbers::pi;
using test::max_relative_difference;

// Fluid values the closed forms below use; the examples' runs are compared against them, so they
// must match the fluid those inputs give the solver.
constexpr double rho = 1.21;
constexpr double sound_speed = 343.0;

// k = 2 pi f / c. At 50 Hz this is 2 pi 50 / 343, about 0.916; with a radius of 1 m it is also ka,
// which is how the tests below use it.
double wave_number(double frequency) { return 2.0 * pi * frequency / sound_speed; }

// Pressure amplitude of a pulsating sphere of radius a with normal velocity v, r from its centre.
double pulsating_sphere_pressure(double frequency, double a, double v, double r) {
  // With a = 1 m, v = 1 m/s, r = 3 m at 50 Hz: ka is 0.916 and ka / sqrt(1 + ka^2) is 0.675, so p
  // = 415.03 * (1/3) * 0.675, about 93 Pa.
  const double ka = wave_number(frequency) * a;
  return rho * sound_speed * v * (a / r) * ka / std::sqrt(1.0 + ka * ka);
}

// Pressure amplitude of a sphere of radius a oscillating with velocity v, r from its
// centre, at cos(theta) = 1: rho c v |h1(kr) / h1'(ka)|.
double oscillating_sphere_pressure(double frequency, double a, double v, double r) {
  // h0 and h1 below are the spherical Hankel functions of the first kind, and h0(x) - 2 h1(x) / x
  // is h1'(x) by their recurrence, so the quotient in the return line is h1(kr) / h1'(ka).
  const Complex i{0.0, 1.0};
  const auto h0 = [&](double x) { return -i * std::exp(i * x) / x; };
  const auto h1 = [&](double x) { return std::exp(i * x) * (-1.0 / x - i / (x * x)); };
  const double k = wave_number(frequency);
  return rho * sound_speed * v * std::abs(h1(k * r) / (h0(k * a) - 2.0 * h1(k * a) / (k * a)));
}

// One frequency of output_result.dat.
struct FrequencyResults {
  // Complex pressures of the boundary table, in the order its rows appear.
  std::vector<Complex> element_p;
  // Complex normal velocities of the same rows, one for each entry of element_p.
  std::vector<Complex> element_v;
  // Complex pressures of the field point table.
  std::vector<Complex> field_p;
  // Stays 0.0 when a frequency block has no sound power line.
  double power = 0.0;
};

// Fortran writes exponents with D, which std::stod does not read; "0.4047D+01" becomes
// "0.4047E+01", that is 4.047.
double fortran_number(std::string text) {
  std::replace(text.begin(), text.end(), 'D', 'E');
  return std::stod(text);
}

// Walks the result file once, switching on line starts (rfind with position 0 is a prefix test);
// every "Freq. No." line opens a new entry, and rows are filed by the table heading seen last in
// that frequency.
std::vector<FrequencyResults> results_of(const std::string& result_file) {
  std::vector<FrequencyResults> results;
  enum class Table { none, boundary, field } table = Table::none;
  for (const auto& line : lines_of(result_file)) {
    // A new frequency resets the table, so rows are never filed under the previous frequency's
    // heading.
    if (line.rfind("  Freq. No. =", 0) == 0) {
      results.emplace_back();
      table = Table::none;
    } else if (results.empty()) {
      // Lines before the first frequency header have no entry to go to and are skipped.
      continue;
    } else if (line.rfind(" Element #", 0) == 0) {
      table = Table::boundary;
    } else if (line.rfind("   Point #", 0) == 0) {
      table = Table::field;
    } else if (line.rfind("  Sound power (W)", 0) == 0) {
      // Reads the 12 characters after the '=' as a Fortran number; the power line also ends the
      // table, so later rows are ignored until the next heading.
      results.back().power = fortran_number(line.substr(line.find('=') + 1, 12));
      table = Table::none;
    } else if (line.size() > 80 && line.compare(10, 3, "  (") == 0) {
      const Complex p = row_pressure(line);
      if (table == Table::boundary) {
        results.back().element_p.push_back(p);
        // The velocity's real and imaginary parts sit at fixed columns 56 and 69, each 12
        // characters wide.
        results.back().element_v.emplace_back(std::stod(line.substr(56, 12)), std::stod(line.substr(69, 12)));
      } else if (table == Table::field) {
        results.back().field_p.push_back(p);
      }
    }
  }
  return results;
}

// Values of five printed digits agree to about 1e-5 of the largest one.
constexpr double printed_digits = 1e-4;

void expect_same_tables(const std::vector<FrequencyResults>& actual, const std::vector<FrequencyResults>& expected,
                        const std::string& what) {
  // ASSERT_* in a void helper returns only from this helper; the calling test still runs its later
  // checks.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t f = 0; f < expected.size(); ++f) {
    // Sizes are checked first because max_relative_difference compares the two vectors entry by
    // entry.
    ASSERT_EQ(actual[f].element_p.size(), expected[f].element_p.size()) << what << ", frequency " << f + 1;
    ASSERT_EQ(actual[f].field_p.size(), expected[f].field_p.size()) << what << ", frequency " << f + 1;
    // Each table is judged by its largest relative difference against printed_digits, and a
    // failure names the comparison and the 1-based frequency.
    EXPECT_LT(max_relative_difference(actual[f].element_p, expected[f].element_p), printed_digits)
        << what << " " << f + 1;
    EXPECT_LT(max_relative_difference(actual[f].element_v, expected[f].element_v), printed_digits)
        << what << " " << f + 1;
    EXPECT_LT(max_relative_difference(actual[f].field_p, expected[f].field_p), printed_digits)
        << what << " " << f + 1;
  }
}

std::string joined(const std::vector<std::string>& lines) {
  // Each line gets a trailing newline, the last one included.
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// `input` with line `index` (0-based) replaced by `line`.
std::string with_line(const std::string& input, std::size_t index, const std::string& line) {
  auto lines = lines_of(input);
  // at() throws std::out_of_range if the input has fewer lines than index + 1; a replacement
  // holding "\n" turns one line into two when the text is split again.
  lines.at(index) = line;
  return joined(lines);
}

// A copy of examples/ (without the results of earlier runs) beside a link `build` to the
// folder of the built programs, so that the READMEs' ../../build/solver is the solver
// under test.
class ExamplesCopy {
 public:
  ExamplesCopy() {
    // The process id together with a counter gives each copy its own root, both within one test
    // process and across processes running at the same time.
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("orvanta_examples_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears anything left under that name by an earlier process that had the same id, since
    // copy_file below fails on an existing target.
    fs::remove_all(root_);
    const fs::path source = fs::path(ORVANTA_SOURCE_DIR) / "examples";
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
      const fs::path target = root_ / "examples" / fs::relative(entry.path(), source);
      // recursive_directory_iterator also yields empty folders, which are recreated so the copy
      // keeps the examples' layout.
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else if (entry.path().filename().string().rfind("output", 0) != 0) {
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target);
      }
    }
    // From examples/<name>, ../../build resolves to this link, and from examples/, ../build does;
    // both point to the folder of the solver under test.
    fs::create_directory_symlink(fs::path(ORVANTA_SOLVER_EXE).parent_path(), root_ / "build");
  }
  // fs::remove_all deletes the link itself, not the build folder it points to.
  ~ExamplesCopy() { fs::remove_all(root_); }
  // Copying is deleted so that no two objects remove the same tree.
  ExamplesCopy(const ExamplesCopy&) = delete;
  ExamplesCopy& operator=(const ExamplesCopy&) = delete;

  // Every path given to these members is relative to the copied examples/ folder.
  fs::path example(const std::string& name) const { return root_ / "examples" / name; }
  std::string read(const std::string& path) const { return read_file(root_ / "examples" / path); }
  void write(const std::string& path, const std::string& text) const {
    // Parent folders are created so that tests can write whole new project folders, such as
    // "mirrored", next to the examples.
    fs::create_directories((root_ / "examples" / path).parent_path());
    std::ofstream(root_ / "examples" / path) << text;
  }

  // Runs the sh blocks of the example's README, in order, in the example's folder.
  Outcome run_readme(const std::string& name) const {
    // With "set -e", sh stops at the first failing command, so the status returned is that
    // command's.
    std::string script = "set -e\n";
    bool in_block = false;
    for (const auto& line : lines_of(read(name + "/README.md"))) {
      // Only fences written exactly as "```sh" open a block; a closing "```" outside a block is
      // ignored, so other fenced blocks are never run.
      if (!in_block && line == "```sh") {
        in_block = true;
      } else if (in_block && line == "```") {
        in_block = false;
      } else if (in_block) {
        script += line + "\n";
      }
    }
    // The script is written under the root, outside the example folder, so it never sits among the
    // example's files.
    std::ofstream(root_ / (name + ".sh")) << script;
    return run_in(example(name), "sh '" + (root_ / (name + ".sh")).string() + "'", name);
  }

  // Runs the solver on the project folder `project` (relative to examples/).
  Outcome run_solver(const std::string& project) const {
    // The project folder is fed to the solver on standard input, and the solver is started from
    // examples/ so the path resolves through the build link.
    return run_in(root_ / "examples", "echo '" + project + "' | ../build/solver", project);
  }

 private:
  Outcome run_in(const fs::path& folder, const std::string& command, std::string name) const {
    // Names such as "transfer_matrix/mixed" become "transfer_matrix_mixed", so the captured output
    // files lie directly under the root.
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path out = root_ / (name + ".out");
    const fs::path err = root_ / (name + ".err");
    // OMP_NUM_THREADS=2 fixes the thread count of each run; stdout and stderr go to files that are
    // read back once the command has ended.
    const std::string line = "cd '" + folder.string() + "' && OMP_NUM_THREADS=2 " + command + " > '" + out.string() +
                             "' 2> '" + err.string() + "'";
    const int raw = std::system(line.c_str());
    Outcome outcome;
    // The shell's exit status, which after "&&" is the command's; -1 if the shell did not exit
    // normally, for example after a signal.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_file(out);
    outcome.err = read_file(err);
    return outcome;
  }

  // Unique temporary folder holding examples/, the build link, the README scripts and the captured
  // outputs.
  fs::path root_;
};

// The project `project` solved as a complete job by the conventional BEM, in `folder`.
std::vector<FrequencyResults> solved_by_complete_job(const ExamplesCopy& copy, const std::string& project,
                                                     const std::string& folder) {
  copy.write(folder + "/input.dat", with_line(copy.read(project + "/input.dat"), 1, "Complete 3 0"));
  copy.write(folder + "/input.fmm", copy.read(project + "/input.fmm"));
  const Outcome outcome = copy.run_solver(folder);
  // EXPECT rather than ASSERT: a failed run returns no frequencies, and the caller's size check
  // then fails.
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  return results_of(copy.read(folder + "/output_result.dat"));
}

void expect_same_field(const std::vector<FrequencyResults>& actual, const std::vector<FrequencyResults>& expected) {
  // The frequency counts must match before the field tables are compared one frequency at a time.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t f = 0; f < expected.size(); ++f) {
    EXPECT_LT(max_relative_difference(actual[f].field_p, expected[f].field_p), printed_digits) << "frequency " << f + 1;
  }
}

TEST(Examples, TranslatorsShareOneFolderOfPrograms) {
  // The READMEs reach every program through the same build link, so the translators must lie in
  // the solver's folder.
  const fs::path programs = fs::path(ORVANTA_SOLVER_EXE).parent_path();
  EXPECT_EQ(fs::path(ORVANTA_ANSYS_TRANSLATOR_EXE).parent_path(), programs);
  EXPECT_EQ(fs::path(ORVANTA_NASTRAN_TRANSLATOR_EXE).parent_path(), programs);
}

TEST(Examples, PulsatingSphereRadiatesTheClosedFormPower) {
  const ExamplesCopy copy;
  const Outcome outcome = copy.run_readme("pulsating_sphere");
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("Closed boundary: exterior problem (fluid outside); enclosed volume 0.4047D+01"),
            std::string::npos);
  const auto results = results_of(copy.read("pulsating_sphere/output_result.dat"));
  ASSERT_EQ(results.size(), 5u);
  for (std::size_t f = 0; f < results.size(); ++f) {
    // With a = 1 m and frequencies 50, 100, ... 250 Hz, wave_number gives ka directly.
    const double ka = wave_number(50.0 * static_cast<double>(f + 1));
    // W = 0.5 rho c 4 pi a^2 v^2 ka^2 / (1 + ka^2) with a = v = 1. At 50 Hz: 0.5 * 415.03 * 4 pi =
    // 2607.6, times 0.839 / 1.839 = 0.456, about 1189 W.
    const double closed_form = 0.5 * rho * sound_speed * 4.0 * pi * ka * ka / (1.0 + ka * ka);
    EXPECT_NEAR(results[f].power / closed_form, 1.0, 0.04) << "ka " << ka;
  }
}

// The box of the two translator examples: 50 to 200 Hz, its top face (0.12 m^2) moving
// with 0.01 m/s; at 50 Hz it radiates like a monopole of that volume velocity.
void expect_translated_box_solved(const ExamplesCopy& copy, const std::string& name, const Outcome& outcome) {
  ASSERT_EQ(outcome.status, 0) << name << "\n" << outcome.out << outcome.err;
  const auto inside = outcome.out.find("Closed boundary: interior problem (fluid inside)");
  const auto outside = outcome.out.find("Closed boundary: exterior problem (fluid outside); enclosed volume 0.2400D-01");
  ASSERT_NE(inside, std::string::npos) << name;
  ASSERT_NE(outside, std::string::npos) << name;
  // The interior verdict has to come first in the output, then the exterior one.
  EXPECT_LT(inside, outside) << name;
  const auto results = results_of(copy.read(name + "/output_result.dat"));
  ASSERT_EQ(results.size(), 4u) << name;
  EXPECT_EQ(results[0].element_p.size(), 416u) << name;
  EXPECT_EQ(results[0].field_p.size(), 25u) << name;
  const double k = wave_number(50.0);
  const double q = 0.01 * 0.12;
  // Monopole power rho c k^2 q^2 / (8 pi). At 50 Hz: 415.03 * 0.839 * (0.0012)^2 / 25.13, about
  // 2.0e-5 W.
  const double monopole = rho * sound_speed * k * k * q * q / (8.0 * pi);
  EXPECT_NEAR(results[0].power / monopole, 1.0, 0.03) << name;
}

TEST(Examples, NastranBoxTranslatedTurnedOverAndSolved) {
  const ExamplesCopy copy;
  const Outcome outcome = copy.run_readme("nastran_box");
  expect_translated_box_solved(copy, "nastran_box", outcome);
  EXPECT_NE(outcome.out.find("Translation from Nastran to BEM is done!"), std::string::npos);
}

TEST(Examples, AnsysBoxGivesTheResultsOfTheNastranBox) {
  const ExamplesCopy copy;
  expect_translated_box_solved(copy, "ansys_box", copy.run_readme("ansys_box"));
  // The Nastran example runs in the same copy, so both inputs and results are read from one tree.
  ASSERT_EQ(copy.run_readme("nastran_box").status, 0);
  const auto ansys = lines_of(copy.read("ansys_box/input.dat"));
  const auto nastran = lines_of(copy.read("nastran_box/input.dat"));
  ASSERT_GT(ansys.size(), 1u);
  ASSERT_EQ(ansys.size(), nastran.size());
  // Only the title lines differ (the ANSYS counts line carries a panel count of 1 that the
  // Nastran one leaves out, and both read alike; the README's edits leave line 4 as it is).
  for (std::size_t i = 1; i < ansys.size(); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(ansys[i], nastran[i]) << "line " << i + 1;
  }
  const auto a = results_of(copy.read("ansys_box/output_result.dat"));
  const auto n = results_of(copy.read("nastran_box/output_result.dat"));
  ASSERT_EQ(a.size(), n.size());
  for (std::size_t f = 0; f < a.size(); ++f) {
    // The inputs are compared line by line above, and the results are then required to match
    // exactly, not only to printed digits.
    EXPECT_EQ(a[f].element_p, n[f].element_p) << "frequency " << f + 1;
    EXPECT_EQ(a[f].field_p, n[f].field_p) << "frequency " << f + 1;
  }
}

TEST(Examples, FieldOnlyJobGivesTheFieldOfTheCompleteJob) {
  const ExamplesCopy copy;
  const Outcome outcome = copy.run_readme("field_only");
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const auto field_only = results_of(copy.read("field_only/field/output_result.dat"));
  ASSERT_EQ(field_only.size(), 3u);

  // Along the line (1, 1, 1)/sqrt(3), as field/input.dat places the points.
  const std::vector<double> radii = {1.5, 2, 3, 4, 5, 6, 8, 10, 15, 20};
  // Frequencies are 50, 100 and 150 Hz; each of the ten points is checked against a unit pulsating
  // sphere within 3 %.
  for (std::size_t f = 0; f < field_only.size(); ++f) {
    const double frequency = 50.0 * static_cast<double>(f + 1);
    ASSERT_EQ(field_only[f].field_p.size(), radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i) {
      EXPECT_NEAR(std::abs(field_only[f].field_p[i]) / pulsating_sphere_pressure(frequency, 1.0, 1.0, radii[i]), 1.0,
                  0.03)
          << frequency << " Hz, r = " << radii[i];
    }
  }

  // The field-only project is solved again as a complete job in its own folder, and both jobs'
  // field pressures must agree.
  expect_same_field(field_only, solved_by_complete_job(copy, "field_only/field", "field_complete"));
}

// The element records of `input` (between the element heading and the next heading) passed
// through `change`.
template <typename Change>
std::string with_elements(const std::string& input, Change change) {
  // Any line starting with "$" closes the element section; e counts the element records from 0 in
  // file order, and all other lines are left unchanged.
  auto lines = lines_of(input);
  bool in_elements = false;
  std::size_t e = 0;
  for (auto& line : lines) {
    if (line.rfind("$ Elements", 0) == 0) {
      in_elements = true;
    } else if (line.rfind("$", 0) == 0) {
      in_elements = false;
    } else if (in_elements) {
      line = change(e++, line);
    }
  }
  return joined(lines);
}

TEST(Examples, StoredTransferMatrixGivesTheFieldOfOtherVelocities) {
  const ExamplesCopy copy;
  const Outcome outcome = copy.run_readme("transfer_matrix");
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("  ATM is for frequency f = 0.5000D+02 (Hz)"), std::string::npos);
  const auto formed = results_of(copy.read("transfer_matrix/form/output_result.dat"));
  const auto applied = results_of(copy.read("transfer_matrix/apply/output_result.dat"));
  ASSERT_EQ(formed.size(), 2u);
  ASSERT_EQ(applied.size(), 2u);
  // The "form" job is checked against the pulsating sphere at r = 3 m; the "apply" job's first and
  // last field points against the oscillating sphere.
  for (std::size_t f = 0; f < 2; ++f) {
    const double frequency = 50.0 * static_cast<double>(f + 1);
    ASSERT_EQ(formed[f].field_p.size(), 13u);
    ASSERT_EQ(applied[f].field_p.size(), 13u);
    for (const Complex p : formed[f].field_p) {
      EXPECT_NEAR(std::abs(p) / pulsating_sphere_pressure(frequency, 1.0, 1.0, 3.0), 1.0, 0.02) << frequency << " Hz";
    }
    // The points on the z axis, where cos(theta) is 1 and -1.
    const double oscillating = oscillating_sphere_pressure(frequency, 1.0, 1.0, 3.0);
    EXPECT_NEAR(std::abs(applied[f].field_p.front()) / oscillating, 1.0, 0.03) << frequency << " Hz";
    EXPECT_NEAR(std::abs(applied[f].field_p.back()) / oscillating, 1.0, 0.03) << frequency << " Hz";
    // The apply job reports no sound power and zero element pressures, so only its field points
    // carry values.
    EXPECT_EQ(applied[f].power, 0.0);
    for (const Complex p : applied[f].element_p) EXPECT_EQ(p, Complex{});
  }

  // The apply job's field must equal that of the same input solved as a complete job.
  expect_same_field(applied, solved_by_complete_job(copy, "transfer_matrix/apply", "transfer_matrix/solved"));

  const std::string apply_input = copy.read("transfer_matrix/apply/input.dat");

  // One element of given pressure among the velocities: refused.
  copy.write("transfer_matrix/mixed/input.dat", with_elements(apply_input, [](std::size_t e, const std::string& line) {
               // Only the first element record is changed; it becomes a given pressure of zero,
               // while the others keep their velocities.
               if (e != 0) return line;
               std::istringstream in(line);
               std::string number, n1, n2, n3;
               in >> number >> n1 >> n2 >> n3;
               return number + " " + n1 + " " + n2 + " " + n3 + " 1 (0.0, 0.0)";
             }));
  copy.write("transfer_matrix/mixed/input.fmm", copy.read("transfer_matrix/apply/input.fmm"));
  // The stored matrix is copied in, so the run can only be refused for the mixed conditions.
  fs::copy_file(copy.example("transfer_matrix/form/output_ATM_saved.dat"),
                copy.example("transfer_matrix/mixed/output_ATM_saved.dat"));
  const Outcome mixed = copy.run_solver("transfer_matrix/mixed");
  EXPECT_EQ(mixed.status, 1);
  EXPECT_NE(mixed.out.find(" Mixed boundary conditions are specified, cannot generate the ATM!"), std::string::npos)
      << mixed.out;
}

// The model of `input` with its mirror image in the plane z = 0 added, in the full space:
// mirrored nodes numbered after the model's, each mirrored element with its second and
// third node swapped so that its normal still points into its body.
std::string with_mirror_image(const std::string& input) {
  const auto lines = lines_of(input);
  // Index of a heading line, or lines.size() if the heading is missing.
  const auto at = [&](const std::string& heading) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), heading) - lines.begin());
  };
  const std::size_t nodes = at("$ Nodes:");
  const std::size_t elements = at("$ Elements and Boundary Conditions:");
  const std::size_t field = at("$ Field Points");
  // Node and element counts are taken from the record lines between the headings, so node numbers
  // are assumed to run from 1 to nnode.
  const std::size_t nnode = elements - nodes - 1;
  const std::size_t nelem = field - elements - 1;
  std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(nodes));
  out.at(2) = "Full 0 0.d0";
  std::istringstream counts(out.at(3));
  std::size_t ne = 0, nn = 0, nf = 0, nc = 0;
  counts >> ne >> nn >> nf >> nc;
  // Element and node counts are doubled; the next two numbers are kept and the fifth is written as
  // 1.
  out.at(3) = std::to_string(2 * ne) + " " + std::to_string(2 * nn) + " " + std::to_string(nf) + " " +
              std::to_string(nc) + " 1";
  out.push_back(lines[nodes]);
  for (std::size_t i = nodes + 1; i < elements; ++i) out.push_back(lines[i]);
  for (std::size_t i = nodes + 1; i < elements; ++i) {
    std::istringstream in(lines[i]);
    std::size_t number = 0;
    double x = 0, y = 0, z = 0;
    in >> number >> x >> y >> z;
    char text[160];
    // %.17g prints each coordinate with enough digits to read back the same double; only z changes
    // sign.
    std::snprintf(text, sizeof text, "%zu %.17g %.17g %.17g", number + nnode, x, y, -z);
    out.push_back(text);
  }
  out.push_back(lines[elements]);
  for (std::size_t i = elements + 1; i < field; ++i) out.push_back(lines[i]);
  for (std::size_t i = elements + 1; i < field; ++i) {
    std::istringstream in(lines[i]);
    std::size_t number = 0, n1 = 0, n2 = 0, n3 = 0;
    in >> number >> n1 >> n2 >> n3;
    std::string condition;
    std::getline(in, condition);
    // With nnode = 100 and nelem = 200, "5 1 2 3 ..." becomes "205 101 103 102 ..."; the condition
    // text, which getline leaves with its leading space, follows unchanged.
    out.push_back(std::to_string(number + nelem) + " " + std::to_string(n1 + nnode) + " " +
                  std::to_string(n3 + nnode) + " " + std::to_string(n2 + nnode) + condition);
  }
  out.insert(out.end(), lines.begin() + static_cast<std::ptrdiff_t>(field), lines.end());
  return joined(out);
}

TEST(Examples, RigidFloorActsAsTheMirrorImage) {
  const ExamplesCopy copy;
  const Outcome outcome = copy.run_readme("half_space");
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const auto half = results_of(copy.read("half_space/output_result.dat"));

  copy.write("mirrored/input.dat", with_mirror_image(copy.read("half_space/input.dat")));
  copy.write("mirrored/input.fmm", copy.read("half_space/input.fmm"));
  const Outcome pair = copy.run_solver("mirrored");
  ASSERT_EQ(pair.status, 0) << pair.out << pair.err;
  EXPECT_NE(pair.out.find("  The boundary has 2 bodies"), std::string::npos);
  auto full = results_of(copy.read("mirrored/output_result.dat"));
  ASSERT_EQ(full.size(), 2u);
  ASSERT_EQ(half.size(), full.size());
  for (std::size_t f = 0; f < full.size(); ++f) {
    // The real sphere over the floor radiates half the power that the sphere and its image radiate
    // together into the full space.
    EXPECT_NEAR(half[f].power / (0.5 * full[f].power), 1.0, 1e-3) << "frequency " << f + 1;
    // Mirrored elements are numbered after the real ones, so truncating keeps only the real
    // sphere's rows for the table comparison.
    full[f].element_p.resize(half[f].element_p.size());  // the real sphere's elements
    full[f].element_v.resize(half[f].element_v.size());
  }
  expect_same_tables(half, full, "half space against the mirrored pair");
}

TEST(Examples, UserIncidentFieldAndImpedancesPerFrequency) {
  const ExamplesCopy copy;
  const Outcome outcome = copy.run_readme("incident_field");
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const auto user = results_of(copy.read("incident_field/output_result.dat"));
  ASSERT_EQ(user.size(), 2u);

  // The same model with the solver's own plane wave, one frequency at a time, with the
  // impedances of that frequency's input.jbc block written in input.dat.
  const std::string input = copy.read("incident_field/input.dat");
  const auto jbc = lines_of(copy.read("incident_field/input.jbc"));
  const std::size_t nelem = 320;
  for (std::size_t f = 0; f < 2; ++f) {
    const std::string frequency = f == 0 ? "100" : "200";
    std::string own = with_line(input, 7, frequency + " " + frequency + " 1 0 0");
    own = with_line(own, 4, "1 0\n(1.0, 0.0) 0.6 0.0 0.8");
    own = with_elements(own, [&](std::size_t e, const std::string& line) {
      std::istringstream in(line);
      std::string number, n1, n2, n3;
      in >> number >> n1 >> n2 >> n3;
      const std::string& record = jbc.at(f * (nelem + 3) + 3 + e);
      // The record's own element number is cut off at its first space, and the rest of it replaces
      // the condition in the input.dat line.
      return number + " " + n1 + " " + n2 + " " + n3 + record.substr(record.find(' '));
    });
    const std::string folder = "own_plane_wave_" + frequency;
    copy.write(folder + "/input.dat", own);
    copy.write(folder + "/input.fmm", copy.read("incident_field/input.fmm"));
    const Outcome run = copy.run_solver(folder);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto results = results_of(copy.read(folder + "/output_result.dat"));
    ASSERT_EQ(results.size(), 1u);
    // The single-entry vector lets expect_same_tables compare one frequency of the user run with
    // this one-frequency run.
    expect_same_tables({user[f]}, results, "input.inc and input.jbc against input.dat at " + frequency + " Hz");
  }

  // The high-frequency solver reads no boundary group: this file is misread there, and the
  // run stops at the first frequency with the reader's report.
  copy.write("incident_hfbem/input.dat", with_line(input, 1, "Complete 4 0"));
  for (const char* name : {"input.fmm", "input.inc", "input.jbc"}) {
    copy.write(std::string("incident_hfbem/") + name, copy.read(std::string("incident_field/") + name));
  }
  const Outcome hfbem = copy.run_solver("incident_hfbem");
  // Exit status 2, the report in stderr naming input.inc, the first frequency header printed and
  // no result file together show where the run stopped.
  EXPECT_EQ(hfbem.status, 2) << hfbem.out << hfbem.err;
  EXPECT_NE(hfbem.err.find("input.inc:"), std::string::npos) << hfbem.err;
  EXPECT_NE(hfbem.out.find("Freq. No. =   1"), std::string::npos);
  EXPECT_FALSE(fs::exists(copy.example("incident_hfbem/output_result.dat")));
}

}  // namespace
}  // namespace orvanta::e2e
