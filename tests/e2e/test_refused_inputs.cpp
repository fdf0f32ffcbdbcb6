// Inputs the solver program refuses, one small fixture each: values that are not finite
// in any file it reads, declared counts larger than the file, missing input files, and
// solutions that are not finite. None of them ends with a result table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

// The line of `text` that starts with `start` after the line `after`, replaced by `by`.
std::string replace_line(const std::string& text, const std::string& after, const std::string& start,
                         const std::string& by) {
  // The search for `start` begins at the line `after`, so an earlier line with the same start is
  // passed over. If either search misses, `at` comes out as npos + 1, which wraps to 0; the check
  // tests for that value.
  const auto from = text.find(after + "\n");
  const auto at = text.find("\n" + start, from) + 1;
  const auto end = text.find('\n', at);
  EXPECT_TRUE(from != std::string::npos && at != 0 && end != std::string::npos) << start;
  // The text from `end` on begins with the old line's newline, so the new line stays a line of its
  // own.
  return text.substr(0, at) + by + text.substr(end);
}

// 1-based number of the first line of `text` that starts with `start`.
int line_number(const std::string& text, const std::string& start) {
  // A line matches when `start` is its prefix, tested by rfind at position 0. If no line matches,
  // the result is -1.
  const auto lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i + 1);
  return -1;
}

// One refusal case. Its expected text is searched for anywhere in the chosen stream, so it may be
// just the part of a message that matters.
struct RefusedCase {
  const char* name;
  // Edits input.dat (a CBEM run of the 80-element sphere at 100 Hz) and may write other
  // files; returns the text the run must print.
  std::function<std::string(const SolverRun&, std::string& input)> setup;
  // The exit status the run must end with. In the cases below, status 2 goes with a reader report
  // on standard error and status 1 with a console stop.
  int status;
  // Chooses the stream that must hold the message: standard error when true, the console when
  // false.
  bool on_standard_error;
};

class RefusedInputs : public ::testing::TestWithParam<RefusedCase> {};

// Each case starts from a fresh folder. Its setup edits the base input and writes any other files
// before input.dat is written, so what it returns can be worked out from the edited text.
TEST_P(RefusedInputs, EndWithTheirMessageAndNoResults) {
  SolverRun run;
  std::string input = sphere_input("Complete 3 1", "100 100 1 0 0");
  const std::string expected = GetParam().setup(run, input);
  run.write("input.dat", input);
  // A case that made its own input.fmm (as a file, or as a directory to make the open fail) keeps
  // it.
  if (!fs::exists(run.project() / "input.fmm")) run.write("input.fmm", fmm_file);
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, GetParam().status) << outcome.out << outcome.err;
  const std::string& stream = GetParam().on_standard_error ? outcome.err : outcome.out;
  EXPECT_NE(stream.find(expected), std::string::npos) << "expected: " << expected << "\n" << stream;
  // Where the run stops decides whether output_result.dat exists at all. Its rows are checked only
  // when it does.
  if (fs::exists(run.project() / "output_result.dat")) {
    EXPECT_TRUE(boundary_rows(run.read("output_result.dat")).empty());
  }
}

// Builds the "path:line: " prefix that the readers put before their reports on standard error.
std::string file_line(const SolverRun& run, const char* name, int line) {
  return (run.project() / name).string() + ":" + std::to_string(line) + ": ";
}

const RefusedCase refused_cases[] = {
    {"NanNodeCoordinate",
     [](const SolverRun& run, std::string& input) {
       // The line number is taken from the edited text, so it follows wherever node 3 falls.
       input = replace_line(input, "$ Nodes:", "3 ", "3 NaN 0 0.5");
       return file_line(run, "input.dat", line_number(input, "3 NaN")) + "value \"NaN\" is not a finite number";
     },
     2, true},
    {"InfiniteVelocity",
     [](const SolverRun& run, std::string& input) {
       input = replace_line(input, "$ Elements and Boundary Conditions:", "1 ", "1 1 2 3 2 (Inf, 0.0)");
       return file_line(run, "input.dat", line_number(input, "1 1 2 3 2 (Inf")) +
              "complex value with a part that is not a finite number";
     },
     2, true},
    {"NanLossRatioIsNotRepairedToZero",
     [](const SolverRun& run, std::string& input) {
       input = replace_line(input, "0 0", "343.0", "343.0 1.2 2.d-5 1.d-12 NaN");
       return file_line(run, "input.dat", 7) + "value \"NaN\" is not a finite number";
     },
     2, true},
    {"NanFrequency",
     [](const SolverRun& run, std::string& input) {
       input = replace_line(input, "343.0 1.2 2.d-5 1.d-12 0.0", "100 100", "100 nan 1 0 0");
       return file_line(run, "input.dat", 8) + "value 'nan' is not a finite number";
     },
     2, true},
    {"SubnormalSoundSpeed",
     [](const SolverRun&, std::string& input) {
       // 1e-320 is a subnormal double, so it is read as a finite number. It is refused by the
       // console check, not by the reader.
       input = replace_line(input, "0 0", "343.0", "1e-320 1.2 2.d-5 1.d-12 0.0");
       return std::string(" Error in cspeed, rou, phi_ref or I_ref (too small to compute with); Check input.dat "
                          "file. Program stopped!");
     },
     1, false},
    {"ElementCountBeyondTheFile",
     [](const SolverRun& run, std::string& input) {
       // 2147483648 is 2^31. Cutting the text at "$ End of the File" leaves only the 80 element
       // records, so the reader meets the end of the file, and that is the last line of the text.
       input = replace_line(input, "Full 0 0.d0", "80 ", "2147483648 42 0 0 1");
       input.erase(input.find("$ End of the File"));
       return file_line(run, "input.dat", static_cast<int>(lines_of(input).size())) +
              "end of file after 80 of 2147483648 elements";
     },
     2, true},
    {"NodeCountBeyondTheFile",
     [](const SolverRun& run, std::string& input) {
       // After the 42 nodes the reader takes "$ Elements" as the 43rd node, and its first token
       // "$" is no integer.
       input = replace_line(input, "Full 0 0.d0", "80 ", "80 2147483648 0 0 1");
       return file_line(run, "input.dat", line_number(input, "$ Elements")) +
              "bad integer value \"$\" after 42 of 2147483648 nodes";
     },
     2, true},
    {"PlaneWaveCountBeyondTheFile",
     [](const SolverRun& run, std::string& input) {
       // The next record, the source counts, is no plane-wave record.
       input = replace_line(input, "Full 0 0.d0", "0 0", "1099511627776 0");
       return file_line(run, "input.dat", 6) + "bad complex value \"0\": no parentheses after 0 of 1099511627776 "
                                               "plane waves";
     },
     2, true},
    {"NanInBoundaryConditionUpdate",
     [](const SolverRun& run, std::string& input) {
       // The last value 1 on the frequency line makes the run read input.jbc.
       input = replace_line(input, "343.0 1.2 2.d-5 1.d-12 0.0", "100 100", "100 100 1 0 1");
       run.write("input.jbc", "BC block\n100\nelements\n1 2 (1.0, 0.0)\n2 2 (NaN, 0.0)\n");
       return file_line(run, "input.jbc", 5) + "complex value with a part that is not a finite number";
     },
     2, true},
    {"NanInUserIncidentField",
     [](const SolverRun& run, std::string& input) {
       input = replace_line(input, "Full 0 0.d0", "0 0", "0 1");
       run.write("input.inc", "boundary group\nof frequency 1\n1 (1.0, 0.0) (0.0, 0.0)\n2 (1.0, 0.0) (0.0, -inf)\n");
       return file_line(run, "input.inc", 4) + "complex value with a part that is not a finite number";
     },
     2, true},
    {"NanInSavedResults",
     [](const SolverRun& run, std::string& input) {
       // The Field job reads output_result_saved.dat. Its third line, the boundary row, carries
       // the NaN.
       input = replace_line(input, "Pulsating sphere", "Complete", "Field 3 1");
       run.write("output_result_saved.dat",
                 "  Freq. No. =   1,  f = 0.1000D+03 (Hz),  k = (0.1832D+01, 0.0000D+00):\n"
                 " Element #  Pressure\n 1  (0.1E+01,0.0E+00)  0.9E+02  (NaN,0.0E+00)  0.8E+02\n");
       return file_line(run, "output_result_saved.dat", 3) + "complex value with a part that is not a finite number";
     },
     2, true},
    {"MissingInputFmmIsNamed",
     [](const SolverRun& run, std::string&) {
       // Because the path exists, the test does not write its own input.fmm.
       fs::create_directories(run.project() / "input.fmm");  // present, but no file to read
       return "  Cannot open input file " + (run.project() / "input.fmm").string() +
              "\n  Input file(s) not found. Program stopped!\n";
     },
     1, false},
    {"OverflowingVelocities",
     [](const SolverRun&, std::string& input) {
       // 1e308 is read as finite; the overflow happens in the solve.
       input = sphere_input("Complete 3 1", "100 100 1 0 0", "(1.0e308, 0.0)");
       return std::string("  The boundary solution is not finite (NaN or Infinity) at element 1: values of the model "
                          "overflow the number range.");
     },
     1, false},
    {"FieldValuesOverflow",
     [](const SolverRun&, std::string& input) {
       // k = 1.8e300 / m: the boundary values stay finite, the field kernels overflow.
       input = sphere_input("Complete 3 1", "100 100 1 0 0", "(1.0, 0.0)", 1, 1, FieldRing{2.0, 8});
       input = replace_line(input, "0 0", "343.0", "1e-300 1.2 2.d-5 1.d-12 0.0");
       return std::string("  The solution at field point 1 is not finite (NaN or Infinity): values of the model "
                          "overflow the number range.");
     },
     1, false},
    {"FieldPointBeyondTheSymmetryPlane",
     [](const SolverRun& run, std::string& input) {
       // The FMM field evaluation would give such a point 262 dB with exit status 0.
       run.write("input.fmm", "FMM parameters\n100 10 10 1.d-4 1000000 300\n10000 10000 50 1 10\n");
       // The case writes its own input.fmm, which the test keeps, and a one-triangle half-space
       // model. Field point 2 at z = -2 is the one refused.
       input = "Plate above the ground\nComplete 3 1\nHalf 3 1.0\n1 3 2 0 1\n0 0\n0 0\n"
               "343.0 1.2 2.d-5 1.d-12 0.0\n100 100 1 0 0\n0 3 3 0 One\n"
               "$ Nodes:\n1 0 0 1\n2 1 0 1\n3 0 1 1\n$ Elements and Boundary Conditions:\n1 1 2 3 2 (1.0, 0.0)\n"
               "$ Field Points\n1 0 0 2\n2 0 0 -2\n$ Field Cells\n$ End of the File\n";
       return std::string(" Field point 2 lies beyond the symmetry plane, on the side away from the model; Check "
                          "input.dat file. Program stopped!");
     },
     1, false},
    {"FieldPointTooFarOut",
     [](const SolverRun&, std::string& input) {
       input = sphere_input("Complete 3 1", "100 100 1 0 0", "(1.0, 0.0)", 1, 1, FieldRing{2.0, 8});
       // The point is moved to x = 1e300 m. Its coordinates are read without complaint; the run
       // stops at its solution.
       input = replace_line(input, "$ Field Points", "1 ", "1 1e300 0 0");
       return std::string("  The solution at field point 1 is not finite (NaN or Infinity): the point lies too far "
                          "out (1.0e+300 m) to compute distances from.");
     },
     1, false},
};

// Each instance is named after its case, so case names must be distinct and usable as test names.
INSTANTIATE_TEST_SUITE_P(Solver, RefusedInputs, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A run refused at the start, by any of its checks, leaves the results of an earlier run
// in the folder as they were, and adds no file.
TEST(SolverRun, RefusedRunKeepsTheResultsOfAnEarlierRun) {
  SolverRun run;
  // The sphere is solved once, so the folder holds results that every refusal below must leave
  // untouched.
  const std::string input = sphere_input("Complete 3 1", "100 100 1 0 0", "(1.0, 0.0)", 1, 2, FieldRing{2.0, 8});
  run.write("input.dat", input);
  run.write("input.fmm", fmm_file);
  ASSERT_EQ(run.run().status, 0);
  struct Refusal {
    const char* name;
    std::string input_dat;
    std::string input_fmm;
    int status;
  };
  // Status 2 marks a refusal by the reader (the NaN node); status 1 marks a refusal by the checks
  // after reading.
  const Refusal refusals[] = {
      {"FMM max_level 1", replace_line(input, "Pulsating sphere", "Complete", "Complete 1 1"),
       "FMM parameters\n100 1 10 1.d-4 1000000 300\n10000 10000 50 0 10\n", 1},
      {"ACA restart 0", replace_line(input, "Pulsating sphere", "Complete", "Complete 2 1"),
       "FMM parameters\n100 10 10 1.d-4 1000000 300\n10000 10000 0 0 10\n", 1},
      {"Freq1 > Freq2", replace_line(input, "343.0 1.2 2.d-5 1.d-12 0.0", "100 100", "200 100 1 0 0"), fmm_file, 1},
      {"element out of the node range", replace_line(input, "$ Elements and Boundary Conditions:", "1 ", "1 1 2 999 2 (1.0, 0.0) 1"),
       fmm_file, 1},
      {"NaN node", replace_line(input, "$ Nodes:", "3 ", "3 NaN 0 0.5"), fmm_file, 2},
      {"field-only job without saved results",
       replace_line(replace_line(input, "Pulsating sphere", "Complete", "Field 3 1"), "343.0 1.2 2.d-5 1.d-12 0.0",
                    "100 100", "200 100 1 0 0"),
       fmm_file, 1},
  };
  for (const auto& refusal : refusals) {
    run.write("input.dat", refusal.input_dat);
    run.write("input.fmm", refusal.input_fmm);
    // The snapshot is taken after the new input files are written, so the comparison sees only
    // what the run itself changes.
    const auto before = run.files();
    // These guards make sure earlier results are really present, so an unchanged folder shows they
    // were kept.
    ASSERT_GT(before.at("output_result.dat").size(), 1000u);
    ASSERT_TRUE(before.contains("output_freq_responses_panels.plt"));
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, refusal.status) << refusal.name << "\n" << outcome.out << outcome.err;
    // No frequency header on the console shows that the stop came before the first frequency.
    EXPECT_EQ(outcome.out.find("Freq. No."), std::string::npos) << refusal.name;
    EXPECT_TRUE(run.files() == before) << refusal.name;
  }
}

TEST(SolverRun, NodeFarOutOfTheModelSolvesToFiniteValues) {
  // One node of the sphere moved 1e8 m out makes a sliver element; its self integral used
  // to be Inf, and every boundary value NaN with exit status 0.
  SolverRun run;
  std::string input = sphere_input("Complete 3 1", "100 100 1 0 0", "(1.0, 0.0)", 1, 1, FieldRing{2.0, 8});
  // The search starts at "$ Nodes:", so this finds the record of node 1. Its x value runs from
  // node_1 + 2 to the next space, so "1 x y z" becomes "1 1e8 y z".
  const auto node_1 = input.find("\n1 ", input.find("$ Nodes:")) + 1;
  input.replace(node_1, input.find(' ', node_1 + 2) - node_1, "1 1e8");
  run.write("input.dat", input);
  run.write("input.fmm", fmm_file);
  const Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const std::string result = run.read("output_result.dat");
  const auto rows = boundary_rows(result);
  // The 16 rows past the 80 elements are the two rings of 8 field points.
  ASSERT_EQ(rows.size(), 80u + 16u);  // the elements, then the field points
  for (const auto& row : rows) {
    const Complex p = row_pressure(row);
    EXPECT_TRUE(std::isfinite(p.real()) && std::isfinite(p.imag())) << row;
  }
  // This searches the whole file, not just the parsed rows, so a NaN anywhere else is caught too.
  EXPECT_EQ(result.find("NaN"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::e2e
