// A complete job with field points, then the field-only job on its saved result file: the
// field table comes back to the digits the saved tables hold, input.jbc is left alone, and
// the Tecplot file holds one data set per frequency with its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

// Every number of every table row (element or point number first), parentheses and commas
// taken as separators.
std::vector<std::vector<double>> table_numbers(const std::string& result) {
  std::vector<std::string> rows = boundary_rows(result);
  for (auto& row : rows)
    std::replace_if(
        row.begin(), row.end(), [](char c) { return c == '(' || c == ')' || c == ','; }, ' ');
  return numbers_of(rows);
}

std::string with_options(std::string input, const std::string& options) {
  const std::string standard = "\n0 3 3 0 One\n";
  const auto at = input.find(standard);
  EXPECT_NE(at, std::string::npos);
  return input.replace(at, standard.size(), "\n" + options + "\n");
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

TEST(SolverRun, FieldOnlyJobReproducesTheFieldTableOfTheSavedRun) {
  SolverRun run;
  const FieldRing ring{2.0, 8};
  const std::string velocity = "(0.5, 0.25)";
  run.write("input.fmm", fmm_file);
  run.write("input.dat",
            with_options(sphere_input("Complete 3 2", "100 300 3 0 0", velocity, 1, 1, ring), "0 3 3 1.0 All"));
  const Outcome complete_run = run.run();
  ASSERT_EQ(complete_run.status, 0) << complete_run.out << complete_run.err;
  const std::string complete = run.read("output_result.dat");

  // Three data sets, each with a boundary zone, a field zone and 21 frames, and the closing
  // lines after each.
  const std::string plt = run.read("output_tecplot.plt");
  EXPECT_EQ(count_of(plt, " TITLE=\"Orvanta Model and Results\"\n"), 3u);
  EXPECT_EQ(count_of(plt, " ZONE DATAPACKING=POINT"), 3u * 23u);
  for (const char* freq : {"Freq.    1 (Field", "Freq.    2 (Field", "Freq.    3 (Field"}) {
    EXPECT_EQ(count_of(plt, freq), 1u) << freq;
  }
  EXPECT_EQ(count_of(plt, "N=      58, E=      88"), 3u * 21u);  // 42 nodes + 16 points, 80 + 8
  EXPECT_EQ(
      count_of(complete_run.out, "\n\n  Open output_tecplot.plt file with Tecplot(R) to view the model and results\n"),
      3u);

  // The field-only job with boundary-condition updates switched on: it reads no input.jbc
  // block (this file has none), only the saved tables.
  run.write("output_result_saved.dat", complete);
  run.write("input.jbc", "not a block\n");
  run.write("input.dat", sphere_input("Field 3 2", "100 300 3 0 1", velocity, 1, 1, ring));
  const Outcome field_only = run.run();
  ASSERT_EQ(field_only.status, 0) << field_only.out << field_only.err;

  const auto expected = table_numbers(complete);
  const auto actual = table_numbers(run.read("output_result.dat"));
  ASSERT_EQ(actual.size(), 3u * (80u + 16u));
  ASSERT_EQ(actual.size(), expected.size());
  // Pressures and levels agree to the five digits of the saved values; the velocities
  // along the cell normals (across the ring's plane) are rounding noise of a field that
  // has no such component, so they are compared with the pressure's scale.
  for (std::size_t row = 0; row < actual.size(); ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(actual[row].size(), expected[row].size());
    const double p_scale = std::hypot(expected[row][1], expected[row][2]);
    for (std::size_t c = 0; c < actual[row].size(); ++c) {
      const double scale = (c == 4 || c == 5) ? p_scale / (1.2 * 343.0) : std::max(std::abs(expected[row][c]), p_scale);
      EXPECT_NEAR(actual[row][c], expected[row][c], 2e-4 * scale + 1e-12) << "column " << c;
    }
  }
}

}  // namespace
}  // namespace orvanta::e2e
