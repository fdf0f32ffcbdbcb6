// The files of a run: nothing of the folder is written before the result files are
// created, and the lines meant for output.log and output_result.dat until then reach them
// in their order; a write that failed is found when the files are checked or closed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "project_fixture.h"
#include "textio/messages.h"

namespace orvanta {
namespace {

using testing::TempProject;

TEST(RunFiles, ResultFilesAreCreatedOnlyWhenOpenedAndReceiveTheHeldLog) {
  TempProject project;
  project.write("input.fmm", "FMM\n");
  project.write("input.dat", "model\n");
  project.write("output.log", "log of an earlier run\n");
  project.write("output_result.dat", "results of an earlier run\n");
  RunFiles files;
  files.folder = project.dir().string();
  ::testing::internal::CaptureStdout();
  open_input_files(files);
  hold_log_lines(files);
  textio::message(" first line");
  textio::write_log("second line");
  write_all(files, " header of the first frequency");
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "  first line\n header of the first frequency\n");
  EXPECT_FALSE(result_files_created(files));
  EXPECT_EQ(project.read("output.log"), "log of an earlier run\n");
  EXPECT_EQ(project.read("output_result.dat"), "results of an earlier run\n");
  EXPECT_FALSE(project.exists("output_tecplot.plt"));

  files.panels_file_due = true;
  create_result_files(files);
  EXPECT_TRUE(result_files_created(files));
  textio::write_log("third line");
  write_result(files, " first table");
  files.output_log.flush();
  files.output_result.flush();
  EXPECT_EQ(project.read("output.log"),
            "  first line\nsecond line\n header of the first frequency\nthird line\n");
  EXPECT_EQ(project.read("output_result.dat"), " header of the first frequency\n first table\n");
  for (const char* name : {"output_tecplot.plt", "output_freq_responses.plt", "output_freq_responses_panels.plt"}) {
    EXPECT_TRUE(project.exists(name)) << name;
  }
}

TEST(RunFiles, OneContributionPanelMakesNoPanelFile) {
  TempProject project;
  RunFiles files;
  files.folder = project.dir().string();
  create_result_files(files);
  EXPECT_TRUE(project.exists("output_freq_responses.plt"));
  EXPECT_FALSE(project.exists("output_freq_responses_panels.plt"));
}

textio::InputFailure failure_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const textio::InputFailure& failure) {
    return failure;
  }
  return textio::InputFailure{};
}

// A run whose result files hold the lines of its start and one whole frequency.
void write_first_frequency(RunFiles& files) {
  hold_log_lines(files);
  textio::write_log("start of the run");
  mark_whole_frequency(files);
  create_result_files(files);
  textio::write_log("log of frequency 1");
  write_result(files, " results of frequency 1");
  files.output_tecplot << "zone of frequency 1\n";
  check_result_files_written(files, "at frequency no. 1");
  mark_whole_frequency(files);
}

// Buffered writes that fail show only at a flush; the check names the file and when, and
// cuts every result file back to the last whole frequency, output.log taking the reason
// after it.
TEST(RunFiles, AFailedWriteAtTheCheckCutsEveryFileBackToTheLastWholeFrequency) {
  TempProject project;
  {
    RunFiles files;
    files.folder = project.dir().string();
    write_first_frequency(files);
    textio::write_log("log of frequency 2");
    write_result(files, " results of frequency 2");
    files.output_tecplot << "zone of frequency 2\n";
    files.output_freq_responses << "response of frequency 2\n";
    files.output_tecplot.setstate(std::ios::badbit);
    const textio::InputFailure failure = failure_of([&] { check_result_files_written(files, "at frequency no. 2"); });
    EXPECT_EQ(failure.file, project_file_name(files, "output_tecplot.plt"));
    EXPECT_EQ(failure.cause, "the file cannot be written at frequency no. 2");
    EXPECT_EQ(textio::log_stream(), &files.output_log);
    log_stop_reason(files, "the reason");
  }
  EXPECT_EQ(project.read("output_result.dat"), " results of frequency 1\n");
  EXPECT_EQ(project.read("output_tecplot.plt"), "zone of frequency 1\n");
  EXPECT_EQ(project.read("output_freq_responses.plt"), "");
  EXPECT_EQ(project.read("output.log"), "start of the run\nlog of frequency 1\nthe reason\n");
}

// The close finds what the last flush left unwritten, output.log last; files closed
// before it are cut back too.
TEST(RunFiles, AFailedWriteAtTheCloseTakesTheClosingLinesOffEveryFile) {
  TempProject project;
  {
    RunFiles files;
    files.folder = project.dir().string();
    write_first_frequency(files);
    write_result(files, " closing line");
    textio::write_log(" closing line");
    files.output_log.setstate(std::ios::badbit);
    const textio::InputFailure failure = failure_of([&] { close_result_files(files, "at the end of the run"); });
    EXPECT_EQ(failure.file, project_file_name(files, "output.log"));
    EXPECT_EQ(failure.cause, "the file cannot be written at the end of the run");
    EXPECT_FALSE(files.output_result.is_open());
  }
  EXPECT_EQ(project.read("output_result.dat"), " results of frequency 1\n");
  EXPECT_EQ(project.read("output.log"), "start of the run\nlog of frequency 1\n");

  RunFiles files;
  files.folder = project.dir().string();
  write_first_frequency(files);
  close_result_files(files, "at the end of the run");
  EXPECT_FALSE(files.output_log.is_open());
  EXPECT_EQ(textio::log_stream(), nullptr);
}

// A reason of a stop that the disk takes only part of is taken off again, with the lines
// of the stopped frequency before it (the disk took only part of them as well), so that
// output.log ends on the last whole frequency. The file size limit makes the disk full.
TEST(RunFiles, AReasonThatCannotBeWrittenWholeIsTakenOffAgain) {
  TempProject project;
  const std::string kept = "start of the run\nlog of frequency 1\n";
  {
    RunFiles files;
    files.folder = project.dir().string();
    write_first_frequency(files);
    textio::write_log("log of frequency 2");
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const auto signal_handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kept.size() + 5, unlimited.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    log_stop_reason(files, "a reason longer than five bytes");
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, signal_handler);
    EXPECT_FALSE(files.output_log.is_open());
  }
  EXPECT_EQ(project.read("output.log"), kept);
}

}  // namespace
}  // namespace orvanta
