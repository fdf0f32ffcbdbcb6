// output_result.dat tables, levels, field maximum, sound power, response and panel files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "project_fixture.h"
#include "solver/control/frequency_response_files.h"
#include "solver/control/result_tables.h"
#include "solver/control/sound_levels.h"

namespace orvanta {
namespace {

using testing::TempProject;

// Splits on newlines; a final newline adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two unit right triangles (area 0.5 each) in z = 0.
BoundaryModel two_triangles(std::int64_t nfield, std::int64_t npanels) {
  BoundaryModel model;
  model.nelem = 2;
  model.nnode = 4;
  model.nfield = nfield;
  model.npanels = npanels;
  model.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  model.element_nodes = {{0, 1, 2}, {1, 3, 2}};
  return model;
}

// Density 1, reference pressure 2e-5 and reference intensity 1e-12: the values that the levels
// below divide by.
RunParameters medium() {
  RunParameters run;
  run.rou = 1.0;
  run.phi_ref = 2e-5;
  run.I_ref = 1e-12;
  return run;
}

// Creates the result files inside a temporary project folder. The panel file is created only when
// asked for. read flushes all three streams first, because buffered lines would otherwise not yet
// be in the file.
struct Outputs {
  TempProject project;
  RunFiles files;
  explicit Outputs(bool panels) {
    files.folder = project.dir().string();
    create_output_file(files, "output_result.dat", files.output_result);
    create_output_file(files, "output_freq_responses.plt", files.output_freq_responses);
    if (panels) create_output_file(files, "output_freq_responses_panels.plt", files.output_panels);
  }
  std::string read(const std::string& name) {
    files.output_result.flush();
    files.output_freq_responses.flush();
    files.output_panels.flush();
    return project.read(name);
  }
};

// SPL is 20 log10(p / ref), so 2 Pa gives 100 dB; a pressure of 0 gives 0 dB, and pressures below
// the reference give negative levels. The intensity level of 0.5e-12 is 0, not -3 dB. The power
// level uses 1e-12 W, so 1 W gives 120 dB.
TEST(SoundLevels, Rules) {
  EXPECT_EQ(sound_pressure_level(0.0, 2e-5), 0.0);
  EXPECT_NEAR(sound_pressure_level(2.0, 2e-5), 100.0, 1e-12);
  EXPECT_LT(sound_pressure_level(1e-5, 2e-5), 0.0);
  EXPECT_EQ(active_intensity(Complex(3, 4), Complex(0, 1)), 2.0);  // |Re((3+4i)(-i))| / 2
  EXPECT_EQ(sound_intensity_level(0.0, 1e-12), 0.0);
  EXPECT_EQ(sound_intensity_level(0.5e-12, 1e-12), 0.0);
  EXPECT_NEAR(sound_intensity_level(1.0, 1e-12), 120.0, 1e-12);
  EXPECT_EQ(sound_power_level(1e-12), 0.0);
  EXPECT_NEAR(sound_power_level(1.0), 120.0, 1e-12);
  // A NaN quantity has a NaN level, not the 0 dB of a zero one.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(sound_pressure_level(nan, 2e-5)));
  EXPECT_TRUE(std::isnan(sound_intensity_level(nan, 1e-12)));
  EXPECT_TRUE(std::isnan(sound_power_level(nan)));
}

// With one field-less panel, the boundary table and power are written and no field maximum is
// printed.
TEST(ResultTables, BoundaryRowsPowerAndResponseRecord) {
  Outputs out(false);
  auto model = two_triangles(0, 1);
  const auto run = medium();
  FrequencyState state;
  state.ifreq = 1;
  state.omega = 100.0;
  state.freq = state.band_low = state.band_high = 100.0 / 6.283185307179586;
  // q = i omega rou v: velocities 1 and -1; the second pressure is in antiphase with its
  // velocity, so the two power contributions cancel in part before the modulus.
  model.bc_value = {Complex(0, 100), Complex(0, -100)};
  const std::vector<Complex> solution{Complex(4, 0), Complex(2, 0)};
  ::testing::internal::CaptureStdout();
  const auto response = write_frequency_results(out.files, run, model, state, solution, FieldResults(0, 1));
  const std::string console = ::testing::internal::GetCapturedStdout();

  // The stored BC values are turned into velocities in place, q / (i omega rou): (0, 100) / (100
  // i) = 1.
  EXPECT_NEAR(std::abs(model.bc_value[0] - Complex(1, 0)), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(model.bc_value[1] - Complex(-1, 0)), 0.0, 1e-15);
  // S = 0.5 * 4 * 1 + 0.5 * 2 * (-1) = 1, W = 0.5.
  EXPECT_NEAR(response.sound_power, 0.5, 1e-15);
  // 10 log10(0.5 / 1e-12) = 116.99 dB.
  EXPECT_NEAR(response.PWL, 10.0 * std::log10(0.5e12), 1e-12);
  EXPECT_EQ(console.find("Max sound pressure"), std::string::npos);

  const auto result = lines_of(out.read("output_result.dat"));
  ASSERT_EQ(result.size(), 8u);
  EXPECT_EQ(result[0], "  Solution on the Boundary:");
  EXPECT_EQ(result[2].substr(0, 10), " Element #");
  EXPECT_EQ(result[3], "         1  ( 0.40000E+01, 0.00000E+00)   0.10602E+03  ( 0.10000E+01, 0.00000E+00)"
                       "   0.12301E+03");  // 20 log10(4 / 2e-5), 10 log10(2 / 1e-12)
  EXPECT_EQ(result[6], "  Sound power (W) radiated by structure          =  0.5000D+00 (watts)");
  EXPECT_EQ(result[7], "  Sound power level (PWL)                        =  0.1170D+03 (dBW)");

  const auto responses = lines_of(out.read("output_freq_responses.plt"));
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0], "       Freq.          p_max      SPL_max (dB)   Power (Watts)    PWL (dBW)");
  // The frequency is 100 / 2π = 15.9155. With no field points, p_max and SPL_max are written as 0.
  EXPECT_EQ(responses[1], "   0.159155E+02   0.000000E+00   0.000000E+00   0.500000E+00   0.116990E+03");
}

// Three field points and twelve panels. panel(1, j) is filled only for the point that holds the
// maximum.
TEST(ResultTables, FieldMaximumAndPanelRecordsOfABand) {
  Outputs out(true);
  auto model = two_triangles(3, 12);
  const auto run = medium();
  FieldResults field(3, 12);
  field.field_p = {Complex(1e-5, 0), Complex(0, 3e-5), Complex(3e-5, 0)};  // a tie: point 2 wins
  for (std::int64_t j = 0; j < 12; ++j) field.panel(1, j) = Complex(0, 1e-6 * (j + 1));
  FrequencyState state;
  state.ifreq = 1;
  state.omega = 1.0;
  state.band_low = 89.09;
  state.band_high = 112.25;
  model.bc_value.assign(2, Complex{});
  const std::vector<Complex> solution(2, Complex{});
  ::testing::internal::CaptureStdout();
  const auto response = write_frequency_results(out.files, run, model, state, solution, field);
  const std::string console = ::testing::internal::GetCapturedStdout();

  // The 0-based index of the second point. The tie with the third point goes to the first one met.
  EXPECT_EQ(response.p_max_point, 1);
  EXPECT_NEAR(response.p_max, 3e-5, 1e-20);
  // 20 log10(3e-5 / 2e-5) = 3.522 dB, matching the console line.
  EXPECT_NEAR(response.SPL_max, 20.0 * std::log10(1.5), 1e-12);
  EXPECT_NE(console.find("  Max sound pressure (amplitude) at field points =  0.3000D-04"), std::string::npos);
  EXPECT_NE(console.find("  Max sound pressure level (SPL) at field points =  0.3522D+01 (dB)   "),
            std::string::npos);

  const auto result = lines_of(out.read("output_result.dat"));
  ASSERT_GE(result.size(), 13u);
  // Two blank lines separate the boundary table from the field table.
  EXPECT_EQ(result[5], "");
  EXPECT_EQ(result[6], "");
  EXPECT_EQ(result[7], "  Solution at the Field Points:");
  EXPECT_EQ(result[9].substr(0, 10), "   Point #");
  EXPECT_EQ(result[10].substr(0, 10), "         1");
  EXPECT_EQ(result[12].substr(0, 10), "         3");

  // Two records per band edge: the frequency, p_max and contributions 1..10, then
  // contribution 11 in F9.2 and contribution 12.
  const auto panels = lines_of(out.read("output_freq_responses_panels.plt"));
  // Title, header, then two records for each of the two band edges 89.09 and 112.25.
  ASSERT_EQ(panels.size(), 6u);
  EXPECT_EQ(panels[0], " Panel contributions to sound pressure p at the field point where p = p_max:");
  EXPECT_EQ(panels[1].substr(0, 26), "Freq.(Hz)    p_max       P");
  // Contribution j = Re(p_m conj(panel_p(m, j))) / p_max^2 = j 1e-6 * 3e-5 / 9e-10.
  EXPECT_EQ(panels[2].substr(0, 34), "    89.09   0.3000E-04  0.3333E-01");
  EXPECT_EQ(panels[2].size(), 9u + 1u + 11u * 12u);
  // 11e-6 * 3e-5 / 9e-10 = 0.367 is printed as 0.37; 12e-6 * 3e-5 / 9e-10 = 0.4.
  EXPECT_EQ(panels[3], "     0.37   0.4000E+00");
  EXPECT_EQ(panels[4].substr(0, 9), "   112.25");
  // One pass gives both edges the same contributions.
  EXPECT_EQ(panels[5], panels[3]);

  const auto responses = lines_of(out.read("output_freq_responses.plt"));
  ASSERT_EQ(responses.size(), 3u);
  // Both band edges get a response record. Past the 15-character frequency column, the two records
  // are the same.
  EXPECT_EQ(responses[1].substr(15), responses[2].substr(15));
}

// Beyond about 1e154 Pa, or below 1e-154 Pa, p_max squared leaves the number range; the
// shares do not.
TEST(ResultTables, PanelSharesOfPressuresWhoseSquaresLeaveTheNumberRange) {
  // The shares come out without squaring p_max, so 1e200 and 1e-200 give the same shares as 1.
  // Point 0: Re(ip conj(0.25ip)) / p² = 0.25, and Re(ip conj(0.1p + 0.75ip)) / p² = 0.75.
  for (const double p : {1e200, 1e-200, 1.0}) {
    FieldResults field(2, 2);
    field.field_p = {Complex(0.0, p), Complex(0.0, 0.5 * p)};
    field.panel(0, 0) = Complex(0.0, 0.25 * p);
    field.panel(0, 1) = Complex(0.1 * p, 0.75 * p);
    const std::vector<double> shares = panel_contributions(field, 2, 0, p);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_NEAR(shares[0], 0.25, 1e-15) << p;
    EXPECT_NEAR(shares[1], 0.75, 1e-15) << p;
  }
}

// With every field pressure zero, p_max is 0 and the shares are written as 0 rather than as 0 / 0.
TEST(ResultTables, PanelRecordWithoutAnyFieldPressureHoldsZeros) {
  Outputs out(true);
  auto model = two_triangles(2, 2);
  FieldResults field(2, 2);
  FrequencyState state;
  state.ifreq = 1;
  state.omega = 1.0;
  state.band_low = state.band_high = 50.0;
  model.bc_value.assign(2, Complex{});
  ::testing::internal::CaptureStdout();
  write_frequency_results(out.files, medium(), model, state, std::vector<Complex>(2), field);
  ::testing::internal::GetCapturedStdout();
  const auto panels = lines_of(out.read("output_freq_responses_panels.plt"));
  // Equal band edges give a single record, and two panels fit on it.
  ASSERT_EQ(panels.size(), 3u);
  EXPECT_EQ(panels[2], "    50.00   0.0000E+00  0.0000E+00  0.0000E+00");
}

}  // namespace
}  // namespace orvanta
