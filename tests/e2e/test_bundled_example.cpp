// The bundled example (examples/pulsating_sphere) as a new user first runs it: a sphere
// of radius 1 m ordered for the exterior problem, solved from ka 0.92 to 4.58 in the
// Burton-Miller form, since ka 4.58 lies next to the sphere's irregular frequency 4.49.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

const fs::path example = fs::path(ORVANTA_SOURCE_DIR) / "examples" / "pulsating_sphere";

// The example's input.dat with line `index` (0-based) replaced, unless `by` is empty.
std::string example_input(std::size_t index = 0, const std::string& by = "") {
  auto lines = lines_of(read_file(example / "input.dat"));
  if (!by.empty()) lines.at(index) = by;
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

Outcome run_example(const SolverRun& run, const std::string& input) {
  run.write("input.dat", input);
  run.write("input.fmm", read_file(example / "input.fmm"));
  return run.run();
}

void expect_on_the_console_and_in_the_log(const SolverRun& run, const Outcome& outcome, const std::string& text) {
  EXPECT_NE(outcome.out.find(text), std::string::npos) << outcome.out;
  EXPECT_NE(run.read("output.log").find(text), std::string::npos);
}

// Sound power of a pulsating sphere of radius 1 m, normal velocity 1 m/s, in the fluid of
// the example (c = 343 m/s, density 1.21 kg/m^3).
double closed_form_power(double ka) {
  const double rho_c = 1.21 * 343.0;
  return 0.5 * rho_c * 4.0 * 3.141592653589793 * ka * ka / (1.0 + ka * ka);
}

TEST(BundledExample, ExteriorProblemNearTheClosedForm) {
  SolverRun run;
  const Outcome outcome = run_example(run, example_input());
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("  Dual BIE formulation (Use of HBIE) =          Yes\n"), std::string::npos);
  // After the summary, which the thread count closes, and before the first frequency.
  const std::string verdict = "  Closed boundary: exterior problem (fluid outside); enclosed volume 0.4047D+01\n";
  expect_on_the_console_and_in_the_log(run, outcome, verdict + "\n     ~~~~");
  expect_on_the_console_and_in_the_log(
      run, outcome,
      "  Conventional BEM with fast direct solver is selected\n"
      "  Number of CPU threads to be used   =");
  EXPECT_LT(outcome.out.find("  Number of CPU threads to be used   ="), outcome.out.find(verdict));

  const auto rows = numbers_of(lines_of(run.read("output_freq_responses.plt")));
  ASSERT_EQ(rows.size(), 6u);  // the heading and five frequencies
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double ka = 2.0 * 3.141592653589793 * rows[i][0] / 343.0;
    // The 320 flat elements hold the power within 4 % of the round sphere's.
    EXPECT_NEAR(rows[i][3] / closed_form_power(ka), 1.0, 0.04) << "ka " << ka;
  }
}

// Element pressures of the example at 250 Hz alone, by the given solver.
std::vector<Complex> top_frequency_pressures(int solver_type) {
  SolverRun run;
  std::string input = example_input(1, "Complete " + std::to_string(solver_type) + " 0");
  input = input.replace(input.find("50 250 5 0 0"), 12, "250 250 1 0 0");
  const Outcome outcome = run_example(run, input);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const auto rows = boundary_rows(run.read("output_result.dat"));
  std::vector<Complex> pressures;
  for (std::size_t e = 0; e < std::min<std::size_t>(rows.size(), 320); ++e) pressures.push_back(row_pressure(rows[e]));
  return pressures;
}

TEST(BundledExample, FastAndDenseSolvesAgreeNextToTheIrregularFrequency) {
  // In the conventional form the two differed by 6.7e-3 at ka 4.58 (1.4e-4 in this form).
  const auto dense = top_frequency_pressures(3);
  const auto fast = top_frequency_pressures(1);
  ASSERT_EQ(dense.size(), 320u);
  ASSERT_EQ(fast.size(), 320u);
  double largest = 0.0;
  double difference = 0.0;
  for (std::size_t e = 0; e < dense.size(); ++e) {
    largest = std::max(largest, std::abs(dense[e]));
    difference = std::max(difference, std::abs(fast[e] - dense[e]));
  }
  EXPECT_LT(difference / largest, 1e-3);
}

TEST(BundledExample, ReversedNodeOrderSolvesTheInteriorProblemAndSaysSo) {
  // Nodes 2 and 3 of every element swapped, as an FE mesh ordered the other way has them.
  std::string input = example_input(7, "50 50 1 0 0");
  const auto first = input.find("$ Elements and Boundary Conditions:\n") + 36;
  const auto last = input.find("$ Field Points");
  std::string elements;
  for (const auto& line : lines_of(input.substr(first, last - first))) {
    std::istringstream in(line);
    std::string number, n1, n2, n3;
    in >> number >> n1 >> n2 >> n3;
    std::string rest;
    std::getline(in, rest);
    elements += number + " " + n1 + " " + n3 + " " + n2 + rest + "\n";
  }
  input.replace(first, last - first, elements);

  SolverRun run;
  const Outcome outcome = run_example(run, input);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  expect_on_the_console_and_in_the_log(
      run, outcome,
      "  Closed boundary: interior problem (fluid inside); enclosed volume 0.4047D+01\n"
      "  A body meant to radiate or scatter into the space around it needs the node order of every element "
      "reversed.\n");
  EXPECT_EQ(boundary_rows(run.read("output_result.dat")).size(), 320u + 96u);
}

}  // namespace
}  // namespace orvanta::e2e
