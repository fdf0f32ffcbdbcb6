// The solution paths of the solver program end to end: high-frequency and conventional
// solves of a pulsating sphere checked by value, input.jbc in octave mode, the field-only
// job on saved tables, and the transfer-matrix jobs against the complete job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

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
  const std::string result = run.read("output_result.dat");
  const auto rows = boundary_rows(result);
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
  for (const auto& line : lines_of(result))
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

  // One frequency more than the saved file holds is refused before the first frequency,
  // with the results of the run before left as they were.
  run.write("input.dat", sphere_input("Field 1 1", "100 400 4 0 0", "(0.5, 0.25)"));
  const std::string results = run.read("output_result.dat");
  const Outcome short_file = run.run();
  EXPECT_EQ(short_file.status, 1);
  EXPECT_TRUE(short_file.out.ends_with("  Error in result file output_result_saved.dat: no boundary table for "
                                       "frequency no. 4 (the run has 4). Program stopped!\n"))
      << short_file.out;
  EXPECT_EQ(run.read("output_result.dat"), results);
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
  ASSERT_GE(values[0].size(), 4u) << responses[1];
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

// With the high-frequency solver the transfer-matrix jobs form no matrix and keep their
// panels; with a dense solver they run on one panel, so no panel records are written.
TEST(SolverRun, TransferMatrixJobsAndPanelsByTheSolverType) {
  SolverRun run;
  const std::string frequencies = "54.59 109.18 2 0 0";
  const FieldRing ring{2.0, 6};
  run.write("input.fmm", fmm_file);
  run.write("input.dat", sphere_input("Complete 4 2", frequencies, "(1.0, 0.0)", 1, 2, ring));
  ASSERT_EQ(run.run().status, 0);
  const auto complete = field_pressures(run.read("output_result.dat"));
  ASSERT_EQ(complete.size(), 24u);

  run.write("input.dat", sphere_input("ATM 4 2", frequencies, "(1.0, 0.0)", 1, 2, ring));
  Outcome outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_FALSE(fs::exists(run.project() / "output_ATM_saved.dat"));
  EXPECT_EQ(outcome.out.find("acoustic transfer matrix (ATM)"), std::string::npos);
  EXPECT_NE(outcome.out.find("  Evaluating the solution using high frequency BEM approximation ..."),
            std::string::npos);
  EXPECT_EQ(field_pressures(run.read("output_result.dat")), complete);
  EXPECT_EQ(lines_of(run.read("output_freq_responses_panels.plt")).size(), 4u);  // two headers, two records

  run.write("input.dat", sphere_input("ATM 3 2", frequencies, "(1.0, 0.0)", 1, 2, ring));
  outcome = run.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_TRUE(fs::exists(run.project() / "output_ATM_saved.dat"));
  EXPECT_EQ(run.read("output_freq_responses_panels.plt"), "");
}

// A rigid sphere in a plane wave: the wave given as a built-in plane wave and the same
// wave given through input.inc (a boundary group per solve, a field group per field
// evaluation, two frequencies in sequence) give the same boundary and field pressures.
TEST(SolverRun, UserIncidentFieldActsLikeTheSameBuiltInWave) {
  const std::string frequencies = "54.59 109.18 2 0 0";
  const FieldRing ring{2.0, 6};
  const std::string rigid = sphere_input("Complete 3 2", frequencies, "(0.0, 0.0)", 1, 1, ring);
  const std::string sources_of_none = "\n0 0\n0 0\n343.0";
  ASSERT_NE(rigid.find(sources_of_none), std::string::npos);
  const auto with_sources = [&](const std::string& lines) {
    std::string text = rigid;
    return text.replace(text.find(sources_of_none), sources_of_none.size(), lines);
  };

  SolverRun built_in;
  built_in.write("input.fmm", fmm_file);
  built_in.write("input.dat", with_sources("\n1 0\n(1.0, 0.0) 0 0 1\n0 0\n343.0"));
  ASSERT_EQ(built_in.run().status, 0);

  // The wave e^{ikz} and its derivative along each element normal and along z at the
  // field points (the field group's derivative enters only the field velocity).
  const auto mesh = test::make_icosphere(1.0, 1);
  std::string inc;
  char record[200];
  for (const double freq : {static_cast<double>(54.59f), static_cast<double>(109.18f)}) {
    const Complex ik(0.0, 6.283185307179586 * freq / 343.0);
    inc += "Boundary group\nElement, u, t\n";
    for (std::size_t e = 0; e < mesh.triangles.size(); ++e) {
      const auto& t = mesh.triangles[e];
      Point3 x{}, u{}, v{};
      for (int a = 0; a < 3; ++a) {
        x[a] = (mesh.nodes[t[0]][a] + mesh.nodes[t[1]][a] + mesh.nodes[t[2]][a]) * 0.3333333333333333;
        u[a] = mesh.nodes[t[1]][a] - mesh.nodes[t[0]][a];
        v[a] = mesh.nodes[t[2]][a] - mesh.nodes[t[0]][a];
      }
      const Point3 c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const double n_z = c[2] / std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      const Complex p = std::exp(ik * x[2]);
      const Complex dpdn = ik * n_z * p;
      std::snprintf(record, sizeof record, "%zu (%.17g, %.17g) (%.17g, %.17g)\n", e + 1, p.real(), p.imag(),
                    dpdn.real(), dpdn.imag());
      inc += record;
    }
    inc += "Field group\n";
    for (int i = 1; i <= 2 * ring.points; ++i) inc += std::to_string(i) + " (1.0, 0.0) (0.0, 0.0)\n";
  }
  SolverRun from_file;
  from_file.write("input.fmm", fmm_file);
  from_file.write("input.dat", with_sources("\n0 1\n0 0\n343.0"));
  from_file.write("input.inc", inc);
  const Outcome outcome = from_file.run();
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;

  const auto expected_field = field_pressures(built_in.read("output_result.dat"));
  const auto field = field_pressures(from_file.read("output_result.dat"));
  ASSERT_EQ(field.size(), 24u);
  ASSERT_EQ(expected_field.size(), 24u);
  for (std::size_t i = 0; i < field.size(); ++i) {
    EXPECT_NEAR(std::abs(field[i] - expected_field[i]), 0.0, 1e-4 * std::abs(expected_field[i])) << i;
  }
  const auto expected_rows = boundary_rows(built_in.read("output_result.dat"));
  const auto rows = boundary_rows(from_file.read("output_result.dat"));
  ASSERT_EQ(rows.size(), expected_rows.size());
  for (std::size_t e = 0; e < rows.size(); ++e) {
    EXPECT_NEAR(std::abs(row_pressure(rows[e]) - row_pressure(expected_rows[e])), 0.0, 1e-4) << e;
  }
}

}  // namespace
}  // namespace orvanta::e2e
