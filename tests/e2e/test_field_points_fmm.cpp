// Field points by FMM through the whole run: a pulsating sphere against the closed form
// and against the direct evaluation, and the input.fmm settings that the run refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

std::string fmm_input(int max_level, int field_fmm_flag, int field_order, int ncellmx = 10000,
                      const std::string& max_leaf = "5", int nleafmx = 10000) {
  return "FMM parameters\n" + max_leaf + " " + std::to_string(max_level) + " 10 1.d-4 1000000 300\n" +
         std::to_string(ncellmx) + " " + std::to_string(nleafmx) + " 50 " + std::to_string(field_fmm_flag) + " " +
         std::to_string(field_order) + "\n";
}

// A pulsating sphere at ka = 1 (320 elements, conventional solve) with field rings at
// radius 1.3 and 2.5, so that the FMM sums some elements directly and translates others.
std::string pulsating_sphere(double ring_radius, int npanels = 1, int ring_points = 24) {
  char frequency_line[80];
  std::snprintf(frequency_line, sizeof frequency_line, "%.9g %.9g 1 0 0", 54.59, 54.59);
  return sphere_input("Complete 3 2", frequency_line, "(1.0, 0.0)", 2, npanels, FieldRing{ring_radius, ring_points});
}

std::vector<Complex> field_pressures_of_run(const std::string& input_dat, const std::string& input_fmm,
                                            std::string* console = nullptr, std::string* log = nullptr) {
  SolverRun run;
  run.write("input.dat", input_dat);
  run.write("input.fmm", input_fmm);
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  if (console != nullptr) *console = outcome.out;
  if (log != nullptr) *log = run.read("output.log");
  return field_pressures(run.read("output_result.dat"));
}

TEST(FieldPointsByFmm, PulsatingSphereMatchesTheClosedFormAndTheDirectEvaluation) {
  const double rou = 1.2, c = 343.0, a = 1.0;
  const double k = static_cast<double>(static_cast<float>(54.59)) * 6.283185307179586 / c;
  const Complex ik(0.0, k);
  constexpr int ring_points = 2500;
  for (const double radius : {1.3, 2.5}) {
    std::string console, log, direct_log;
    const auto by_fmm = field_pressures_of_run(pulsating_sphere(radius, 1, ring_points),
                                               fmm_input(4, 1, 12, 10000, "30"), &console, &log);
    const auto direct =
        field_pressures_of_run(pulsating_sphere(radius, 1, ring_points), fmm_input(4, 0, 12), nullptr, &direct_log);
    EXPECT_NE(console.find("  Computing solution at field points in domain with FMM\n  Field evaluation is done\n"),
              std::string::npos)
        << console;
    // output.log alone counts the points each way.
    EXPECT_NE(log.find("  Computing solution at field points in domain with FMM\n"
                       "  5,000 of 5,000 field points by FMM, 0 directly\n"
                       "  Field evaluation is done\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(direct_log.find("field points by FMM"), std::string::npos) << direct_log;
    ASSERT_EQ(by_fmm.size(), 2u * ring_points);
    ASSERT_EQ(direct.size(), 2u * ring_points);
    for (std::size_t i = 0; i < by_fmm.size(); ++i) {
      const double r = radius * (i < ring_points ? 1.0 : 1.01);
      const Complex exact = rou * c * (ik * a * a / (1.0 - ik * a)) * std::exp(ik * (r - a)) / r;
      EXPECT_LT(std::abs(by_fmm[i] - exact), 0.02 * std::abs(exact)) << radius << " " << i;
      EXPECT_LT(std::abs(by_fmm[i] - direct[i]), 1e-3 * std::abs(direct[i])) << radius << " " << i;
    }
  }
}

// Where the field FMM could not save time (here 4 points around 320 elements, too little
// work for its tree to pay) the run says so and evaluates directly.
TEST(FieldPointsByFmm, FewPointsGoToTheDirectEvaluation) {
  std::string console, log;
  const auto by_fmm = field_pressures_of_run(pulsating_sphere(2.5, 1, 2), fmm_input(4, 1, 12), &console, &log);
  const auto direct = field_pressures_of_run(pulsating_sphere(2.5, 1, 2), fmm_input(4, 0, 12));
  EXPECT_NE(console.find("  Computing solution at field points in domain with FMM\n"
                         "  Warning: too little work for the field FMM to save time; "
                         "the field points are computed directly.\n"
                         "  Field evaluation is done\n"),
            std::string::npos)
      << console;
  EXPECT_NE(log.find("the field points are computed directly.\n"
                     "  0 of 4 field points by FMM, 4 directly\n"
                     "  Field evaluation is done\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(by_fmm, direct);
}

TEST(FieldPointsByFmm, RefusedSettingsStopBeforeTheFrequencyLoop) {
  struct Case {
    std::string input_fmm;
    int npanels;
    int status;
    std::string ending;  // of the console
  };
  const Case cases[] = {
      {fmm_input(1, 1, 8), 1, 1,
       " Error in max_level (= 1) for the field-point FMM (must be from 2 to 20); Check input.fmm file. Program "
       "stopped!\n"},
      {fmm_input(21, 1, 8), 1, 1,
       " Error in max_level (= 21) for the field-point FMM (must be from 2 to 20); Check input.fmm file. Program "
       "stopped!\n"},
      {fmm_input(4, 1, 0), 1, 1,
       " Error in field_expansion_order (= 0) for the field-point FMM (must be from 1 to 40); Check input.fmm file. "
       "Program stopped!\n"},
      {fmm_input(4, 1, 116), 1, 1,
       " Error in field_expansion_order (= 116) for the field-point FMM (must be from 1 to 40); Check input.fmm "
       "file. Program stopped!\n"},
      {fmm_input(4, 1, 8, 10000, "-3"), 1, 1,
       " Error in max_leaf_elements (= -3) for the field-point FMM (must be from 1 to 100000); Check input.fmm file. "
       "Program stopped!\n"},
      {fmm_input(4, 1, 8, 0), 1, 1,
       " Error in ncellmx (= 0) for the field-point FMM (must be at least 1); Check input.fmm file. Program "
       "stopped!\n"},
      {fmm_input(4, 1, 40), 1, 0, ""},  // the largest order
      {fmm_input(1, 1, 0), 2, 0, ""},  // two panels: the direct evaluation, nothing to check
      {fmm_input(1, 2, 0), 1, 0, ""},  // flag 2: direct evaluation
      {fmm_input(2, 1, 4), 1, 0, ""},  // the smallest depth that works
      // The tree of the sphere and the rings has 218 cells and 173 leaves: counted at the
      // start, exactly what the evaluation's own build then takes.
      {fmm_input(4, 1, 8, 217), 1, 1,
       " Error in ncellmx (= 217) for the field-point FMM (must be at least 218 for the field-point octree of this "
       "model); Check input.fmm file. Program stopped!\n"},
      {fmm_input(4, 1, 8, 218, "5", 172), 1, 1,
       " Error in nleafmx (= 172) for the field-point FMM (must be at least 173 for the field-point octree of "
       "this model); Check input.fmm file. Program stopped!\n"},
      {fmm_input(4, 1, 8, 218, "5", 173), 1, 0, ""},
  };
  for (const auto& c : cases) {
    SolverRun run;
    run.write("input.dat", pulsating_sphere(2.0, c.npanels));
    run.write("input.fmm", c.input_fmm);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, c.status) << c.input_fmm << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with(c.ending)) << c.input_fmm << outcome.out;
    if (c.status == 1 && c.ending.starts_with(" Error")) {
      EXPECT_EQ(outcome.out.find("Freq. No."), std::string::npos) << c.input_fmm;
    }
  }
}

}  // namespace
}  // namespace orvanta::e2e
