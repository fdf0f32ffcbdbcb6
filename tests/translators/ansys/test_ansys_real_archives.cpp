// ansys_translator as a program on archives written by other tools: the HyperMesh shell
// model translates, the one with a (19i10) element block is refused with a message; and
// the program's exit status for a stop and for a failed folder read.
#include <gtest/gtest.h>

#include <string>

#include "translators/translator_test_support.h"

namespace orvanta::translators::ansys {
namespace {

using testing::ProjectFolder;
using testing::run_program;

// Test archives live under the data folder given at build time; the trailing slash lets an archive
// name be appended directly.
const std::string kData = std::string(ORVANTA_TEST_DATA_DIR) + "/translators/ansys/";

// Every archive is copied under the name ANSYS_Model.cdb, the one name the translator looks for in
// the folder. copy_file throws if that name already exists, so each folder takes only one archive.
void copy_archive(const ProjectFolder& folder, const std::string& name) {
  std::filesystem::copy_file(kData + name, folder.file("ANSYS_Model.cdb"));
}

TEST(AnsysRealArchives, HyperMeshShellModelTranslates) {
  ProjectFolder folder;
  copy_archive(folder, "mapdl-archive_hypermesh.cdb");
  // The program runs with the folder as its working directory and reads the folder path, ended by
  // a newline, from its standard input.
  const auto result = run_program(ORVANTA_ANSYS_TRANSLATOR_EXE, folder.path(), folder.path().string() + "\n");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  // 80 quadrilaterals on 105 nodes.
  EXPECT_NE(result.out.find("   M, N =          160         105\n Translation from ANSYS to BEM is done!\n"),
            std::string::npos)
      << result.out;
  const std::string dat = folder.read("input.dat");
  // The counts line gives 160 triangles, which is two for each of the 80 quadrilaterals, and 105
  // nodes, with no field points or field cells.
  EXPECT_NE(dat.find("\n       160       105      0     0    1  ! Nos."), std::string::npos);
  EXPECT_NE(dat.find("\n       1  -0.601203000000000D+01   0.298129000000000D+01   0.238556000000000D+01\n"
                     "       2  -0.303231000000000D+01   0.298067000000000D+01   0.238309000000000D+01\n"),
            std::string::npos);
  // With no field data, the file still ends with both field headers and nothing under them.
  EXPECT_TRUE(dat.ends_with(" $ Field Points\n $ Field Cells\n $ End of the File\n"));
  EXPECT_NE(folder.read("input.plt").find("ZONE T=\"Model\", N=         105 , E=         160 "), std::string::npos);
}

TEST(AnsysRealArchives, UnsupportedElementBlockIsRefusedWithAMessage) {
  ProjectFolder folder;
  copy_archive(folder, "mapdl-archive_ErnoRadiation.cdb");
  const auto result = run_program(ORVANTA_ANSYS_TRANSLATOR_EXE, folder.path(), folder.path().string() + "\n");
  // Status 1 marks a stop, and neither output file is created.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(" Element block layout (19i10) is not supported (line 125 of ANSYS_Model.cdb)"),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(folder.exists("input.dat"));
  EXPECT_FALSE(folder.exists("input.plt"));
}

TEST(AnsysProgram, QuotedFolderWithBlanksMissingArchiveAndNoFolder) {
  ProjectFolder parent;
  // The folder name holds a blank and a comma, so it is given in single quotes. The program echoes
  // it without the quotes after three blanks.
  const auto folder = parent.file("my project, v2");
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kData + "mapdl-archive_hypermesh.cdb", folder / "ANSYS_Model.cdb");
  // Appended piece by piece: g++ 12 reports a false -Wrestrict for "text" + string.
  std::string quoted_folder = "'";
  quoted_folder += folder.string();
  quoted_folder += "'\n";
  auto result = run_program(ORVANTA_ANSYS_TRANSLATOR_EXE, parent.path(), quoted_folder);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  std::string folder_line = "\n   ";
  folder_line += folder.string();
  folder_line += '\n';
  EXPECT_NE(result.out.find(folder_line), std::string::npos) << result.out;
  EXPECT_TRUE(std::filesystem::exists(folder / "input.plt"));

  // The parent folder itself holds no archive, so the program stops with status 1.
  result = run_program(ORVANTA_ANSYS_TRANSLATOR_EXE, parent.path(), parent.path().string() + "\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with("  ANSYS archive file (ANSYS_Model.cdb) not found. Program stopped!\n"))
      << result.out;

  // With empty input no folder can be read, so the program ends with status 2 and writes a message
  // on the error stream.
  result = run_program(ORVANTA_ANSYS_TRANSLATOR_EXE, parent.path(), "");
  EXPECT_EQ(result.status, 2);
  EXPECT_FALSE(result.err.empty());
}

}  // namespace
}  // namespace orvanta::translators::ansys
