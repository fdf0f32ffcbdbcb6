// Result files that cannot be created or written: a run creates its result files all or
// none, so one that cannot be created leaves every file of the folder as it was; a write
// that fails (a full disk) ends the run with status 2 naming the file and the frequency,
// never with the normal end, and cuts every result file back to the last frequency that
// was written whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
// another one; nor is the missing target of a link in a result file's place.
TEST(UnwritableResults, NoFileIsLeftBehindByARunThatCannotCreateAnother) {
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", with_panels("Complete 3 1"));
  fs::create_directory(run.project() / "output.log");
  fs::create_symlink("tecplot_target.plt", run.project() / "output_tecplot.plt");
  const auto before = run.files();
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_EQ(outcome.err, cannot_be_created(run, "output.log"));
  EXPECT_TRUE(run.files() == before);
  EXPECT_FALSE(fs::exists(run.project() / "tecplot_target.plt"));
  EXPECT_TRUE(fs::is_symlink(run.project() / "output_tecplot.plt"));
}

// Every result file that cannot be created is named, the last in the failure's line and
// those before it in lines of their own, so that one run tells all there is to mend.
TEST(UnwritableResults, EveryFileThatCannotBeCreatedIsNamed) {
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", with_panels("Complete 3 1"));
  for (const char* name : {"output_result.dat", "output_freq_responses_panels.plt", "output.log"}) {
    fs::create_directory(run.project() / name);
  }
  const auto before = run.files();
  const Outcome outcome = run.run();
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_EQ(outcome.err, cannot_be_created(run, "output_result.dat") +
                             cannot_be_created(run, "output_freq_responses_panels.plt") +
                             cannot_be_created(run, "output.log"));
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
// ends at the first frequency's check with status 2, naming the file; output_result.dat
// is cut back to what it held before the frequency.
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
      {"forming the transfer matrix", one_panel("ATM 3 1"), "output_ATM_saved.dat"},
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
    if (std::string(c.full) != "output_ATM_saved.dat") run.write("output_ATM_saved.dat", saved_matrix);
    fs::create_symlink("/dev/full", run.project() / c.full);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 2) << outcome.out;
    EXPECT_EQ(outcome.err, (run.project() / c.full).string() + ": the file cannot be written at frequency no. 1\n");
    EXPECT_EQ(outcome.out.find("Program ended normally"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("Freq. No. =   2"), std::string::npos) << outcome.out;
    if (std::string(c.full) != "output_result.dat") {
      EXPECT_EQ(run.read("output_result.dat").find("Freq. No."), std::string::npos) << run.read("output_result.dat");
    }
    // output.log keeps the lines of the run's start, and the reason after them.
    if (std::string(c.full) != "output.log") {
      const std::string log = run.read("output.log");
      EXPECT_NE(log.find(" Number of CPU threads to be used"), std::string::npos) << log;
      EXPECT_EQ(log.find("Freq. No."), std::string::npos) << log;
      EXPECT_TRUE(log.ends_with(outcome.err)) << log;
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

// Where each frequency's block of output_result.dat starts (its empty line), and where the
// closing block starts, in the text of a finished run.
std::vector<std::size_t> block_starts(const std::string& result) {
  std::vector<std::size_t> starts;
  for (auto at = result.find("\n     ~~~"); at != std::string::npos; at = result.find("\n     ~~~", at + 1)) {
    starts.push_back(at);
  }
  return starts;
}

// The first `count` lines of `text`.
std::string first_lines(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count && end != std::string::npos; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// The result files of a run with the file size limited so that writes fail at a chosen
// place of output_result.dat, inside a frequency or in the closing lines: each file ends
// on the last whole frequency (the response and panel tables with as many rows as
// output_result.dat has blocks), no file says the run ended normally, and output.log
// ends with the reason.
TEST(UnwritableResults, AFailedWriteCutsEveryFileBackToTheLastWholeFrequency) {
  SolverRun reference;
  reference.write("input.fmm", fmm_file);
  reference.write("input.dat", sphere_input("Complete 3 1", "50 150 3 0 0", "(1.0, 0.0)", 1, 2, ring));
  // One thread, as the runs below: the digits of the results are then the same each time.
  ASSERT_EQ(reference.run(reference.project().string(), "OMP_NUM_THREADS=1").status, 0);
  const std::string result = reference.read("output_result.dat");
  const std::vector<std::size_t> starts = block_starts(result);  // frequencies 1 to 3 and the closing block
  ASSERT_EQ(starts.size(), 4u);
  // Every other file stays under each limit below (the Tecplot file is written at the last
  // frequency only), so that output_result.dat is the file that fails.
  for (const char* name : {"output.log", "output_freq_responses.plt", "output_freq_responses_panels.plt"}) {
    ASSERT_LT(reference.read(name).size(), starts[1]) << name;
  }
  ASSERT_LT(reference.read("output_tecplot.plt").size(), starts[3] - 1);
  struct Case {
    const char* where;
    std::size_t limit;
    std::size_t whole_frequencies;
    const char* when;
  };
  const Case cases[] = {
      {"first byte of frequency 2", starts[1], 1, "at frequency no. 2"},
      {"inside a row of frequency 2", starts[1] + 1445, 1, "at frequency no. 2"},
      {"last byte of frequency 3", starts[3] - 1, 2, "at frequency no. 3"},
      {"closing lines before the end line", starts[3] + 10, 3, "at the end of the run"},
      {"last byte of the end line", result.size() - 1, 3, "at the end of the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    SolverRun run;
    run.write("input.fmm", reference.read("input.fmm"));
    run.write("input.dat", reference.read("input.dat"));
    const Outcome outcome = run.run_with_file_size_limit(c.limit);
    const std::string reason = (run.project() / "output_result.dat").string() + ": the file cannot be written " + c.when;
    EXPECT_EQ(outcome.status, 2) << outcome.out;
    EXPECT_EQ(outcome.err, reason + "\n");
    EXPECT_EQ(outcome.out.find("Program ended normally"), std::string::npos) << outcome.out;
    const std::string kept = run.read("output_result.dat");
    EXPECT_EQ(kept.size(), starts[c.whole_frequencies]);
    EXPECT_TRUE(kept == result.substr(0, starts[c.whole_frequencies]));
    EXPECT_EQ(run.read("output_freq_responses.plt"),
              first_lines(reference.read("output_freq_responses.plt"), 1 + c.whole_frequencies));
    EXPECT_EQ(run.read("output_freq_responses_panels.plt"),
              first_lines(reference.read("output_freq_responses_panels.plt"), 2 + c.whole_frequencies));
    // The Tecplot file holds the last frequency alone.
    EXPECT_EQ(run.read("output_tecplot.plt").empty(), c.whole_frequencies < 3);
    const std::string log = run.read("output.log");
    EXPECT_TRUE(log.ends_with("\n" + reason + "\n")) << log;
    EXPECT_EQ(log.find("Program ended normally"), std::string::npos);
    EXPECT_EQ(log.find("Total CPU time"), std::string::npos);
    const std::string next_header = "Freq. No. =   " + std::to_string(c.whole_frequencies + 1);
    EXPECT_EQ(log.find(next_header), std::string::npos) << log;
  }
}

// The transfer matrices of the forming job are cut back with the other result files: a
// write that fails halfway through the second frequency's matrix leaves in the matrix
// file, as in output_result.dat, what the first frequency wrote.
TEST(UnwritableResults, AFailedWriteCutsTheTransferMatricesBackToo) {
  SolverRun reference;
  reference.write("input.fmm", fmm_file);
  reference.write("input.dat", one_panel("ATM 3 1"));
  ASSERT_EQ(reference.run(reference.project().string(), "OMP_NUM_THREADS=1").status, 0);
  const std::string result = reference.read("output_result.dat");
  const std::string matrices = reference.read("output_ATM_saved.dat");
  const std::vector<std::size_t> starts = block_starts(result);  // frequencies 1 and 2 and the closing block
  ASSERT_EQ(starts.size(), 3u);
  const std::size_t second_matrix = matrices.find("\n           2  0.1500E+03") + 1;
  ASSERT_GT(second_matrix, 0u);
  // Every file takes the first frequency whole, and the matrix file half its second block;
  // output_result.dat may fail too, and is then the file named.
  const std::size_t limit = (second_matrix + matrices.size()) / 2;
  ASSERT_LT(starts[1], limit);
  for (const char* name : {"output.log", "output_freq_responses.plt", "output_tecplot.plt"}) {
    ASSERT_LT(reference.read(name).size(), limit) << name;
  }
  const char* failing = starts[2] > limit ? "output_result.dat" : "output_ATM_saved.dat";
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", reference.read("input.dat"));
  const Outcome outcome = run.run_with_file_size_limit(limit);
  EXPECT_EQ(outcome.status, 2) << outcome.out;
  EXPECT_EQ(outcome.err, (run.project() / failing).string() + ": the file cannot be written at frequency no. 2\n");
  EXPECT_TRUE(run.read("output_ATM_saved.dat") == matrices.substr(0, second_matrix));
  EXPECT_TRUE(run.read("output_result.dat") == result.substr(0, starts[1]));
}

// A file that a failed write leaves short of the lines of the run's start is emptied
// rather than left ending inside a line (or padded out to where the lines would end):
// output.log then holds the reason of the stop alone.
TEST(UnwritableResults, AFileShortOfTheLinesOfTheStartIsEmptied) {
  SolverRun run;
  run.write("input.fmm", fmm_file);
  run.write("input.dat", one_panel("Complete 3 1"));
  // Below the welcome and the banner that output.log starts with, above the reason.
  const std::size_t limit = 400;
  const std::string reason =
      (run.project() / "output_result.dat").string() + ": the file cannot be written at frequency no. 1\n";
  ASSERT_LT(reason.size(), limit);
  const Outcome outcome = run.run_with_file_size_limit(limit);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, reason);
  EXPECT_EQ(run.read("output.log"), reason);
  EXPECT_EQ(run.read("output_result.dat"), "");
}

}  // namespace
}  // namespace orvanta::e2e
