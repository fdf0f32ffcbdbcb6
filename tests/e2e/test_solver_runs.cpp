// The solver program's run sequence: the thread-count rule, the project folder on standard
// input, stops, reader and platform failures and their exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
}  // namespace orvanta::e2e
