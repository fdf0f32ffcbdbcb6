// The project folder typed on standard input and the paths of the folder's files.
#include <gtest/gtest.h>

#include <sstream>

#include "textio/project_folder.h"
#include "textio/stop.h"

namespace orvanta::textio {
namespace {

TEST(ProjectFolder, TypedForms) {
  const std::string long_path = "/data/" + std::string(400, 'x') + "/run";
  struct Case {
    std::string typed;
    std::string folder;
  };
  const Case cases[] = {
      {"/home/user/projects/sphere\n", "/home/user/projects/sphere"},  // slashes belong to the path
      {"   /tmp/a   \n", "/tmp/a"},
      {"/tmp/a b\n", "/tmp/a"},                                          // a blank ends an unquoted path
      {"'/tmp/with blanks, and commas/x'\n", "/tmp/with blanks, and commas/x"},
      {"\"/tmp/it's\"\n", "/tmp/it's"},
      {"'/tmp/it''s'\n", "/tmp/it's"},                                   // a doubled quote is one quote
      {"'/tmp/trailing   '\n", "/tmp/trailing"},
      {"/tmp/windows\r\n", "/tmp/windows"},
      {"\n\n/tmp/after/blank/lines\n", "/tmp/after/blank/lines"},
      {long_path + "\n", long_path},                                     // no length limit
  };
  for (const auto& c : cases) {
    std::istringstream in(c.typed);
    EXPECT_EQ(read_project_folder(in), c.folder) << c.typed;
  }
}

TEST(ProjectFolder, EndOfInputIsAReaderFailure) {
  std::istringstream in("");
  EXPECT_THROW(read_project_folder(in), InputFailure);
}

TEST(ProjectFolder, FilePaths) {
  EXPECT_EQ(project_file("/tmp/run", "input.dat"), std::filesystem::path("/tmp/run/input.dat"));
  EXPECT_EQ(project_file("/tmp/run/", "input.dat"), std::filesystem::path("/tmp/run/input.dat"));
  EXPECT_EQ(project_file("", "input.fmm"), std::filesystem::path("/input.fmm"));
}

}  // namespace
}  // namespace orvanta::textio
