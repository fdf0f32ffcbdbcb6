// The header of input.dat: parsing rules, silent repairs, and every stop of the header.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "project_fixture.h"

namespace orvanta {
namespace {

using testing::HeaderLines;
using testing::read_header;
using testing::TempProject;

// One row of the stop table. name becomes the instance name, so it must be a unique identifier.
// edit changes only the lines it touches in the default header. message must equal the stop text
// exactly, leading spaces included.
struct StopCase {
  const char* name;
  std::function<void(HeaderLines&)> edit;
  const char* message;
};

// Parameterised over StopCase, so each row runs and reports as a test of its own.
class HeaderStops : public ::testing::TestWithParam<StopCase> {};

// Each case starts from the default HeaderLines, which the other tests read with no stop and no
// failure, so the one edit is what causes the stop.
TEST_P(HeaderStops, StopWithTheirMessage) {
  TempProject project;
  HeaderLines header;
  GetParam().edit(header);
  // read_header writes the lines into the temporary project and returns any stop text, any
  // conversion failure, the parsed values and the console echo.
  const auto result = read_header(project, header);
  // The name tells which row gave no stop, and ASSERT ends the test before the dereference below
  // can touch an empty optional.
  ASSERT_TRUE(result.stop.has_value()) << GetParam().name;
  EXPECT_EQ(*result.stop, GetParam().message);
}

// A slash ends a record early and ",," leaves a value null; both give that line's input error
// rather than a default. The most negative 64-bit integer reaches the range checks as an ordinary
// negative number. The closing lambda names each instance from StopCase::name.
INSTANTIATE_TEST_SUITE_P(
    Header, HeaderStops,
    ::testing::Values(
        StopCase{"space_line_error", [](HeaderLines& h) { h.space = "Full x 0.d0"; },
                 " Input parameter error. Check lines 2-3 of input.dat file. Program stopped!"},
        StopCase{"incident_flag_3", [](HeaderLines& h) { h.incident = "0 3"; },
                 " Incident field input error. Check lines 5 of input.dat file. Program stopped!"},
        StopCase{"input_inc_missing", [](HeaderLines& h) { h.incident = "0 1"; },
                 " User defined incident field file input.inc does not exist. Program stopped!"},
        StopCase{"nplane_negative", [](HeaderLines& h) { h.incident = "-1 0"; },
                 " Error in nplane (< 0); Check line 5 of input.dat file. Program stopped!"},
        StopCase{"nsource_negative", [](HeaderLines& h) { h.sources = "-1 0"; },
                 " Error in nsource (< 0); Check input.dat file. Program stopped!"},
        StopCase{"ndipole_negative", [](HeaderLines& h) { h.sources = "0 -2"; },
                 " Error in ndipole (< 0); Check input.dat file. Program stopped!"},
        StopCase{"both_counts", [](HeaderLines& h) { h.frequency = "100 1000 10 3"; },
                 " Error: Both No. Freq. and 1/Nth Octave band are specified. Program stopped!"},
        StopCase{"input_jbc_missing", [](HeaderLines& h) { h.frequency = "100 1000 0 3 1"; },
                 " Boundary condition updating file input.jbc does not exist. Program stopped!"},
        StopCase{"symplane_4", [](HeaderLines& h) { h.space = "Half 4 1.0"; },
                 "  SymPlane error! Program stopped ... check input.dat."},
        StopCase{"rhcoef_1_5", [](HeaderLines& h) { h.space = "Half 3 1.5"; },
                 "  Symmetry plane coefficient RHCoef error! Program stopped ... check input.dat."},
        StopCase{"nruleb_7", [](HeaderLines& h) { h.options = "0 7 1 0 One"; },
                 "  Check nruleb value (must be from 1 to 6)! Program stopped."},
        StopCase{"nrulef_9_with_field_points",
                 [](HeaderLines& h) {
                   // Setting the third count to 5 gives the model field points, so nrulef is
                   // checked. Without them, selector 9 passes, as RuleSelectorsBecomeRuleIds
                   // shows.
                   h.counts = "2 4 5 0 1";
                   h.options = "0 3 9 0 One";
                 },
                 "  Check nrulef value (must be from 1 to 6)! Program stopped."},
        StopCase{"no_elements", [](HeaderLines& h) { h.counts = "0 4 0 0 1"; },
                 " No boundary elements in the model; Check line 4 of input.dat file. Program stopped!"},
        StopCase{"negative_count", [](HeaderLines& h) { h.counts = "2 4 -1 0 1"; },
                 " Error in the model counts (< 0); Check line 4 of input.dat file. Program stopped!"},
        StopCase{"counts_cut_by_slash", [](HeaderLines& h) { h.counts = "2 4 /"; },
                 " Input error on the line of model counts. Check line 4 of input.dat file. Program stopped!"},
        StopCase{"count_left_out", [](HeaderLines& h) { h.counts = "2,,0 0 1"; },
                 " Input error on the line of model counts. Check line 4 of input.dat file. Program stopped!"},
        // The most negative integer is a value like any other.
        StopCase{"count_most_negative", [](HeaderLines& h) { h.counts = "2 4 -9223372036854775808 0 1"; },
                 " Error in the model counts (< 0); Check line 4 of input.dat file. Program stopped!"},
        StopCase{"nsource_most_negative", [](HeaderLines& h) { h.sources = "-9223372036854775808 0"; },
                 " Error in nsource (< 0); Check input.dat file. Program stopped!"},
        StopCase{"nruleb_most_negative", [](HeaderLines& h) { h.options = "0 -9223372036854775808 1 0 One"; },
                 "  Check nruleb value (must be from 1 to 6)! Program stopped."},
        StopCase{"sound_speed_zero", [](HeaderLines& h) { h.medium = "0.0 1.2 2.d-5 1.d-12 0.0"; },
                 " Error in cspeed, rou, phi_ref or I_ref (<= 0); Check input.dat file. Program stopped!"},
        StopCase{"medium_without_reference_intensity",
                 [](HeaderLines& h) { h.medium = "343 1.2 2.d-5 ! no I_ref"; },
                 " Input error on the line of medium properties. Check input.dat file. Program stopped!"},
        StopCase{"medium_sound_speed_not_a_number", [](HeaderLines& h) { h.medium = "c 1.2 2.d-5 1.d-12 0"; },
                 " Input error on the line of medium properties. Check input.dat file. Program stopped!"},
        StopCase{"reference_intensity_negative", [](HeaderLines& h) { h.medium = "343 1.2 2.d-5 -1.d-12 0"; },
                 " Error in cspeed, rou, phi_ref or I_ref (<= 0); Check input.dat file. Program stopped!"},
        StopCase{"options_cut_short", [](HeaderLines& h) { h.options = "0 3 /"; },
                 " Input error on the line of options (HBIE, nruleb, nrulef, animation). Check input.dat file. "
                 "Program stopped!"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The job line holds a job word, a solver number and a thread count. Case is ignored: "Fieldwork"
// and "field" give a field-only job, and "Atm" and "USE" give the two ATM jobs. "Full", "ATMs" and
// "Users" all come back as a complete job.
TEST(RunParametersReader, JobWordsSolverRepairAndThreadComment) {
  struct Case {
    const char* job;
    std::int64_t job_type;
    std::int64_t solver_type;
    std::int32_t nthreads;
  };
  // Solver 7 is out of range and comes back as solver_fmm. A comment in place of the thread count
  // leaves nthreads at 0, as the first row shows.
  const Case cases[] = {
      {"  Complete      1   ! comment", job_complete, solver_fmm, 0},
      {"Fieldwork 3 2", job_field_only, solver_cbem, 2},
      {"field 4 1", job_field_only, solver_hfbem, 1},
      {"Full 2 1", job_complete, solver_aca, 1},
      {"ATMs 3 1", job_complete, solver_cbem, 1},
      {"Users 3 1", job_complete, solver_cbem, 1},
      {"Atm 3 1", job_form_atm, solver_cbem, 1},
      {"USE 3 1", job_use_atm, solver_cbem, 1},
      {"Complete 7 1", job_complete, solver_fmm, 1},
  };
  // A fresh project for each row, so a file written for one row is not seen by the next.
  for (const auto& c : cases) {
    TempProject project;
    HeaderLines header;
    header.job = c.job;
    // A field-only job reads the results of an earlier run, so those rows get an empty
    // output_result_saved.dat.
    if (c.job_type == job_field_only) project.write("output_result_saved.dat", "");
    const auto result = read_header(project, header);
    // Any stop or failure ends the loop, and the job text tells which row it was.
    ASSERT_FALSE(result.stop || result.failure) << c.job;
    EXPECT_EQ(result.run.job_type, c.job_type) << c.job;
    EXPECT_EQ(result.run.solver_type, c.solver_type) << c.job;
    EXPECT_EQ(result.run.nthreads, c.nthreads) << c.job;
  }
}

TEST(RunParametersReader, SpaceWordsAndPanelCounts) {
  TempProject project;
  HeaderLines header;
  // "Halfspace" counts as a half space. Plane 3 with coefficient 1.0 passes both the plane and the
  // coefficient checks.
  header.space = "Halfspace 3 1.0";
  // Without a fifth count, npanels defaults to 1. The comment ends the record rather than failing
  // it.
  header.counts = "2 4 0 0 ! no panel count";
  auto result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.run.problem_space, half_space);
  EXPECT_EQ(result.run.SymPlane, 3);
  EXPECT_EQ(result.model.nelem, 2);
  EXPECT_EQ(result.model.nnode, 4);
  EXPECT_EQ(result.model.npanels, 1);
  // Reading the header does not create the panel response file here, for either panel count.
  EXPECT_FALSE(project.exists("output_freq_responses_panels.plt"));

  header.space = "Full 5 9.0";  // not tested in the full space
  header.counts = "2 4 0 0 3";
  // In the full space neither plane 5 nor coefficient 9.0 stops the read, and the fifth count sets
  // npanels to 3.
  result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.run.problem_space, full_space);
  EXPECT_EQ(result.model.npanels, 3);
  EXPECT_FALSE(project.exists("output_freq_responses_panels.plt"));  // created with the result files
}

// HBIE has no range check. The most negative 64-bit integer is parsed without overflow and stored
// as it is.
TEST(RunParametersReader, MostNegativeHbieIsTheConventionalForm) {
  TempProject project;
  HeaderLines header;
  header.options = "-9223372036854775808 3 1 0 One";
  const auto result = read_header(project, header);
  // value_or adds the stop text, if there is one, to the assertion message.
  ASSERT_FALSE(result.stop || result.failure) << result.stop.value_or("");
  EXPECT_EQ(result.run.HBIE, std::numeric_limits<std::int64_t>::min());
}

TEST(RunParametersReader, IncidentWavesAndSources) {
  TempProject project;
  // Incident flag 1 asks for a user incident field file, and without input.inc the read stops.
  project.write("input.inc", "");
  HeaderLines header;
  header.incident = "2 10";  // only the first character of the rest is the flag
  // Each plane wave gives a complex amplitude, then a direction. The second record has no comma
  // inside the parentheses but commas between values, and both layouts are read.
  header.plane_waves = "(1.0, 0.0) 0 0 2\n(0.5 0.5), 0, 0, 0\n";
  // No dipole count follows, so the comment ends the record and ndipole stays 0.
  header.sources = "1 ! one monopole, no dipole count";
  header.source_records = "(2.0, 1.0) 1 2 3\n";
  const auto result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure) << result.stop.value_or("") << result.failure.value_or("");
  EXPECT_EQ(result.run.user_incident_flag, 1);
  EXPECT_EQ(result.sources.user_incident_flag, 1);
  ASSERT_EQ(result.sources.nplane, 2);
  // The direction (0, 0, 2) is scaled to unit length, (0, 0, 1). The zero direction of the second
  // wave stays zero instead of failing.
  EXPECT_EQ(result.sources.plane_direction[0], (Point3{0.0, 0.0, 1.0}));
  EXPECT_EQ(result.sources.plane_direction[1], (Point3{0.0, 0.0, 0.0}));
  EXPECT_EQ(result.sources.plane_amplitude[1], Complex(0.5, 0.5));
  EXPECT_EQ(result.sources.nsource, 1);
  EXPECT_EQ(result.sources.ndipole, 0);
  // A source record gives the strength, then x, y and z of the position.
  EXPECT_EQ(result.sources.monopole_strength[0], Complex(2.0, 1.0));
  EXPECT_EQ(result.sources.monopole_position[0], (Point3{1.0, 2.0, 3.0}));
}

TEST(RunParametersReader, DipoleDirectionsAreUnitVectors) {
  TempProject project;
  HeaderLines header;
  header.sources = "0 1";
  // Strength, then position (0, 0, 5), then direction (3, 0, 4). That direction has length 5 and
  // is scaled to (0.6, 0, 0.8).
  header.source_records = "(1.0, 0.0) 0 0 5 3 0 4\n";
  const auto result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  ASSERT_EQ(result.sources.ndipole, 1);
  EXPECT_NEAR(result.sources.dipole_direction[0][0], 0.6, 1e-15);
  EXPECT_NEAR(result.sources.dipole_direction[0][2], 0.8, 1e-15);
}

TEST(RunParametersReader, CommentWhereAFlagIsExpectedIsAConversionFailure) {
  TempProject project;
  HeaderLines header;
  // A comment is allowed in place of the thread count on the job line, but not in place of the
  // incident flag. There it is a conversion failure, not a stop.
  header.incident = "2 ! two plane waves";
  EXPECT_TRUE(read_header(project, header).failure.has_value());
}

TEST(RunParametersReader, FrequencyLineInSinglePrecision) {
  TempProject project;
  HeaderLines header;
  // Frequencies are read in single precision, so 54.59 comes back as the nearest float widened to
  // double, 54.59000015258789.
  header.frequency = "54.59 54.59 1 0 0";
  // The fifth medium value is optional, and without it k_ratio is 0.0. A missing fourth value
  // stops the read instead.
  header.medium = "343 1.2 2.d-5 1.d-12 ! no wavenumber ratio";
  auto result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.run.Freq1, 54.59000015258789);
  EXPECT_EQ(result.run.Freq2, 54.59000015258789);
  EXPECT_EQ(result.run.nfreq, 1);
  EXPECT_EQ(result.run.NOctave, 0);
  // Only four frequency values are given, so the update flag defaults to off.
  EXPECT_EQ(result.run.update_bc_flag, 0.0);
  EXPECT_EQ(result.run.k_ratio, 0.0);

  header.frequency = "100 1000 0 3 5";  // an update flag other than 0 or 1 is off
  // There is no stop even though input.jbc is absent, because an off flag needs no file.
  result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.run.NOctave, 3);
  EXPECT_EQ(result.run.update_bc_flag, 0.0);

  // With the file present, flag 1 turns updating on. Without the file the same line stops the
  // read, as in the stop table.
  project.write("input.jbc", "");
  header.frequency = "100 1000 0 3 1";
  result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.run.update_bc_flag, 1.0);
}

TEST(RunParametersReader, RuleSelectorsBecomeRuleIds) {
  TempProject project;
  HeaderLines header;
  header.options = "1 3 9 1 All";  // nrulef is not tested without field points
  auto result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  // nruleb selector 3 is stored as rule id 8. nrulef 9 comes back unchanged because no field
  // points check it.
  EXPECT_EQ(result.run.nruleb, 8);
  EXPECT_EQ(result.run.nrulef, 9);
  EXPECT_EQ(result.run.HBIE, 1);
  // The animation flag 1 reads as 1.0, and the fifth option is kept as text.
  EXPECT_EQ(result.run.animation_flag, 1.0);
  EXPECT_EQ(result.run.tecplot_data, "All");

  // Five field points make nrulef subject to the check. Selector 5 becomes id 15, and nruleb 6
  // becomes 16.
  header.counts = "2 4 5 0 1";
  header.options = "0 6 5 0 One";
  result = read_header(project, header);
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.run.nruleb, 16);
  EXPECT_EQ(result.run.nrulef, 15);
}

// This test checks the console echo of the header and of input.fmm. Each expected block must
// appear as one piece, so its lines must be adjacent and in this order.
TEST(RunParametersReader, EchoOfTheModelSummary) {
  TempProject project;
  HeaderLines header;
  header.title = "Echo test";
  header.job = "Complete 1 1";
  header.space = "Half 2 0.5";
  header.frequency = "100 1000 0 3";
  // The input.fmm text is a heading, then leaf size, level, expansion order, tolerance, nstk and
  // iterations, then the cell, leaf, restart, field flag and field order record.
  const auto fmm = "FMM\n50 6 8 1.d-4 20000 100\n500 400 25 0 7\n";
  // The third argument is written as input.fmm.
  auto result = read_header(project, header, fmm);
  ASSERT_FALSE(result.stop || result.failure);
  const std::string expected[] = {
      "Echo test" + std::string(71, ' ') + "\n  Boundary Element Model:\n"
      "  Job type                           = Complete job\n"
      "  Problem space type                 =   Half space\n"
      "  Plane of symmetry                  =    z-x plane\n"
      "  Symmetry plane coefficient         =     0.50D+00\n"
      "  Number of boundary elements (DOFs) =            2\n",
      "  User defined acoustic sources      =           No\n"
      "  Speed of sound (c) specified       =   0.3430D+03\n",
      "  Frequency range (Freq1, Freq2)     =  (0.1000D+03, 0.1000D+04)\n"
      "  Specified number of frequencies    =            0\n"
      "  1/Nth octave band used (1/ 0 = No) =         1/ 3\n"
      "  Update BC values at each frequency =           No\n"
      "  Dual BIE formulation (Use of HBIE) =           No\n"
      "  Boundary integration rule (nruleb) =            3\n"
      "  Field integration rule (nrulef)    =            1\n"
      "  Results to be saved for animation  =           No\n\n"  // no Tecplot line in octave mode
      "  Solution Option:\n"
      "  Fast multipole (FMM) solver is selected\n"
      "  Multipole expansion order (p)      =            8\n"
      "  Max number of elements per leaf    =           50\n"
      "  Tolerance for convergence          =     0.10D-03\n",
  };
  for (const auto& text : expected) {
    EXPECT_NE(result.console.find(text), std::string::npos) << text << "\nin\n" << result.console;
  }

  // Plane 1 echoes as the y-z plane. Coefficient -1.0 is echoed as a soft plane rather than as a
  // number.
  header.space = "Half 1 -1.0";
  header.job = "Complete 2 1";
  // A frequency count with no octave band brings the Tecplot line into the echo, which octave mode
  // leaves out.
  header.frequency = "100 1000 3 0";
  result = read_header(project, header, fmm);
  EXPECT_NE(result.console.find("  Plane of symmetry                  =    y-z plane\n"
                                "  Property of the symmetry plane     =         Soft\n"),
            std::string::npos);
  EXPECT_NE(result.console.find("  Tecplot contour plot data to be saved for the last frequency only\n"),
            std::string::npos);
  // Solver 2 selects ACA, and its echo gives the tolerance right after the selection line.
  EXPECT_NE(result.console.find("  Adaptive cross approximation (ACA) solver is selected\n"
                                "  Tolerance for convergence          =     0.10D-03\n"),
            std::string::npos);

  // A bad coefficient stops after the job, space and plane lines.
  header.space = "Half 3 1.5";
  // Echo lines are written as each value is checked. A stop therefore leaves the lines before the
  // failed check in the console, and nothing after them.
  result = read_header(project, header, fmm);
  ASSERT_TRUE(result.stop.has_value());
  EXPECT_TRUE(result.console.ends_with("  Problem space type                 =   Half space\n"
                                       "  Plane of symmetry                  =    x-y plane\n"))
      << result.console;
}

TEST(RunParametersReader, FmmParameters) {
  TempProject project;
  // The heading record of input.fmm is skipped whatever it holds, and a comment may follow all six
  // values of the second record.
  auto result = read_header(project, HeaderLines{}, "Heading 1 2 3\n50 6 8 1e-6 20000 100 ! comment\n"
                                                    "500 400 25 2 7\n");
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.fmm.max_leaf_elements, 50);
  EXPECT_EQ(result.fmm.max_level, 6);
  EXPECT_EQ(result.fmm.expansion_order, 8);
  EXPECT_EQ(result.fmm.tolerance, 1e-6);
  EXPECT_EQ(result.fmm.nstk, 20000);
  EXPECT_EQ(result.fmm.max_iterations, 100);
  EXPECT_EQ(result.fmm.ncellmx, 500);
  EXPECT_EQ(result.fmm.nleafmx, 400);
  EXPECT_EQ(result.fmm.restart, 25);
  EXPECT_EQ(result.fmm.field_fmm_flag, 2);
  EXPECT_EQ(result.fmm.field_expansion_order, 7);

  // Five values and nothing after them: the sixth comes from the next record.
  result = read_header(project, HeaderLines{}, "Heading\n50 6 8 1.d-6 20000\n100\n500 400 25 2 7\n");
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.fmm.max_iterations, 100);
  EXPECT_EQ(result.fmm.field_expansion_order, 7);

  // Five values followed by a comment: a conversion failure.
  result = read_header(project, HeaderLines{}, "Heading\n50 6 8 1.d-6 20000 ! comment\n500 400 25 2 7\n");
  EXPECT_TRUE(result.failure.has_value());

  // The most negative integer is a value like any other; a null value or a slash leaves
  // one missing.
  result = read_header(project, HeaderLines{}, "Heading\n50 6 8 1.d-6 20000 100\n-9223372036854775808 400 25 2 7\n");
  ASSERT_FALSE(result.stop || result.failure);
  EXPECT_EQ(result.fmm.ncellmx, std::numeric_limits<std::int64_t>::min());
  // A null value between commas, or a slash before the record is complete, leaves a value missing.
  // That gives this stop rather than a conversion failure.
  for (const char* fmm : {"Heading\n50,,8 1.d-6 20000 100\n500 400 25 2 7\n", "Heading\n50 6 8 1.d-6 20000 100\n500 400 / 2 7\n"}) {
    result = read_header(project, HeaderLines{}, fmm);
    ASSERT_TRUE(result.stop.has_value()) << fmm;
    EXPECT_EQ(*result.stop, " Missing value in input.fmm; Check input.fmm file. Program stopped!");
  }
}

}  // namespace
}  // namespace orvanta
