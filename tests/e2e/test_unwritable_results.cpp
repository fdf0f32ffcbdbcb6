// Result files that cannot be created or written: a run creates its result files all or
// none, so one that cannot be created leaves every file of the folder as it was; a write
// that fails (a full disk) ends the run with status 2 naming the file and the frequency,
// never with the normal end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "solver_run_fixture.h"

namespace orvanta::e2e {
namespace {

const FieldRing ring{2.0, 6};

// A complete job with two contribution panels, so that every result file is written.
std::string with_panels(const std::string& job_line) {
  return sphere_input(job_line, "50 150 2 0 0", "(1.0, 0.0)", 1, 2, ring);
}

std::string one_panel(const std::string& job_line) {
  return sphere_input(job_line, "50 150 2 0 0", "(1.0, 0.0)", 1, 1, ring);
}

std::string cannot_be_created(const SolverRun& run, const std::string& name) {
  return (run.project() / name).string() + ": the file cannot be created\n";
}

TEST(UnwritableResults, AFileThatCannotBeCreatedLeavesTheFolderAsItWas) {
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", with_panels("Complete 3 1"));
  ASSERT_EQ(run.run().status, 0);
  for (const char* name : {"output_result.dat", "output_tecplot.plt", "output_freq_responses.plt",
                           "output_freq_responses_panels.plt", "output.log"}) {
    SCOPED_TRACE(name);
    const std::string kept = run.read(name);
    fs::remove(run.project() / name);
    fs::create_directory(run.project() / name);
    const auto before = run.files();
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2) << outcome.out;
    EXPECT_EQ(outcome.err, cannot_be_created(run, name));
    EXPECT_EQ(outcome.out.find("Program ended normally"), std::string::npos);
    EXPECT_TRUE(run.files() == before);
    fs::remove(run.project() / name);
    run.write(name, kept);
  }
}

// A result file that was not there is not left behind, empty, by a run that cannot create
// another one.
TEST(UnwritableResults, NoFileIsLeftBehindByARunThatCannotCreateAnother) {
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", with_panels("Complete 3 1"));
  fs::create_directory(run.project() / "output.log");
  const auto before = run.files();
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_EQ(outcome.err, cannot_be_created(run, "output.log"));
  EXPECT_TRUE(run.files() == before);
}

// The transfer matrix of the forming job is a result of its run like the others.
TEST(UnwritableResults, ATransferMatrixFileThatCannotBeCreatedKeepsTheEarlierResults) {
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", one_panel("Complete 3 1"));
  ASSERT_EQ(run.run().status, 0);
  run.write("input.dat", one_panel("ATM 3 1"));
  fs::create_directory(run.project() / "output_ATM_saved.dat");
  const auto before = run.files();
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_EQ(outcome.err, cannot_be_created(run, "output_ATM_saved.dat"));
  EXPECT_TRUE(run.files() == before);
}

// Each result file in turn on a device whose every write fails, in every job: the run
// ends at the first frequency's check with status 2, naming the file; what the other
// files were given stays in them.
TEST(UnwritableResults, AWriteThatFailsEndsTheRunNamingTheFileAndTheFrequency) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  struct Case {
    const char* job;
    std::string input_dat;
    const char* full;  // the file whose writes fail
  };
  const Case cases[] = {
      {"complete job", with_panels("Complete 3 1"), "output.log"},
      {"complete job", with_panels("Complete 3 1"), "output_result.dat"},
      {"complete job", with_panels("Complete 3 1"), "output_freq_responses.plt"},
      {"complete job", with_panels("Complete 3 1"), "output_freq_responses_panels.plt"},
      {"high-frequency solve", with_panels("Complete 4 1"), "output_result.dat"},
      {"field-only job", one_panel("Field 3 1"), "output_result.dat"},
      {"forming the transfer matrix", one_panel("ATM 3 1"), "output_result.dat"},
      {"applying the transfer matrix", one_panel("Use 3 1"), "output_freq_responses.plt"},
  };
  SolverRun solved;  // the saved solution and the transfer matrix that two of the jobs read
  solved.write("input.fmm", fmm_file);
  solved.write("input.dat", one_panel("Complete 3 1"));
  ASSERT_EQ(solved.run().status, 0);
  const std::string saved_results = solved.read("output_result.dat");
  solved.write("input.dat", one_panel("ATM 3 1"));
  ASSERT_EQ(solved.run().status, 0);
  const std::string saved_matrix = solved.read("output_ATM_saved.dat");

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.job) + ", " + c.full);
    SolverRun run;
    run.write("input.fmm", fmm_file);
    run.write("input.dat", c.input_dat);
    run.write("output_result_saved.dat", saved_results);
    run.write("output_ATM_saved.dat", saved_matrix);
    fs::create_symlink("/dev/full", run.project() / c.full);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2) << outcome.out;
    EXPECT_EQ(outcome.err, (run.project() / c.full).string() + ": the file cannot be written at frequency no. 1\n");
    EXPECT_EQ(outcome.out.find("Program ended normally"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("Freq. No. =   2"), std::string::npos) << outcome.out;
    if (std::string(c.full) != "output_result.dat") {
      EXPECT_NE(run.read("output_result.dat").find("  Sound power (W) radiated by structure"), std::string::npos);
    }
  }
}

// The Tecplot file of a run that writes only its last frequency fails there.
TEST(UnwritableResults, ATecplotFileWrittenAtTheLastFrequencyFailsThere) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", one_panel("Complete 3 1"));
  fs::create_symlink("/dev/full", run.project() / "output_tecplot.plt");
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_EQ(outcome.err,
            (run.project() / "output_tecplot.plt").string() + ": the file cannot be written at frequency no. 2\n");
  EXPECT_EQ(outcome.out.find("Program ended normally"), std::string::npos);
  // The reason stands in output.log too.
  EXPECT_TRUE(run.read("output.log").ends_with(outcome.err)) << run.read("output.log");
}

}  // namespace
}  // namespace orvanta::e2e
