// The field-only job's reading of output_result_saved.dat.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "solver/control/saved_results_reader.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// This is the plain stop text, used when no table is found. The checks before the first frequency
// put their reason after "output_result_saved.dat:" instead.
const std::string result_file_message = "  Error in result file output_result_saved.dat. Program stopped!";

// The records of one frequency of output_result.dat for two elements and one field point,
// from the frequency header to the power lines.
std::string saved_frequency(int ifreq, const std::string& row1, const std::string& row2,
                            const std::string& freq = "0.1000D+03") {
  // The block opens with an empty record. The separator is then record 2, the frequency header
  // record 3, the boundary heading record 7 and the two rows records 8 and 9.
  std::string text;
  text += "\n     ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n";
  // freq is written in the file's four-digit D form, which the check compares with the run's
  // frequency.
  text += "  Freq. No. =   " + std::to_string(ifreq) + ",  f = " + freq +
          " (Hz),  k = (0.1832D+01, 0.0000D+00):\n\n";
  text += " Solution on the Boundary:\n\n";
  text += " Element #            Pressure              SPL (dB)             Velocity            SIL (dB_SIL)\n";
  // Each row gives the element number, pressure, SPL, velocity and SIL. The tests below show
  // pressure going to the solution and velocity to bc_value.
  text += row1 + "\n" + row2 + "\n";
  text += "\n\n Solution at the Field Points:\n\n";
  text += "   Point #            Pressure              SPL (dB)             Velocity            SIL (dB_SIL)"
          "     Pressure_Scattered           Velocity_Scattered\n";
  // The field table has one row, to match nfield = 1 in the test model.
  text += "         1  ( 0.10000E+01, 0.00000E+00)   0.93979E+02  ( 0.00000E+00, 0.00000E+00)   0.00000E+00"
          "  ( 0.00000E+00, 0.00000E+00)  ( 0.00000E+00, 0.00000E+00)\n";
  text += "\n  Sound power (W) radiated by structure          =  0.1000D+01 (watts)\n";
  text += "  Sound power level (PWL)                        =  0.1200D+03 (dBW)\n";
  return text;
}

// The velocities (1, 0) and (0.02, -0.05), at omega 100 and rou 1.2, give the bc values tested
// below.
const std::string row_a1 = "         1  ( 0.12500E+01,-0.25000E+00)   0.95918E+02  ( 0.10000E+01, 0.00000E+00)   0.12000E+03";
const std::string row_a2 = "         2  ( 0.00000E+00, 0.30000E+01)   0.10352E+03  ( 0.20000E-01,-0.50000E-01)   0.00000E+00";
const std::string row_b1 = "         1  ( 0.70000E+01, 0.10000E+01)   0.11097E+03  ( 0.00000E+00, 0.10000E+01)   0.00000E+00";
const std::string row_b2 = "         2  (-0.40000E+01, 0.00000E+00)   0.10602E+03  (-0.30000E+01, 0.20000E+01)   0.00000E+00";

// `text` without the line that starts with `start`.
std::string without_line(const std::string& text, const std::string& start) {
  // Searching for a newline in front of start matches only at the start of a line, never the
  // text's first line.
  const auto found = text.find("\n" + start);
  if (found == std::string::npos) {
    ADD_FAILURE() << "no line starts with \"" << start << "\"";
    return text;
  }
  const auto at = found + 1;
  // This keeps the text up to the found line and joins it to everything after that line's newline.
  return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

// `text` with its first `what` replaced by `by`.
std::string replaced(std::string text, const std::string& what, const std::string& by) {
  // what must occur in text.
  return text.replace(text.find(what), what.size(), by);
}

// The two elements have different boundary condition types, which shows that reading keeps bc_type
// and sets bc_value for both.
BoundaryModel two_elements_one_field_point() {
  BoundaryModel model;
  model.nelem = 2;
  model.nfield = 1;
  model.bc_type = {bc_velocity, bc_pressure};
  model.bc_value.assign(2, Complex{});
  return model;
}

// Only rou is set, because it is the only run parameter that scales the saved velocity into
// bc_value.
RunParameters air() {
  RunParameters run;
  run.rou = 1.2;
  return run;
}

// Only omega is set. The reader uses it and not the frequency written in the saved header.
FrequencyState at_omega(double omega) {
  FrequencyState state;
  state.omega = omega;
  return state;
}

// A tiny model's next table lies 16 records past its last row, one more than
// nelem + nfield + 12 would allow.
TEST(SavedResultsReader, ReadsOneTablePerFrequencyThenStops) {
  auto model = two_elements_one_field_point();
  std::istringstream file(saved_frequency(1, row_a1, row_a2) + saved_frequency(2, row_b1, row_b2));
  textio::FreeFormReader saved(file, "output_result_saved.dat");
  std::vector<Complex> solution;

  // Each call uses up one frequency's table, so the calls follow the run's frequency order.
  read_saved_boundary_results(saved, air(), at_omega(100.0), model, solution);
  ASSERT_EQ(solution.size(), 2u);
  EXPECT_EQ(solution[0], Complex(1.25, -0.25));
  EXPECT_EQ(solution[1], Complex(0.0, 3.0));
  EXPECT_NEAR(model.bc_value[0].real(), 0.0, 1e-15);
  // bc_value is i·omega·rou times the saved velocity, for both element types. Element 1 gives
  // i·120·(1, 0) = (0, 120), and element 2 gives i·120·(0.02, -0.05) = (6, 2.4).
  EXPECT_NEAR(model.bc_value[0].imag(), 120.0, 1e-12);
  EXPECT_NEAR(model.bc_value[1].real(), 0.05 * 120.0, 1e-12);
  EXPECT_NEAR(model.bc_value[1].imag(), 0.02 * 120.0, 1e-12);
  EXPECT_EQ(model.bc_type, (std::vector<std::int64_t>{bc_velocity, bc_pressure}));

  // The second table, at this run's own omega whatever the saved header says.
  read_saved_boundary_results(saved, air(), at_omega(200.0), model, solution);
  EXPECT_EQ(solution[0], Complex(7.0, 1.0));
  EXPECT_EQ(solution[1], Complex(-4.0, 0.0));
  // At omega 200 the factor is 240: i·240·(0, 1) = -240 and i·240·(-3, 2) = (-480, -720).
  EXPECT_NEAR(model.bc_value[0].real(), -240.0, 1e-12);
  EXPECT_NEAR(model.bc_value[1].real(), -2.0 * 240.0, 1e-12);
  EXPECT_NEAR(model.bc_value[1].imag(), -3.0 * 240.0, 1e-12);

  // A third call finds no table and stops with the plain message.
  try {
    read_saved_boundary_results(saved, air(), at_omega(300.0), model, solution);
    ADD_FAILURE() << "a third frequency found a table";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, result_file_message);
  }
}

TEST(SavedResultsReader, HeadingMustComeWithinTheAllowance) {
  // After the first table the allowance is max(2, 3) + 1 + 12 = 16 records; the regular
  // gap takes 16, so one extra record puts the heading out of reach.
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    auto model = two_elements_one_field_point();
    std::string second = saved_frequency(2, row_b1, row_b2);
    // One blank record in front of the second block pushes its heading one record past the
    // allowance.
    second.insert(0, std::string(extra, '\n'));
    std::istringstream file(saved_frequency(1, row_a1, row_a2) + second);
    textio::FreeFormReader saved(file, "output_result_saved.dat");
    std::vector<Complex> solution;
    read_saved_boundary_results(saved, air(), at_omega(100.0), model, solution);
    if (extra == 0) {
      read_saved_boundary_results(saved, air(), at_omega(100.0), model, solution);
      EXPECT_EQ(solution[1], Complex(-4.0, 0.0));
    } else {
      EXPECT_THROW(read_saved_boundary_results(saved, air(), at_omega(100.0), model, solution),
                   textio::RunStop);
    }
  }
}

TEST(SavedResultsReader, EmptyFileStopsAtTheFirstFrequency) {
  auto model = two_elements_one_field_point();
  std::istringstream file("");
  textio::FreeFormReader saved(file, "output_result_saved.dat");
  std::vector<Complex> solution;
  try {
    read_saved_boundary_results(saved, air(), at_omega(100.0), model, solution);
    ADD_FAILURE() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, result_file_message);
  }
}

TEST(SavedResultsReader, UnreadableRowEndsTheRunWithTheReadersReport) {
  auto model = two_elements_one_field_point();
  // Text stands where the velocity should be, so converting this row fails.
  const std::string broken = "         2  ( 0.00000E+00, 0.30000E+01)   0.10352E+03  velocity";
  std::istringstream file(saved_frequency(1, row_a1, broken));
  textio::FreeFormReader saved(file, "output_result_saved.dat");
  std::vector<Complex> solution;
  try {
    read_saved_boundary_results(saved, air(), at_omega(100.0), model, solution);
    ADD_FAILURE() << "no failure";
  } catch (const textio::InputFailure& failure) {
    EXPECT_EQ(failure.file, "output_result_saved.dat");
    // The failure gives the file and the line. The broken second row is the ninth record of the
    // block.
    EXPECT_EQ(failure.line, 9);
  }
}

// The check before the first frequency passes exactly the files whose tables the reading
// at every frequency finds, each at its frequency of the run with its elements in order,
// and refuses a table of another model's size, of another frequency, without its
// frequency header, or with a row out of place.
TEST(SavedResultsReader, CheckBeforeTheFirstFrequency) {
  const std::string heading =
      " Element #            Pressure              SPL (dB)             Velocity            SIL (dB_SIL)\n";
  const auto tables_at = [](const std::string& f1, const std::string& f2) {
    return saved_frequency(1, row_a1, row_a2, f1) + saved_frequency(2, row_b1, row_b2, f2);
  };
  const std::string two_tables = tables_at("0.1000D+03", "0.2000D+03");
  struct Case {
    const char* name;
    std::string file;
    std::int64_t nelem;
    std::vector<double> frequencies;
    std::string error;  // empty when the check passes
  };
  // "f = (unknown)" counts as no header. 100.04 and 199.96 round to the written 0.1000D+03 and
  // 0.2000D+03 and pass, while 200.06 rounds to 0.2001D+03 and fails.
  const Case cases[] = {
      {"a table per frequency", two_tables, 2, {100.0, 200.0}, ""},
      {"no frequency headers", heading + row_a1 + "\n" + row_a2 + "\n" + heading + row_b1 + "\n" + row_b2 + "\n", 2,
       {100.0, 200.0}, "the boundary table for frequency no. 1 has no frequency header before it"},
      {"the second frequency header removed", without_line(two_tables, "  Freq. No. =   2"), 2, {100.0, 200.0},
       "the boundary table for frequency no. 2 has no frequency header before it"},
      {"a frequency header without a frequency", replaced(two_tables, "f = 0.2000D+03", "f = (unknown)"), 2,
       {100.0, 200.0}, "the boundary table for frequency no. 2 has no frequency header before it"},
      {"rows in reverse", saved_frequency(1, row_a2, row_a1), 2, {100.0},
       "row 1 of the boundary table for frequency no. 1 (f = 0.1000D+03 (Hz)) holds element 2, not element 1"},
      {"the second table's rows swapped",
       saved_frequency(1, row_a1, row_a2) + saved_frequency(2, row_b2, row_b1, "0.2000D+03"), 2, {100.0, 200.0},
       "row 1 of the boundary table for frequency no. 2 (f = 0.2000D+03 (Hz)) holds element 2, not element 1"},
      {"a row numbered as the one before", saved_frequency(1, row_a1, replaced(row_a2, "         2", "         1")), 2,
       {100.0}, "row 2 of the boundary table for frequency no. 1 (f = 0.1000D+03 (Hz)) holds element 1, not element 2"},
      {"a frequency more than the tables", two_tables, 2, {100.0, 200.0, 300.0},
       "no boundary table for frequency no. 3 (the run has 3)"},
      {"the next heading out of reach",
       saved_frequency(1, row_a1, row_a2) + "\n" + saved_frequency(2, row_b1, row_b2, "0.2000D+03"), 2,
       {100.0, 200.0}, "no boundary table for frequency no. 2 (the run has 2)"},
      {"an empty file", "", 2, {100.0}, "no boundary table for frequency no. 1 (the run has 1)"},
      {"a model of more elements", two_tables, 3, {100.0},
       "the boundary table for frequency no. 1 holds 2 readable rows, not nelem = 3"},
      {"a model of fewer elements", two_tables, 1, {100.0},
       "the boundary table for frequency no. 1 holds more rows than nelem = 1"},
      // Solved at 50 and 150 Hz, the field job at 60 and 160 Hz: 26 % off the field.
      {"other frequencies", tables_at("0.5000D+02", "0.1500D+03"), 2, {60.0, 160.0},
       "the boundary table for frequency no. 1 holds the solution at f = 0.5000D+02 (Hz), not at the run's f = "
       "0.6000D+02 (Hz)"},
      {"the second frequency other", tables_at("0.5000D+02", "0.1500D+03"), 2, {50.0, 160.0},
       "the boundary table for frequency no. 2 holds the solution at f = 0.1500D+03 (Hz), not at the run's f = "
       "0.1600D+03 (Hz)"},
      // The file keeps four digits: a third-octave centre is its own rounded value, and
      // frequencies that round alike cannot be told apart.
      {"third-octave centres to the file's digits", tables_at("0.1000D+03", "0.1260D+03"), 2,
       {100.0, 125.99210498948732}, ""},
      {"within the last digit written", two_tables, 2, {100.04, 199.96}, ""},
      {"a last digit apart", two_tables, 2, {100.0, 200.06},
       "the boundary table for frequency no. 2 holds the solution at f = 0.2000D+03 (Hz), not at the run's f = "
       "0.2001D+03 (Hz)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = two_elements_one_field_point();
    model.nelem = c.nelem;
    std::istringstream file(c.file);
    textio::FreeFormReader saved(file, "output_result_saved.dat");
    try {
      // The check walks the whole file for every frequency of the run before any is solved.
      check_saved_boundary_results(saved, model, c.frequencies);
      EXPECT_TRUE(c.error.empty()) << "no stop";
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, "  Error in result file output_result_saved.dat: " + c.error + ". Program stopped!");
    }
    // A file the check passes must also read cleanly at every frequency. The last table's element
    // 2 gives (-4, 0).
    if (c.error.empty()) {
      std::istringstream again(c.file);
      textio::FreeFormReader reader(again, "output_result_saved.dat");
      std::vector<Complex> solution;
      for (std::size_t f = 0; f < c.frequencies.size(); ++f) {
        // Finding and reading a table does not depend on omega, so any value serves here.
        read_saved_boundary_results(reader, air(), at_omega(1.0), model, solution);
      }
      EXPECT_EQ(solution[1], Complex(-4.0, 0.0));
    }
  }
}

}  // namespace
}  // namespace orvanta
