// The solver program's run sequence: the thread-count rule, the project folder on standard
// input, stops, reader and platform failures and their exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

TEST(SolverRun, ThreadCountRule) {
  struct Case {
    const char* requested;
    const char* environment;
    const char* record;
  };
  const Case cases[] = {
      {"0", "OMP_NUM_THREADS=6", "  Number of CPU threads to be used   =            3"},
      {"-3", "OMP_NUM_THREADS=8", "  Number of CPU threads to be used   =            4"},
      {"9", "OMP_NUM_THREADS=8", "  Number of CPU threads to be used   =            4"},
      {"0", "OMP_NUM_THREADS=3", "  Number of CPU threads to be used   =            1"},
      {"3", "OMP_NUM_THREADS=3", "  Number of CPU threads to be used   =            3"},
      {"2", "OMP_NUM_THREADS=6", "  Number of CPU threads to be used   =            2"},
  };
  for (const auto& c : cases) {
    SolverRun run;
    run.write("input.dat", sphere_input(std::string("Complete 4 ") + c.requested, "100 100 1 0 0"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run(run.project().string(), c.environment);
    EXPECT_EQ(outcome.status, 0) << c.requested;
    EXPECT_NE(outcome.out.find(std::string(c.record) + "\n"), std::string::npos) << c.requested << outcome.out;
  }
}

// Waiting threads sleep unless the user sets OMP_WAIT_POLICY. The OpenMP run time shows
// the settings it started with (OMP_DISPLAY_ENV) on standard error; the last display is
// that of the image that did the run.
TEST(SolverRun, WaitingThreadsYieldUnlessTheUserChooses) {
  const auto last_value = [](const std::string& err, const std::string& name) {
    const std::size_t at = err.rfind(name + " = '");
    if (at == std::string::npos) return std::string("(none)");
    const std::size_t start = at + name.size() + 4;
    return err.substr(start, err.find('\'', start) - start);
  };
  const auto displays = [](const std::string& err) {
    std::size_t count = 0;
    const std::string begin = "OPENMP DISPLAY ENVIRONMENT BEGIN";
    for (std::size_t at = err.find(begin); at != std::string::npos; at = err.find(begin, at + 1)) ++count;
    return count;
  };
  struct Case {
    const char* environment;
    const char* policy;
    bool spins;  // a waiting thread spins before it sleeps (the run time's spin count is not 0)
    std::size_t displays;
  };
  const Case cases[] = {
      {"env -u OMP_WAIT_POLICY", "PASSIVE", false, 2},  // set, then the program restarted itself
      {"env OMP_WAIT_POLICY=ACTIVE", "ACTIVE", true, 1},
      {"env OMP_WAIT_POLICY=passive", "PASSIVE", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    SolverRun run;
    run.write("input.dat", sphere_input("Complete 3 2", "100 100 1 0 0"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome =
        run.run(run.project().string(), std::string(c.environment) + " OMP_DISPLAY_ENV=VERBOSE OMP_NUM_THREADS=2");
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_EQ(boundary_rows(run.read("output_result.dat")).size(), 80u);
    EXPECT_EQ(last_value(outcome.err, "OMP_WAIT_POLICY"), c.policy) << outcome.err;
    EXPECT_EQ(last_value(outcome.err, "GOMP_SPINCOUNT") != "0", c.spins) << outcome.err;
    EXPECT_EQ(displays(outcome.err), c.displays) << outcome.err;
    EXPECT_NE(outcome.out.find("  Solution is done!"), std::string::npos);
  }
}

TEST(SolverRun, MissingInputFileStopsBeforeAnyOutputFile) {
  SolverRun run;
  run.write("input.dat", sphere_input("Complete 4 1", "100 100 1 0 0"));
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.ends_with("  Input file(s) not found. Program stopped!\n")) << outcome.out;
  EXPECT_EQ(std::distance(fs::directory_iterator(run.project()), fs::directory_iterator()), 1);
}

TEST(SolverRun, QuotedFolderWithBlanksAndCarriageReturns) {
  SolverRun run;
  const fs::path folder = run.project() / "my project";
  fs::create_directories(folder);
  std::string input = sphere_input("Complete 4 1", "100 100 1 0 0");
  std::string with_cr;
  for (char c : input) with_cr += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  std::ofstream(folder / "input.dat") << with_cr;
  std::ofstream(folder / "input.fmm") << fmm_file;
  const Outcome outcome = run.run("  '" + folder.string() + "'  \r");
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_TRUE(fs::exists(folder / "output_result.dat"));
}

TEST(SolverRun, StopsAndFailuresEndWithTheirStatus) {
  {
    SolverRun run;  // a stop of an input check: text on the console only, status 1
    run.write("input.dat", sphere_input("Complete 4 1", "500 100 2 0 0"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.ends_with("            1\n Freq1 > Freq2; Check input.dat file!\n")) << outcome.out;
    EXPECT_EQ(run.read("output.log").find("Freq1 > Freq2"), std::string::npos);
  }
  {
    SolverRun run;  // a conversion failure: one line on standard error, status 2
    run.write("input.dat", sphere_input("Complete 4 1", "100 100 1 0 0", "(1.0, x)"));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("input.dat"), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
  }
  {
    SolverRun run;  // an output file that cannot be created: a platform failure
    run.write("input.dat", sphere_input("Complete 4 1", "100 100 1 0 0"));
    run.write("input.fmm", fmm_file);
    fs::create_directories(run.project() / "output_result.dat");
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("output_result.dat"), std::string::npos) << outcome.err;
  }
  {
    SolverRun run;  // no folder on standard input: a reader failure
    const Outcome outcome = run.run("");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_FALSE(outcome.err.empty());
  }
}

// One warning before the first frequency when nothing excites the field; none when a
// value is given, nor for the forming of a transfer matrix, which the values do not enter.
TEST(SolverRun, WarnsOnceWhenNothingExcitesTheField) {
  const std::string warning =
      "  Warning: Nothing excites the sound field (every given pressure and velocity is zero, and there is no "
      "incident wave or source); all results will be zero.\n";
  struct Case {
    const char* job_line;
    const char* velocity;
    bool warned;
  };
  const Case cases[] = {
      {"Complete 4 1", "(0.0, 0.0)", true},
      {"Complete 3 1", "(0.0, 0.0)", true},
      {"Complete 3 1", "(0.0, 1.0)", false},
      {"ATM 3 1", "(0.0, 0.0)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.job_line) + " " + c.velocity);
    SolverRun run;
    run.write("input.dat", sphere_input(c.job_line, "100 200 2 0 0", c.velocity, 1, 1, FieldRing{2.0, 4}));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run();
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    for (const std::string& text : {outcome.out, run.read("output.log")}) {
      const auto at = text.find(warning);
      EXPECT_EQ(at != std::string::npos, c.warned);
      if (at == std::string::npos) continue;
      EXPECT_LT(at, text.find("Freq. No."));
      EXPECT_EQ(text.find(warning, at + 1), std::string::npos);
    }
  }
}

// The high-frequency approximation leaves incident sound out of the boundary values: a run
// that solves so with incident sound is told once, before the first frequency; a radiation
// run and the other solvers are not.
TEST(SolverRun, HighFrequencySolveWarnsOnceThatItLeavesIncidentSoundOut) {
  const std::string warning =
      "  Warning: The high-frequency approximation leaves incident sound out of the boundary values (a rigid or "
      "soft body then scatters nothing); the incident field is added at the field points only.\n";
  const FieldRing ring{2.0, 4};
  std::string field_groups;
  for (int f = 0; f < 2; ++f) {
    field_groups += "Field group\n";
    for (int i = 1; i <= 2 * ring.points; ++i) field_groups += std::to_string(i) + " (1.0, 0.0) (0.0, 0.0)\n";
  }
  struct Case {
    const char* name;
    const char* job_line;
    const char* sources;  // the lines between the counts and the medium
    bool warned;
  };
  const Case cases[] = {
      {"plane wave", "Complete 4 1", "1 0\n(1.0, 0.0) 1 0 0\n0 0", true},
      {"monopole", "Complete 4 1", "0 0\n1 0\n(1.0, 0.0) 5 0 0", true},
      {"input.inc", "Complete 4 1", "0 1\n0 0", true},
      {"plane wave, transfer-matrix job", "ATM 4 1", "1 0\n(1.0, 0.0) 1 0 0\n0 0", true},
      {"plane wave of no amplitude", "Complete 4 1", "1 0\n(0.0, 0.0) 1 0 0\n0 0", false},
      {"radiation", "Complete 4 1", "0 0\n0 0", false},
      {"plane wave, conventional solve", "Complete 3 1", "1 0\n(1.0, 0.0) 1 0 0\n0 0", false},
      // The field-only job solves nothing: its saved solution holds what was scattered.
      {"plane wave, field-only job", "Field 4 1", "1 0\n(1.0, 0.0) 1 0 0\n0 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto input_for = [&](const char* job_line) {
      std::string input = sphere_input(job_line, "100 200 2 0 0", "(0.0, 0.0)", 1, 1, ring);
      const std::string no_sources = "\n0 0\n0 0\n343.0";
      std::string sources = "\n";
      sources.append(c.sources).append("\n343.0");
      return input.replace(input.find(no_sources), no_sources.size(), sources);
    };
    SolverRun run;
    run.write("input.fmm", fmm_file);
    run.write("input.inc", field_groups);
    if (std::string_view(c.job_line).starts_with("Field")) {
      run.write("input.dat", input_for("Complete 3 1"));
      ASSERT_EQ(run.run().status, 0);
      run.write("output_result_saved.dat", run.read("output_result.dat"));
    }
    run.write("input.dat", input_for(c.job_line));
    const Outcome outcome = run.run();
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    for (const std::string& text : {outcome.out, run.read("output.log")}) {
      const auto at = text.find(warning);
      EXPECT_EQ(at != std::string::npos, c.warned) << text;
      if (at == std::string::npos) continue;
      EXPECT_LT(at, text.find("Freq. No."));
      EXPECT_EQ(text.find(warning, at + 1), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvanta::e2e
