// A run that stops before its first results leaves every file of the project folder as it
// was, the results of an earlier run included: what the model and input.fmm fix is
// checked before the first frequency (an element given twice, a field point on the
// surface, the saved solution of a field-only job, its frequencies and the order of its
// rows, the octrees of both FMMs against ncellmx and nleafmx, the dense matrices against
// the memory), and a stop inside the first frequency (results that are not finite or
// overflow included) comes before the result files are created. A run stopped at a later
// frequency keeps exactly the results of the frequencies it finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>

#include "solver/bem/conventional_solve.h"
#include "solver/bem/transfer_matrix/transfer_matrix_form.h"
#include "support/memory_reading.h"
#include "solver/control/run_acoustic_bem.h"
#include "solver_run_fixture.h"
#include "textio/stop.h"

namespace orvanta::e2e {
namespace {

// The sphere of 320 elements with two rings of 8 field points at radius 2, one frequency.
std::string sphere_project(const std::string& job_line, int level = 2, const std::string& sources = "0 0",
                           const std::string& velocity = "(1.0, 0.0)") {
  std::string text = sphere_input(job_line, "50 50 1 0 0", velocity, level, 1, FieldRing{2.0, 8});
  const std::string counts = "\n0 0\n0 0\n";
  return text.replace(text.find(counts), counts.size(), "\n0 0\n" + sources + "\n");
}

// The sphere project with element 1 given again as element 321, its nodes turned round.
std::string with_element_given_twice(std::string text) {
  const auto mesh = test::make_icosphere(1.0, 2);
  const std::string counts = "\n320 162 ";
  text.replace(text.find(counts), counts.size(), "\n321 162 ");
  const auto& t = mesh.triangles[0];
  const std::string record = "321 " + std::to_string(t[1] + 1) + " " + std::to_string(t[2] + 1) + " " +
                             std::to_string(t[0] + 1) + " 2 (1.0, 0.0)\n";
  return text.insert(text.find("$ Field Points"), record);
}

// The sphere project with element 321 on copies of element 1's nodes that rounding has
// moved (coordinates times 1 + 1e-12), as a mesh merged from parts has them.
std::string with_element_given_twice_by_rounding(std::string text) {
  const auto mesh = test::make_icosphere(1.0, 2);
  const std::string counts = "\n320 162 ";
  text.replace(text.find(counts), counts.size(), "\n321 165 ");
  const auto& t = mesh.triangles[0];
  std::string nodes;
  for (int n = 0; n < 3; ++n) {
    const Point3& x = mesh.nodes[t[n]];
    char record[160];
    std::snprintf(record, sizeof record, "%d %.17g %.17g %.17g\n", 163 + n, x[0] * (1.0 + 1e-12),
                  x[1] * (1.0 + 1e-12), x[2] * (1.0 + 1e-12));
    nodes += record;
  }
  text.insert(text.find("$ Elements"), nodes);
  return text.insert(text.find("$ Field Points"), "321 164 165 163 2 (1.0, 0.0)\n");
}

// The results of the sphere project kept under the saved name, edited by `edit`.
std::function<void(const SolverRun&)> saved_results_edited(std::function<std::string(std::string)> edit) {
  return [edit](const SolverRun& run) { run.write("output_result_saved.dat", edit(run.read("output_result.dat"))); };
}

// `text` with the line that starts with `first` and the one after it swapped.
std::string lines_swapped(std::string text, const std::string& first) {
  const auto at = text.find("\n" + first) + 1;
  const auto second = text.find('\n', at) + 1;
  const auto end = text.find('\n', second) + 1;
  const std::string one = text.substr(at, second - at);
  const std::string two = text.substr(second, end - second);
  return text.replace(at, end - at, two + one);
}

// The sphere project with field point 3 on the centroid of element 5.
std::string with_field_point_on_an_element(std::string text) {
  const auto mesh = test::make_icosphere(1.0, 2);
  const auto& t = mesh.triangles[4];
  Point3 centroid{};
  for (int a = 0; a < 3; ++a) centroid[a] = (mesh.nodes[t[0]][a] + mesh.nodes[t[1]][a] + mesh.nodes[t[2]][a]) / 3.0;
  const auto at = text.find("\n3 ", text.find("$ Field Points")) + 1;
  char record[160];
  std::snprintf(record, sizeof record, "3 %.17g %.17g %.17g", centroid[0], centroid[1], centroid[2]);
  return text.replace(at, text.find('\n', at) - at, record);
}

std::string fmm_input(const std::string& tree_line) {
  return "FMM parameters\n300 10 16 1.d-4 150000000 300\n" + tree_line + "\n";
}

std::string fmm_refusal(const std::string& value, const char* method, const std::string& rule) {
  return " Error in " + value + " for the " + method + " (" + rule + "); Check input.fmm file. Program stopped!\n";
}

// Solves the sphere by the conventional BEM so that the folder holds results to keep.
void solve_once(const SolverRun& run) {
  run.write("input.dat", sphere_project("Complete 3 1"));
  run.write("input.fmm", fmm_input("100000 50000 50 0 10"));
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  ASSERT_GT(run.read("output_result.dat").size(), 10000u);
}

// Runs the project, which must stop (status 1) with `ending` as the end of the console
// and leave every file of the folder as it was.
void expect_stop_leaving_the_folder(const SolverRun& run, const std::string& ending) {
  const auto before = run.files();
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with(ending)) << outcome.out;
  EXPECT_TRUE(run.files() == before);
}

TEST(KeptResults, RunsStoppedBeforeTheirFirstResultsLeaveTheFolderAsItWas) {
  struct Case {
    const char* name;
    std::string input_dat;
    std::string input_fmm;
    std::function<void(const SolverRun&)> setup;  // further files of the case
    std::string ending;                           // of the console
    bool before_the_first_frequency;
  };
  const std::string fmm_solve = sphere_project("Complete 1 1");
  const std::string aca_solve_field_fmm = sphere_project("Complete 2 1");
  const auto nothing = [](const SolverRun&) {};
  const Case cases[] = {
      {"field-only job without a saved solution", sphere_project("Field 3 1"), fmm_input("100000 50000 50 0 10"),
       nothing,
       " Saved result file output_result_saved.dat does not exist (keep the output_result.dat of the solved run "
       "under this name). Program stopped!\n",
       true},
      {"saved solution of another model", sphere_project("Field 3 1", 1), fmm_input("100000 50000 50 0 10"),
       [](const SolverRun& run) { run.write("output_result_saved.dat", run.read("output_result.dat")); },
       "  Error in result file output_result_saved.dat: the boundary table for frequency no. 1 holds more rows "
       "than nelem = 80. Program stopped!\n",
       true},
      {"saved solution that cannot be opened", sphere_project("Field 3 1"), fmm_input("100000 50000 50 0 10"),
       [](const SolverRun& run) { fs::create_directory(run.project() / "output_result_saved.dat"); },
       " Saved result file output_result_saved.dat cannot be opened. Program stopped!\n", true},
      {"field-point octree beyond ncellmx", aca_solve_field_fmm, fmm_input("20 50000 50 1 10"), nothing,
       fmm_refusal("ncellmx (= 20)", "field-point FMM", "must be at least 26 for the field-point octree of this model"),
       true},
      {"field-point octree beyond nleafmx", sphere_project("Complete 3 1"), fmm_input("100000 2 50 1 10"), nothing,
       fmm_refusal("nleafmx (= 2)", "field-point FMM", "must be at least 21 for the field-point octree of this model"),
       true},
      {"FMM solve octree beyond ncellmx", fmm_solve, fmm_input("20 50000 50 0 10"), nothing,
       fmm_refusal("ncellmx (= 20)", "FMM solver", "must be at least 65 for the octree of this model"), true},
      {"FMM solve octree beyond nleafmx", fmm_solve, fmm_input("100000 2 50 0 10"), nothing,
       fmm_refusal("nleafmx (= 2)", "FMM solver", "must be at least 56 for the octree of this model"), true},
      {"element given twice", with_element_given_twice(sphere_project("Complete 3 1")),
       fmm_input("100000 50000 50 0 10"), nothing,
       " Element 321 has the three vertices of element 1 (an element given twice); Check input.dat file. Program "
       "stopped!\n",
       true},
      {"element given twice on nodes a rounding apart", with_element_given_twice_by_rounding(sphere_project("Complete 3 1")),
       fmm_input("100000 50000 50 0 10"), nothing,
       " Element 321 has the three vertices of element 1 (an element given twice); Check input.dat file. Program "
       "stopped!\n",
       true},
      {"saved rows out of place", sphere_project("Field 3 1"), fmm_input("100000 50000 50 0 10"),
       saved_results_edited([](std::string text) { return lines_swapped(text, "         1  ("); }),
       "  Error in result file output_result_saved.dat: row 1 of the boundary table for frequency no. 1 (f = "
       "0.5000D+02 (Hz)) holds element 2, not element 1. Program stopped!\n",
       true},
      {"saved table without its frequency header", sphere_project("Field 3 1"), fmm_input("100000 50000 50 0 10"),
       saved_results_edited([](std::string text) {
         const auto at = text.find("  Freq. No. =");
         return text.erase(at, text.find('\n', at) + 1 - at);
       }),
       "  Error in result file output_result_saved.dat: the boundary table for frequency no. 1 has no frequency "
       "header before it. Program stopped!\n",
       true},
      // Creating the result files would empty the saved file the run reads at each frequency.
      {"saved solution that is a link to the run's output_result.dat", sphere_project("Field 3 1"),
       fmm_input("100000 50000 50 0 10"),
       [](const SolverRun& run) { fs::create_symlink("output_result.dat", run.project() / "output_result_saved.dat"); },
       " File output_result_saved.dat is the same file as output_result.dat, which the run writes. Program "
       "stopped!\n",
       true},
      {"saved solution that is another name of the run's output.log", sphere_project("Field 3 1"),
       fmm_input("100000 50000 50 0 10"),
       [](const SolverRun& run) {
         fs::create_hard_link(run.project() / "output.log", run.project() / "output_result_saved.dat");
       },
       " File output_result_saved.dat is the same file as output.log, which the run writes. Program stopped!\n",
       true},
      {"stored transfer matrix that is a link to the run's output_result.dat", sphere_project("Use 3 1"),
       fmm_input("100000 50000 50 0 10"),
       [](const SolverRun& run) { fs::create_symlink("output_result.dat", run.project() / "output_ATM_saved.dat"); },
       " File output_ATM_saved.dat is the same file as output_result.dat, which the run writes. Program stopped!\n",
       true},
      {"field point on an element", with_field_point_on_an_element(sphere_project("Complete 3 1")),
       fmm_input("100000 50000 50 0 10"), nothing,
       " Field point 3 lies on element 5: move it off the surface; Check input.dat file. Program stopped!\n", true},
      // Nothing tells before the first frequency that the monopole sits on a field point.
      {"stop at the field points of the first frequency", sphere_project("Complete 3 1", 2, "1 0\n(1.0, 0.0) 2 0 0"),
       fmm_input("100000 50000 50 0 10"), nothing, " A source is located at one field point (r=0). Program stopped!\n",
       false},
      // A finite velocity whose intensity (about 1e322 W/m^2) is not.
      {"sound intensity that overflows", sphere_project("Complete 3 1", 2, "0 0", "(1.0e160, 0.0)"),
       fmm_input("100000 50000 50 0 10"), nothing,
       "  The sound intensity at element 1 overflows the number range at frequency no. 1, f = 0.5000D+02 (Hz). "
       "Check the boundary values, sources and medium in input.dat.\n  Program stopped.\n",
       false},
  };
  SolverRun run;
  solve_once(run);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run.write("input.dat", c.input_dat);
    run.write("input.fmm", c.input_fmm);
    c.setup(run);
    const auto before = run.files();
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(c.ending)) << outcome.out;
    EXPECT_EQ(outcome.out.find("Freq. No.") == std::string::npos, c.before_the_first_frequency);
    EXPECT_TRUE(run.files() == before);
    fs::remove_all(run.project() / "output_result_saved.dat");
    fs::remove_all(run.project() / "output_ATM_saved.dat");
  }
}

// A saved solution that is two result files at once (output.log a link to
// output_result.dat as well) is refused naming each, so that one run tells all there is to
// mend.
TEST(KeptResults, ASavedSolutionThatIsSeveralResultFilesIsRefusedNamingEach) {
  SolverRun run;
  solve_once(run);
  run.write("input.dat", sphere_project("Field 3 1"));
  fs::remove(run.project() / "output.log");
  fs::create_symlink("output_result.dat", run.project() / "output.log");
  fs::create_symlink("output_result.dat", run.project() / "output_result_saved.dat");
  expect_stop_leaving_the_folder(
      run, " File output_result_saved.dat is the same file as output_result.dat, which the run writes.\n"
           " File output_result_saved.dat is the same file as output.log, which the run writes. Program stopped!\n");
}

// The high-frequency solve of a job that applies stored matrices reads none: a stored
// matrix file that is a link to output_result.dat is no reason to refuse it.
TEST(KeptResults, AStoredMatrixFileThatTheRunDoesNotReadIsNotRefused) {
  SolverRun run;
  solve_once(run);
  run.write("input.dat", sphere_project("Use 4 1"));
  fs::create_symlink("output_result.dat", run.project() / "output_ATM_saved.dat");
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(run.read("output_result.dat").find("Program ended normally"), std::string::npos);
}

// An input.jbc block at `freq` Hz giving each of `nelem` elements the normal velocity `velocity`.
std::string jbc_block(const std::string& freq, const std::string& velocity, int nelem = 80) {
  std::string block = "BC block\n" + freq + "\nelement, type, value\n";
  for (int e = 1; e <= nelem; ++e) block += std::to_string(e) + " 2 " + velocity + "\n";
  return block;
}

// A transfer-matrix job writes output_ATM_saved.dat as the other result files: a run
// stopped inside its first frequency leaves the matrices of an earlier run as they were,
// and one stopped at a later frequency keeps those of the frequencies it finished.
TEST(KeptResults, StoppedTransferMatrixJobKeepsTheSavedMatrices) {
  const FieldRing ring{2.0, 6};
  const auto atm_job = [&](const std::string& frequencies, const std::string& velocity) {
    return sphere_input("ATM 3 1", frequencies, velocity, 1, 1, ring);
  };
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", atm_job("50 150 2 0 0", "(1.0, 0.0)"));
  ASSERT_EQ(run.run().status, 0);

  // 1e306 m/s is finite in input.dat; times i omega rou it is not.
  run.write("input.dat", atm_job("50 150 2 0 0", "(1.0e306, 0.0)"));
  const auto before = run.files();
  ASSERT_EQ(lines_of(before.at("output_ATM_saved.dat")).size(), 1u + 2u * (2u + 12u * 20u));
  Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("  The boundary solution is not finite (NaN or Infinity) at element 1"), std::string::npos)
      << outcome.out;
  EXPECT_TRUE(run.files() == before);

  // The same overflow at the second frequency, through input.jbc.
  run.write("input.jbc", jbc_block("50", "(1.0, 0.0)") + jbc_block("150", "(1.0e306, 0.0)"));
  run.write("input.dat", atm_job("50 50 1 0 1", "(0.0, 0.0)"));
  ASSERT_EQ(run.run().status, 0);
  const std::string first_frequency_alone = run.read("output_ATM_saved.dat");
  run.write("input.dat", atm_job("50 150 2 0 1", "(0.0, 0.0)"));
  outcome = run.run();
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("  The boundary solution is not finite (NaN or Infinity) at element 1"), std::string::npos)
      << outcome.out;
  EXPECT_TRUE(run.read("output_ATM_saved.dat") == first_frequency_alone);
  EXPECT_EQ(boundary_rows(run.read("output_result.dat")).size(), 80u + 12u);  // the first frequency's tables
}

// Tables solved at 50 and 150 Hz, taken for 60 and 160 Hz, would put the field 26 % off.
// The saved file records the frequency of each table; a run at other frequencies is
// refused, naming the first.
TEST(KeptResults, FieldOnlyJobAtOtherFrequenciesIsRefused) {
  SolverRun run;
  const FieldRing ring{2.0, 8};
  run.write("input.fmm", fmm_file);
  run.write("input.dat", sphere_input("Complete 3 1", "50 150 2 0 0", "(1.0, 0.0)", 1, 1, ring));
  ASSERT_EQ(run.run().status, 0);
  run.write("output_result_saved.dat", run.read("output_result.dat"));
  struct Case {
    const char* frequencies;
    std::string ending;  // empty: the run goes through
  };
  const auto other = [](int ifreq, const char* saved, const char* wanted) {
    return "  Error in result file output_result_saved.dat: the boundary table for frequency no. " +
           std::to_string(ifreq) + " holds the solution at f = " + saved + " (Hz), not at the run's f = " + wanted +
           " (Hz). Program stopped!\n";
  };
  const Case cases[] = {
      {"60 160 2 0 0", other(1, "0.5000D+02", "0.6000D+02")},
      {"50 160 2 0 0", other(2, "0.1500D+03", "0.1600D+03")},
      {"50 150 2 0 0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequencies);
    run.write("input.dat", sphere_input("Field 3 1", c.frequencies, "(1.0, 0.0)", 1, 1, ring));
    const auto before = run.files();
    const Outcome outcome = run.run();
    if (c.ending.empty()) {
      EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
      continue;
    }
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(c.ending)) << outcome.out;
    EXPECT_EQ(outcome.out.find("Freq. No."), std::string::npos);
    EXPECT_TRUE(run.files() == before);
  }
}

// A run stopped at its second frequency by an input.jbc block it cannot read keeps in
// output_result.dat exactly what the first frequency alone writes before the end of the
// run, whatever the job; the console and output.log show the second frequency's header
// and then the reason of the stop.
TEST(KeptResults, RunStoppedAtALaterFrequencyKeepsExactlyTheFinishedOnes) {
  const FieldRing ring{2.0, 6};
  const std::string unreadable = "BC block\n150\nelement, type, value\n1 2 velocity\n";
  for (const char* job : {"Complete 3 1", "Complete 4 1", "ATM 3 1"}) {
    SCOPED_TRACE(job);
    SolverRun run;
    run.write("input.fmm", fmm_file);
    run.write("input.jbc", jbc_block("50", "(1.0, 0.0)"));
    run.write("input.dat", sphere_input(job, "50 50 1 0 1", "(0.0, 0.0)", 1, 1, ring));
    ASSERT_EQ(run.run().status, 0);
    const std::string first_frequency_alone = run.read("output_result.dat");

    run.write("input.jbc", jbc_block("50", "(1.0, 0.0)") + unreadable);
    run.write("input.dat", sphere_input(job, "50 150 2 0 1", "(0.0, 0.0)", 1, 1, ring));
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    const std::string second_header = "  Freq. No. =   2,  f = 0.1500D+03 (Hz),  k = (0.2748D+01, 0.0000D+00):\n\n";
    const std::string stop = " Error in boundary condition data; Check file input.jbc. Program stopped!\n";
    EXPECT_TRUE(outcome.out.ends_with(second_header + stop)) << outcome.out;
    EXPECT_TRUE(run.read("output.log").ends_with(second_header + stop)) << run.read("output.log");
    const std::string kept = run.read("output_result.dat");
    ASSERT_TRUE(first_frequency_alone.starts_with(kept));
    // What the run alone adds at its end: the tilde line and the line of its end.
    const std::string end_of_run = first_frequency_alone.substr(kept.size());
    EXPECT_TRUE(end_of_run.starts_with("\n     ~~~~")) << end_of_run;
    EXPECT_NE(end_of_run.find("Program ended normally on"), std::string::npos) << end_of_run;
    EXPECT_EQ(end_of_run.find("Freq. No."), std::string::npos) << end_of_run;
  }
}

// An input.inc that ends inside the second frequency's group: the reader's report goes to
// standard error and, as the first results are written, to output.log as well.
TEST(KeptResults, AReadFailureAtALaterFrequencyStandsInOutputLog) {
  const FieldRing ring{2.0, 6};
  std::string field_groups = "Field group\n";
  for (int i = 1; i <= 2 * ring.points; ++i) field_groups += std::to_string(i) + " (1.0, 0.0) (0.0, 0.0)\n";
  field_groups += "Field group\n1 (1.0, 0.0) (0.0, 0.0)\n";
  std::string input = sphere_input("Complete 4 1", "50 150 2 0 0", "(1.0, 0.0)", 1, 1, ring);
  const std::string no_user_field = "\n0 0\n0 0\n343.0";
  input.replace(input.find(no_user_field), no_user_field.size(), "\n0 1\n0 0\n343.0");
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", input);
  run.write("input.inc", field_groups);
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 2) << outcome.out << outcome.err;
  ASSERT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_TRUE(outcome.err.starts_with((run.project() / "input.inc").string() + ":")) << outcome.err;
  const std::string log = run.read("output.log");
  EXPECT_NE(log.find("  Freq. No. =   2"), std::string::npos);
  EXPECT_TRUE(log.ends_with(outcome.err)) << log;
}

// The results of a frequency that input.jbc replaces are headed by the frequency and wave
// number they were solved at, on the console, in output.log and in output_result.dat;
// kept as output_result_saved.dat, they serve a field-only job at those frequencies and
// are refused at the loop's own.
TEST(KeptResults, ResultsRecordTheFrequencyInputJbcSolvedAt) {
  SolverRun run;
  const FieldRing ring{2.0, 8};
  run.write("input.fmm", fmm_file);
  run.write("input.jbc", jbc_block("55.0", "(1.0, 0.0)") + jbc_block("105.0", "(1.0, 0.0)") +
                             jbc_block("155.0", "(1.0, 0.0)"));
  run.write("input.dat", sphere_input("Complete 3 1", "50 150 3 0 1", "(0.0, 0.0)", 1, 1, ring));
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const std::string headers[] = {
      "  Freq. No. =   1,  f = 0.5500D+02 (Hz),  k = (0.1008D+01, 0.0000D+00):",
      "  Freq. No. =   2,  f = 0.1050D+03 (Hz),  k = (0.1923D+01, 0.0000D+00):",
      "  Freq. No. =   3,  f = 0.1550D+03 (Hz),  k = (0.2839D+01, 0.0000D+00):",
  };
  for (const std::string& text : {outcome.out, run.read("output.log"), run.read("output_result.dat")}) {
    std::vector<std::string> found;
    for (const auto& line : lines_of(text))
      if (line.starts_with("  Freq. No.")) found.push_back(line);
    EXPECT_EQ(found, std::vector<std::string>(std::begin(headers), std::end(headers))) << text;
  }
  // The message that names the block's frequency follows its header.
  EXPECT_NE(outcome.out.find(headers[0] + "\n\n  Frequency value in BC file input.jbc is used: Freq. = 0.5500D+02 (Hz)\n"),
            std::string::npos)
      << outcome.out;

  run.write("output_result_saved.dat", run.read("output_result.dat"));
  run.write("input.dat", sphere_input("Field 3 1", "50 150 3 0 1", "(0.0, 0.0)", 1, 1, ring));
  expect_stop_leaving_the_folder(
      run, "  Error in result file output_result_saved.dat: the boundary table for frequency no. 1 holds the solution "
           "at f = 0.5500D+02 (Hz), not at the run's f = 0.5000D+02 (Hz). Program stopped!\n");

  run.write("input.dat", sphere_input("Field 3 1", "55 155 3 0 0", "(0.0, 0.0)", 1, 1, ring));
  const Outcome at_solved_frequencies = run.run();
  EXPECT_EQ(at_solved_frequencies.status, 0) << at_solved_frequencies.out << at_solved_frequencies.err;
}

// The solver in this process, so that the test can replace the memory reading.
Outcome run_in_this_process(const SolverRun& run) {
  std::istringstream folder_line(run.project().string() + "\n");
  std::streambuf* const standard_input = std::cin.rdbuf(folder_line.rdbuf());
  ::testing::internal::CaptureStdout();
  Outcome outcome;
  outcome.status = textio::run_program(run_acoustic_bem);
  outcome.out = ::testing::internal::GetCapturedStdout();
  std::cin.rdbuf(standard_input);
  return outcome;
}


// A byte short of the matrices: 320^2 complex values and the pivots are 1,640,960 bytes,
// the transfer matrix job's three boundary matrices 4,917,760.
TEST(KeptResults, DenseMatricesBeyondTheMemoryAreRefusedAtTheStart) {
  struct Case {
    const char* job_line;
    std::uint64_t needed;
    std::string ending;
  };
  const Case cases[] = {
      {"Complete 3 1", cbem_matrix_bytes(320),
       " Insufficient memory to allocate space for matrix A (2 MB needed, 1 MB available). Program stopped!\n"},
      {"ATM 3 1", atm_peak_bytes(320, 16),
       " Insufficient memory to allocate space for the ATM (5 MB needed, 4 MB available). Program stopped!\n"},
  };
  SolverRun run;
  solve_once(run);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job_line);
    run.write("input.dat", sphere_project(c.job_line));
    const auto before = run.files();
    Outcome outcome;
    {
      const test::MemoryReading reading(c.needed - 1);
      outcome = run_in_this_process(run);
    }
    EXPECT_EQ(outcome.status, 1) << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with(c.ending)) << outcome.out;
    EXPECT_EQ(outcome.out.find("Freq. No."), std::string::npos);
    EXPECT_TRUE(run.files() == before);
    // With exactly the room the matrices take, the run goes through.
    const test::MemoryReading reading(c.needed);
    EXPECT_EQ(run_in_this_process(run).status, 0);
  }
}

}  // namespace
}  // namespace orvanta::e2e
