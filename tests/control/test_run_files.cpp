// The files of a run: nothing of the folder is written before the result files are
// created, and the lines meant for output.log until then reach it in their order.
#include <gtest/gtest.h>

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
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "  first line\n");
  EXPECT_EQ(project.read("output.log"), "log of an earlier run\n");
  EXPECT_EQ(project.read("output_result.dat"), "results of an earlier run\n");
  EXPECT_FALSE(project.exists("output_tecplot.plt"));

  files.saved_results_missing = true;  // as the field-only job leaves a missing saved file
  open_output_files(files, 2);
  textio::write_log("third line");
  files.output_log.flush();
  EXPECT_EQ(project.read("output.log"), "  first line\nsecond line\nthird line\n");
  EXPECT_EQ(project.read("output_result.dat"), "");
  for (const char* name : {"output_tecplot.plt", "output_freq_responses.plt", "output_freq_responses_panels.plt",
                           "output_result_saved.dat"}) {
    EXPECT_TRUE(project.exists(name)) << name;
  }
  EXPECT_TRUE(files.saved_results.has_value());
}

TEST(RunFiles, OneContributionPanelMakesNoPanelFile) {
  TempProject project;
  RunFiles files;
  files.folder = project.dir().string();
  open_output_files(files, 1);
  EXPECT_TRUE(project.exists("output_freq_responses.plt"));
  EXPECT_FALSE(project.exists("output_freq_responses_panels.plt"));
  EXPECT_FALSE(project.exists("output_result_saved.dat"));
}

}  // namespace
}  // namespace orvanta
