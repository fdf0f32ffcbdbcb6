// ansys_translator on hand-made archives: exact input.dat and input.plt of a model with
// both quadrilateral cuts, a triangle, out-of-order node records, a field mesh and loads;
// the archives it refuses and what it says about them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "translators/ansys/archive_records.h"
#include "translators/ansys/translate_ansys_archive.h"
#include "translators/translator_test_support.h"

namespace orvanta::translators::ansys {
namespace {

using testing::kFieldSquareInputDat;
using testing::kFieldSquareInputPlt;
using testing::kHeaderRecordsAfterCounts;
using testing::Outcome;
using testing::ProjectFolder;

// Builds a node record in the (3i8,6e16.9) layout. The number and two zero integers fill columns
// 1-24, then x, y and z follow in 16-column fields from column 25. For example, node_line(6, 2.5,
// 1, 0) puts " 2.500000000E+00" in columns 25-40. The tests below edit records at these offsets.
std::string node_line(int number, double x, double y, double z) {
  char text[128];
  std::snprintf(text, sizeof text, "%8d%8d%8d%16.9E%16.9E%16.9E", number, 0, 0, x, y, z);
  return std::string(text) + "\n";
}

// An element record of the (19i8) block: type 1, four nodes, the element number and corners.
std::string element_line(int number, int n1, int n2, int n3, int n4, int node_count = 4) {
  // Writes fifteen 8-column fields of the 19 the layout allows, and the record simply ends there.
  // A triangle is written as a quadrilateral with its last corner repeated, as element 3 (3, 6, 4,
  // 4) is.
  char text[160];
  std::snprintf(text, sizeof text, "%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d%8d", 1, 1, 1, 1, 0, 0, 0, 0, node_count,
                0, number, n1, n2, n3, n4);
  return std::string(text) + "\n";
}

// The record of an element with fewer than four nodes, as the archive writes it: it ends
// after its nodes.
std::string short_element_line(int number, const std::vector<int>& nodes) {
  // Each value is right-aligned in 8 columns, as in element_line, so only the missing corner
  // fields differ from a full record.
  std::string text;
  for (const int value : {1, 1, 1, 1, 0, 0, 0, 0, static_cast<int>(nodes.size()), 0, number}) {
    text += std::string(8 - std::to_string(value).size(), ' ') + std::to_string(value);
  }
  for (const int node : nodes) text += std::string(8 - std::to_string(node).size(), ' ') + std::to_string(node);
  return text + "\n";
}

// Six model nodes (records of nodes 4 and 5 swapped), four field points; elements 2, 1
// and 3 (a rectangle cut on its tie, a quadrilateral with the shorter diagonal 2-6, a
// triangle), then the field cell 4.
std::string sample_archive() {
  return "/COM, hand-made archive\n"
         "/PREP7\n"
         "*IF,_CDRDOFF,EQ,1,THEN     !if solid model was read in\n"
         "_CDRDOFF=             !reset flag, numoffs already performed\n"
         "*ELSE              !offset database for the following FE model\n"
         "NUMOFF,ELEM,       4\n"
         "NUMOFF,NODE,      10\n"
         "NUMOFF,TYPE,       1\n"
         "*ENDIF\n"
         "ET,       1,181\n"
         "NBLOCK,6,SOLID,      10,      10\n"
         "(3i8,6e16.9)\n" +
         node_line(1, 0, 0, 0) + node_line(2, 2, 0, 0) + node_line(3, 2, 1, 0) + node_line(5, 3, 0, 0) +
         node_line(4, 0, 1, 0) + node_line(6, 2.5, 1, 0) + node_line(7, 0, 0, 1) + node_line(8, 1, 0, 1) +
         node_line(9, 1, 1, 1) + node_line(10, 0, 1, 1) +
         "N,R5.3,LOC,     -1,\n"
         "EBLOCK,19,SOLID,       4\n"
         "(19i8)\n" +
         element_line(2, 2, 5, 6, 3) + element_line(1, 1, 2, 3, 4) + element_line(3, 3, 6, 4, 4) +
         element_line(4, 7, 8, 9, 10) +
         "      -1\n"
         "CMBLOCK,FIELDCELLS,ELEM,       2  ! users element component definition\n"
         "(8i10)\n"
         "         4        -4\n"
         "CMBLOCK,FIELDPOINTS,NODE,       2  ! users node component definition\n"
         "(8i10)\n"
         "         7       -10\n"
         "SFE,       1,   1,PRES, 1,R5.0\n"
         "  1.00000000      2.00000000      3.00000000      4.00000000    \n"
         "SFE,       1,   1,PRES, 2,R5.0\n"
         "  9.00000000      9.00000000      9.00000000      9.00000000    \n"
         "SFE,       3,   1,CONV, 1,R5.0\n"
         "  7.00000000      7.00000000      7.00000000      7.00000000    \n"
         "SFE,       3,   1,PRES, 0,R5.0\n"
         " -1.00000000     -1.00000000     -1.00000000     -1.00000000    \n"
         "FINISH\n";
}

// Element 2 (corners 2, 5, 6, 3) is written first, as its record comes first. Its diagonal 2-6
// (about 1.12) is shorter than 5-3 (about 1.41), which gives triangles 1 and 2. Element 1 is a 2
// by 1 rectangle whose diagonals tie, so it is cut on 2-4; triangles 3 and 4 carry 2.5, the mean
// of its face-1 PRES values 1 to 4. Element 3 collapses to triangle 5, carrying -1. Neither the
// face-2 PRES 9s nor the CONV 7s show up. Nodes are listed in number order, although the records
// of nodes 4 and 5 are swapped.
const std::string kExpectedInputDat =
    std::string(
        " A BEM Model Built with ANSYS(R) for Acoustic Wave Analysis,         05-MAR-24\n"
        "  Complete      1         1             ! Job Type (Complete/Field Only/ATM/Use ATM); Solver "
        "(1=FMM/2=ACA/3=CBEM/4=HFBEM); No. threads\n"
        "      Full      0      0.d0             ! Problem Space, Symmetry Plane, Symmetry Plane Property "
        "(1=Rigid/-1=Soft)\n"
        "         5         6      4     1    1  ! Nos. of Boundary Elements/Nodes and Field Points/Cells, No. of "
        "panels\n") +
    kHeaderRecordsAfterCounts +
    " $ Nodes:\n"
    "       1   0.000000000000000D+00   0.000000000000000D+00   0.000000000000000D+00\n"
    "       2   0.200000000000000D+01   0.000000000000000D+00   0.000000000000000D+00\n"
    "       3   0.200000000000000D+01   0.100000000000000D+01   0.000000000000000D+00\n"
    "       4   0.000000000000000D+00   0.100000000000000D+01   0.000000000000000D+00\n"
    "       5   0.300000000000000D+01   0.000000000000000D+00   0.000000000000000D+00\n"
    "       6   0.250000000000000D+01   0.100000000000000D+01   0.000000000000000D+00\n"
    " $ Elements and Boundary Conditions:\n"
    "         1          2       5       6        2   (   0.000000000000000D+00   0.000000000000000D+00)\n"
    "         2          2       6       3        2   (   0.000000000000000D+00   0.000000000000000D+00)\n"
    "         3          1       2       4        2   (   0.250000000000000D+01   0.000000000000000D+00)\n"
    "         4          2       3       4        2   (   0.250000000000000D+01   0.000000000000000D+00)\n"
    "         5          3       6       4        2   (  -0.100000000000000D+01   0.000000000000000D+00)\n" +
    kFieldSquareInputDat;

// The plot lists the same six nodes in number order, then a blank line, then the 1-based corners
// of the five triangles. The field square follows as a zone of its own.
const std::string kExpectedInputPlt =
    std::string(
        " TITLE = \"A BEM Model for Acoustic Analysis\" \n"
        " VARIABLES = \"X\", \"Y\", \"Z\"\n"
        " ZONE T=\"Model\", N=           6 , E=           5 DATAPACKING=POINT, ZONETYPE=FETRIANGLE\n"
        "  0.0000000E+00  0.0000000E+00  0.0000000E+00\n"
        "  0.2000000E+01  0.0000000E+00  0.0000000E+00\n"
        "  0.2000000E+01  0.1000000E+01  0.0000000E+00\n"
        "  0.0000000E+00  0.1000000E+01  0.0000000E+00\n"
        "  0.3000000E+01  0.0000000E+00  0.0000000E+00\n"
        "  0.2500000E+01  0.1000000E+01  0.0000000E+00\n"
        "\n"
        "              2              5              6\n"
        "              2              6              3\n"
        "              1              2              4\n"
        "              2              3              4\n"
        "              3              6              4\n") +
    kFieldSquareInputPlt;

// Runs the translation in this process with the folder path as its input. It returns how the run
// ended (normal, stop or failure), together with the console text and the message.
Outcome translate(const ProjectFolder& folder) {
  return testing::run_translation(translate_ansys_archive, folder.path().string());
}

// Lists the names of the folder's files. Tests compare this list with the expected names to catch
// any temporary file left behind.
std::vector<std::string> file_names(const ProjectFolder& folder) {
  std::vector<std::string> names;
  for (const auto& [name, text] : folder.files()) names.push_back(name);
  return names;
}

TEST(AnsysTranslator, WritesTheExactModelFilesAndConsoleLines) {
  // The CRLF copy of the archive must give, byte for byte, the same files as the LF one.
  for (const bool crlf : {false, true}) {
    ProjectFolder folder;
    folder.write("ANSYS_Model.cdb", crlf ? testing::with_crlf(sample_archive()) : sample_archive());
    const Outcome outcome = translate(folder);
    // A stop or failure here would make the file comparisons meaningless, so the test ends at
    // once.
    ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
    EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat) << (crlf ? "CRLF archive" : "LF archive");
    EXPECT_EQ(folder.read("input.plt"), kExpectedInputPlt);
    // Each of the two node-number lines comes from one of the swapped records of nodes 4 and 5.
    EXPECT_EQ(outcome.console,
              " ANSYS archive file (ANSYS_Model.cdb) location is:\n"
              "   " +
                  folder.path().string() +
                  "\n"
                  " Node number error ni, i =           5           4\n"
                  " Node number error ni, i =           4           5\n"
                  "   M, N =            5           6\n"
                  " Translation from ANSYS to BEM is done!\n");
  }
}

TEST(AnsysTranslator, FieldPointsWithoutFieldCellsStayModelNodes) {
  // Without FIELDCELLS the cell record is an element of the model, with nodes 7 to 10,
  // and FIELDPOINTS is not used, whatever its form.
  for (const std::string points : {"         7       -10\n", "         7         8         9        10\n"}) {
    std::string archive = sample_archive();
    const std::string cells =
        "CMBLOCK,FIELDCELLS,ELEM,       2  ! users element component definition\n(8i10)\n         4        -4\n";
    // Dropping FIELDCELLS turns element 4 into two more triangles on the square 7-8-9-10. That
    // gives 5 + 2 = 7 elements on 10 nodes, as the counts line and the console show.
    archive.erase(archive.find(cells), cells.size());
    // 21 is the length of the FIELDPOINTS range record: ten columns for each number plus the
    // newline.
    archive.replace(archive.find("         7       -10\n"), 21, points);
    ProjectFolder folder;
    folder.write("ANSYS_Model.cdb", archive);
    const Outcome outcome = translate(folder);
    // The points text is printed so a failure shows which FIELDPOINTS form caused it.
    ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << points << outcome.text;
    const std::string dat = folder.read("input.dat");
    EXPECT_NE(dat.find("\n         7        10      0     0    1  ! Nos."), std::string::npos) << points;
    EXPECT_NE(outcome.console.find("   M, N =            7          10\n"), std::string::npos) << points;
  }
}

TEST(AnsysTranslator, ArchiveVariantsThatGiveTheSameModel) {
  struct Variant {
    const char* what;
    std::string from;  // replaced in the sample archive
    std::string to;
  };
  // This is the triangle's one-line record, which the first variant replaces.
  const std::string triangle = element_line(3, 3, 6, 4, 4);
  // Each variant edits the first match of "from" in the sample archive and must still give exactly
  // kExpectedInputDat. "*ELSE " keeps its blank so it matches only the *ELSE record. A FINISH
  // followed by a comment within 18 columns does not end the reading, since the components and
  // loads after it still reach the model.
  const Variant variants[] = {
      // A ten-node record continues on the next line; that line must not be taken as element 4.
      {"element record with a second record", triangle,
       element_line(3, 3, 6, 4, 4, 10) + "      11      12      13      14      15      16\n"},
      {"*ELSEIF in place of *ELSE", "*ELSE ", "*ELSEIF,A,EQ,1 "},
      {"NUMOFF records in the other order", "NUMOFF,ELEM,       4\nNUMOFF,NODE,      10\n",
       "NUMOFF,NODE,      10\nNUMOFF,ELEM,       4\n"},
      {"FINISH with a comment within 18 columns", "CMBLOCK,FIELDCELLS", "FINISH ! not yet\nCMBLOCK,FIELDCELLS"},
      {"NUMOFF records repeated after their blocks", "      -1\n",
       "      -1\nNUMOFF,NODE,      10\nNUMOFF,ELEM,       4\n"},
  };
  for (const Variant& v : variants) {
    std::string archive = sample_archive();
    const auto at = archive.find(v.from);
    // A "from" text that is no longer in the sample would otherwise test the unchanged archive.
    ASSERT_NE(at, std::string::npos) << v.what;
    archive.replace(at, v.from.size(), v.to);
    ProjectFolder folder;
    folder.write("ANSYS_Model.cdb", archive);
    const Outcome outcome = translate(folder);
    ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << v.what << ": " << outcome.text;
    EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat) << v.what;
  }
}

// A node record is read by columns: a tab among its fields, one column to the reader but
// several on the screen, is refused naming the line. Element records and SFE values are
// free-form lists, where a tab separates values as a blank does.
TEST(AnsysTranslator, TabsInNodeRecordsAreRefusedNamingTheLine) {
  const std::string refusal =
      " Tab-separated node record (line 18 of ANSYS_Model.cdb) is not supported: fields must stand in their columns.";
  std::string one_tab = node_line(6, 2.5, 1, 0);
  one_tab.replace(16, 8, "\t");  // the blanks before the third integer field
  // Each case replaces its first text with the second in the sample archive. The first case puts
  // tabs between all fields; the second puts a single tab in an otherwise column-aligned record.
  testing::expect_refused(translate_ansys_archive, "ANSYS_Model.cdb", sample_archive(),
                          {
                              {"tab-separated node record", node_line(6, 2.5, 1, 0), "6\t0\t0\t2.5\t1.\t0.\n",
                               Outcome::Kind::stop, refusal},
                              {"one tab in a node record", node_line(6, 2.5, 1, 0), one_tab, Outcome::Kind::stop,
                               refusal},
                          });

  std::string archive = sample_archive();
  // Edits the first match of "from". An ASSERT inside the lambda returns only from the lambda, so
  // a missing text fails the test, but the later edits still run.
  const auto replace = [&archive](const std::string& from, const std::string& to) {
    const auto at = archive.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    archive.replace(at, from.size(), to);
  };
  std::string after_fields = node_line(6, 2.5, 1, 0);
  // Inserts a tab past column 72, after the last coordinate. It lies outside every field and is
  // accepted.
  after_fields.insert(after_fields.size() - 1, "\t0.0");  // past the three coordinates
  replace(node_line(6, 2.5, 1, 0), after_fields);
  // Element 3 is given as a tab-separated list of the same 15 values.
  replace(element_line(3, 3, 6, 4, 4), "1\t1\t1\t1\t0\t0\t0\t0\t4\t0\t3\t3\t6\t4\t4\n");
  // The last SFE values are separated by tabs instead of blanks.
  replace(" -1.00000000     -1.00000000     -1.00000000     -1.00000000    \n",
          "\t-1.00000000\t-1.00000000\t-1.00000000\t-1.00000000\n");
  ProjectFolder folder;
  folder.write("ANSYS_Model.cdb", archive);
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  // All three tabbed records together still give the exact model.
  EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat);
}

TEST(AnsysTranslator, ArchiveWithoutComponentsOrLoads) {
  std::string archive = sample_archive();
  // Erases from the FIELDCELLS component up to FINISH, which removes both components and all SFE
  // loads.
  archive.erase(archive.find("CMBLOCK,FIELDCELLS"), archive.find("FINISH") - archive.find("CMBLOCK,FIELDCELLS"));
  // The counts must drop along with the removed records, to 3 elements and 6 nodes; otherwise the
  // blocks would be refused as ending early.
  archive.replace(archive.find("NUMOFF,ELEM,       4"), 20, "NUMOFF,ELEM,       3");
  archive.replace(archive.find("NUMOFF,NODE,      10"), 20, "NUMOFF,NODE,       6");
  const std::string block_end = element_line(4, 7, 8, 9, 10);
  // Element 4, the former field cell, goes too, leaving the three boundary elements.
  archive.erase(archive.find(block_end), block_end.size());
  const std::string field_nodes =
      node_line(7, 0, 0, 1) + node_line(8, 1, 0, 1) + node_line(9, 1, 1, 1) + node_line(10, 0, 1, 1);
  archive.erase(archive.find(field_nodes), field_nodes.size());
  ProjectFolder folder;
  folder.write("ANSYS_Model.cdb", archive);
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  const std::string dat = folder.read("input.dat");
  // 5 triangles on 6 nodes, with 0 field points and 0 cells.
  EXPECT_NE(dat.find("\n         5         6      0     0    1  ! Nos."), std::string::npos);
  EXPECT_NE(dat.find(" $ Field Points\n $ Field Cells\n $ End of the File\n"), std::string::npos);
  // A value of 2.5 or -1 would end in "D+01   0.000000000000000D+00)". Without SFE loads, every
  // element carries 0.
  EXPECT_EQ(dat.find("D+01   0.000000000000000D+00)"), std::string::npos) << "no element carries a value";
  EXPECT_EQ(folder.read("input.plt").find("Field Points"), std::string::npos);
}

// Each case replaces its first text with the second in the sample archive, once, and expects that
// kind of ending and that message. A stop refuses the archive with a message for the user. A
// failure is a value that cannot be read or is not finite; failure texts that give a line do so in
// the form ":18:" or ":44:".
TEST(AnsysTranslator, RefusedArchivesEndWithAMessageAndLeaveTheOutputFilesAlone) {
  testing::expect_refused(
      translate_ansys_archive, "ANSYS_Model.cdb", sample_archive(),
      {
          {"FINISH before *ELSE", "*IF,_CDRDOFF", "FINISH\n*IF,_CDRDOFF", Outcome::Kind::stop,
           " ANSYS cdb file error!"},
          {"no NUMOFF,NODE", "NUMOFF,NODE,      10", "NUMOFF,REAL,      10", Outcome::Kind::stop, "NUMOFF,NODE"},
          {"node block ends early", "NUMOFF,NODE,      10", "NUMOFF,NODE,      11", Outcome::Kind::stop,
           " The node block ends (line 23 of ANSYS_Model.cdb) after 10 of 11 nodes"},
          {"node number out of range", node_line(6, 2.5, 1, 0), node_line(16, 2.5, 1, 0), Outcome::Kind::stop,
           " Node number 16 (line 18 of ANSYS_Model.cdb) is outside 1 to 10"},
          {"coordinate that does not convert", node_line(6, 2.5, 1, 0), node_line(6, 2.5, 1, 0).replace(30, 4, "x.yz"),
           Outcome::Kind::failure, "node coordinate does not convert"},
          {"unsupported node layout", "(3i8,6e16.9)", "(3i8,6g16.9)", Outcome::Kind::stop,
           " Node block layout (3i8,6g16.9) is not supported"},
          {"element block ends early", "NUMOFF,ELEM,       4", "NUMOFF,ELEM,       5", Outcome::Kind::stop,
           " The element block ends (line 30 of ANSYS_Model.cdb) after 4 of 5 elements (NUMOFF,ELEM): found \"-1\"."},
          // Sized by the records read, not by the count: no memory is taken for two billion nodes.
          {"node count far beyond the archive", "NUMOFF,NODE,      10", "NUMOFF,NODE,2000000000", Outcome::Kind::stop,
           " The node block ends (line 23 of ANSYS_Model.cdb) after 10 of 2000000000 nodes"},
          // A count after its block that disagrees with it would make the model builder read
          // past the records, or drop some of them.
          {"NUMOFF,ELEM raised after the element block", "      -1\n", "      -1\nNUMOFF,ELEM,      40\n",
           Outcome::Kind::stop,
           " NUMOFF,ELEM (line 31 of ANSYS_Model.cdb) gives 40, but the element block before it holds 4 elements."},
          {"NUMOFF,ELEM lowered after the element block", "      -1\n", "      -1\nNUMOFF,ELEM,       2\n",
           Outcome::Kind::stop, " NUMOFF,ELEM (line 31 of ANSYS_Model.cdb) gives 2, but"},
          {"NUMOFF,NODE raised after the node block", "N,R5.3,LOC", "NUMOFF,NODE,      50\nN,R5.3,LOC",
           Outcome::Kind::stop,
           " NUMOFF,NODE (line 23 of ANSYS_Model.cdb) gives 50, but the node block before it holds 10 nodes."},
          {"NUMOFF,NODE lowered after the node block", "N,R5.3,LOC", "NUMOFF,NODE,       6\nN,R5.3,LOC",
           Outcome::Kind::stop, " NUMOFF,NODE (line 23 of ANSYS_Model.cdb) gives 6, but"},
          {"node block longer than counted", "NUMOFF,NODE,      10", "NUMOFF,NODE,       9", Outcome::Kind::stop,
           " The node block holds more than the 9 nodes of NUMOFF,NODE (line 22 of ANSYS_Model.cdb)."},
          {"element block longer than counted", "NUMOFF,ELEM,       4", "NUMOFF,ELEM,       3", Outcome::Kind::stop,
           " The element block holds more than the 3 elements of NUMOFF,ELEM (line 29 of ANSYS_Model.cdb)."},
          {"unsupported element layout", "(19i8)", "(19i10)", Outcome::Kind::stop,
           " Element block layout (19i10) is not supported"},
          {"element number out of range", element_line(3, 3, 6, 4, 4), element_line(7, 3, 6, 4, 4), Outcome::Kind::stop,
           " Element number 7 (line 28 of ANSYS_Model.cdb) is outside 1 to 3."},
          {"element on a field point", element_line(3, 3, 6, 4, 4), element_line(3, 3, 6, 7, 7), Outcome::Kind::stop,
           " Element 3 (line 28 of ANSYS_Model.cdb) uses node 7, which is not a model node (1 to 6)."},
          {"volume element", "ET,       1,181", "ET,       1,185", Outcome::Kind::stop,
           " Element 2 (line 26 of ANSYS_Model.cdb) is a volume element (ANSYS element type 185)"},
          {"beam element", element_line(3, 3, 6, 4, 4), short_element_line(3, {3, 6}), Outcome::Kind::stop,
           " Element 3 (line 28 of ANSYS_Model.cdb) is a line or point element (2 nodes)"},
          {"three-node element", element_line(3, 3, 6, 4, 4), short_element_line(3, {3, 6, 4}), Outcome::Kind::stop,
           " Element 3 (line 28 of ANSYS_Model.cdb) has 3 nodes (ANSYS element type 181): only surface elements"
           " written with four corner nodes can be translated."},
          {"field cell on a model node", element_line(4, 7, 8, 9, 10), element_line(4, 7, 8, 9, 6), Outcome::Kind::stop,
           " Field cell 1 (line 29 of ANSYS_Model.cdb) uses node 6, which is not a field point."},
          {"FIELDCELLS without FIELDPOINTS", "CMBLOCK,FIELDPOINTS", "CMBLOCK,OTHERPOINTS", Outcome::Kind::stop,
           " Component FIELDCELLS is given without FIELDPOINTS"},
          {"component of single numbers", "         4        -4\n", "         4\n", Outcome::Kind::stop,
           " Component FIELDCELLS (line 31 of ANSYS_Model.cdb) is not one range"},
          {"field points of single numbers", "         7       -10\n", "         7         8         9        10\n",
           Outcome::Kind::stop, " Component FIELDPOINTS (line 34 of ANSYS_Model.cdb) is not one range"},
          {"field cells not the last elements", "         4        -4\n", "         3        -3\n", Outcome::Kind::stop,
           " Component FIELDCELLS must end at the highest element number 4."},
          {"SFE on a field cell", "SFE,       3,   1,PRES, 0", "SFE,       4,   1,PRES, 0", Outcome::Kind::stop,
           " SFE load (line 43 of ANSYS_Model.cdb) names element 4, which is not a boundary element"},
          {"SFE values that do not convert", " -1.00000000     -1.00000000", " -1.00000000     -1.0000x000",
           Outcome::Kind::failure, "SFE values do not convert"},
          {"coordinate that is no finite number", node_line(6, 2.5, 1, 0),
           node_line(6, 2.5, 1, 0).replace(40, 16, "             NaN"), Outcome::Kind::failure,
           ":18: node coordinate is not a finite number"},
          {"load whose mean overflows",
           " -1.00000000     -1.00000000     -1.00000000     -1.00000000",
           " 1.0E+308 1.0E+308 1.0E+308 1.0E+308", Outcome::Kind::failure,
           ":44: mean of the SFE values is not a finite number"},
          {"no boundary element", "         4        -4\n", "         1        -4\n", Outcome::Kind::stop,
           " No boundary element found in ANSYS_Model.cdb"},
      });
}

TEST(AnsysTranslator, OutputFilesAreReplacedWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  ProjectFolder folder;
  folder.write("ANSYS_Model.cdb", sample_archive());
  folder.write("input.dat", "old model\n");
  // Gives input.dat owner read-write and group read permissions; the successful run later must
  // keep them.
  fs::permissions(folder.file("input.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // input.plt cannot be written: input.dat keeps its old model, and no temporary file stays.
  fs::create_directory(folder.file("input.plt"));
  // input.plt is now a directory, so creating that file fails.
  Outcome outcome = translate(folder);
  EXPECT_EQ(outcome.kind, Outcome::Kind::failure);
  EXPECT_EQ(outcome.text, ":0: cannot be created");
  EXPECT_EQ(folder.read("input.dat"), "old model\n");
  const std::vector<std::string> names = {"ANSYS_Model.cdb", "input.dat", "input.plt"};
  // Only the three expected names remain, so the failed run left no temporary file behind.
  EXPECT_EQ(file_names(folder), names);

  // Once the directory is gone, both files can be written.
  fs::remove(folder.file("input.plt"));
  outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat);
  EXPECT_EQ(folder.read("input.plt"), kExpectedInputPlt);
  // The replaced input.dat keeps the permissions it had before.
  EXPECT_EQ(fs::status(folder.file("input.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(file_names(folder), names) << "a temporary file stayed behind";
}

// A write that fails (a full disk) in either new file leaves both earlier files: each new
// one goes to a temporary file, here one on a device whose every write fails, and neither
// replaces its file until both are written.
TEST(AnsysTranslator, AFailedWriteLeavesBothEarlierFiles) {
  namespace fs = std::filesystem;
  // /dev/full is a Linux device on which every write fails for lack of space. Without it, this
  // test cannot run.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  // The loop makes first one new file and then the other fail.
  for (const std::string full : {"input.dat", "input.plt"}) {
    SCOPED_TRACE(full);
    ProjectFolder folder;
    folder.write("ANSYS_Model.cdb", sample_archive());
    folder.write("input.dat", "old model\n");
    folder.write("input.plt", "old plot\n");
    // The translator writes each new file first to "<name>.<pid>.tmp" in the folder, so a link of
    // that name to /dev/full makes the writes of that one file fail. getpid matches because the
    // translation runs in this process.
    fs::create_symlink("/dev/full", folder.file(full + "." + std::to_string(::getpid()) + ".tmp"));
    std::istringstream input(folder.path().string() + "\n");
    ::testing::internal::CaptureStdout();
    try {
      // The date is passed in, so the title line does not depend on today's date.
      translate_ansys_archive(input, "05-MAR-24");
      ADD_FAILURE() << "no failure";
    } catch (const textio::InputFailure& failure) {
      // The failure names the final file, not its temporary file.
      EXPECT_EQ(failure.file, folder.file(full).string());
      EXPECT_EQ(failure.cause, "the file cannot be written");
    }
    ::testing::internal::GetCapturedStdout();
    // Neither earlier file is replaced, even though only one of the two writes failed.
    EXPECT_EQ(folder.read("input.dat"), "old model\n");
    EXPECT_EQ(folder.read("input.plt"), "old plot\n");
    const std::vector<std::string> names = {"ANSYS_Model.cdb", "input.dat", "input.plt"};
    EXPECT_EQ(file_names(folder), names) << "a temporary file stayed behind";
  }
}

TEST(AnsysTranslator, MissingArchiveStops) {
  ProjectFolder folder;
  // An empty folder holds no archive, which ends as a stop, not as a failure.
  const Outcome outcome = translate(folder);
  EXPECT_EQ(outcome.kind, Outcome::Kind::stop);
  EXPECT_EQ(outcome.text, "  ANSYS archive file (ANSYS_Model.cdb) not found. Program stopped!");
}

TEST(AnsysNodeRecords, LayoutsAndImpliedDecimals) {
  struct Case {
    std::string format;
    std::string record;
    NodeRecord expected;
  };
  // These are Fortran-style fields. A field without a decimal point takes the layout's decimals as
  // implied, so "125" in e16.9 is 125E-9 = 1.25E-7, and "2" in e21.13 is 2E-13. "1.5-1" carries
  // its exponent without a letter and reads as 0.15. A record that ends early leaves the missing
  // coordinate at 0.0, and D reads as E. The 3i9 and 3i10 layouts shift every later field by the
  // wider integer columns.
  const std::vector<Case> cases = {
      {"(3i8,6e16.9) ",
       "       7       0       0 1.500000000E+00            -2.5             125",
       {7, {1.5, -2.5, 1.25e-7}}},
      {"(3i8,6e20.13)", "       3       0       0 1.0000000000000E+01-5.0000000000000E-01", {3, {10.0, -0.5, 0.0}}},
      {"(3i9,6e20.13)",
       "       12        0        0 2.0000000000000E+00 3.0000000000000E+00 4.0000000000000E+00",
       {12, {2, 3, 4}}},
      {"(3i9,6e21.13e3)",
       "        4        0        0 1.0000000000000E+000-2.0000000000000E-001"
       " 3.0000000000000E+002",
       {4, {1, -0.2, 300}}},
      {"(3i10,6e21.13e3)",
       "   1234567         0         0  1.0000000000000D+00                1.5-1                    2",
       {1234567, {1.0, 0.15, 2e-13}}},
  };
  for (const Case& c : cases) {
    // node_layout_of gives no value for a format it does not accept.
    const auto layout = node_layout_of(c.format);
    ASSERT_TRUE(layout.has_value()) << c.format;
    NodeRecord node;
    // The record is read with the layout found from its own format line, not a fixed one.
    ASSERT_EQ(parse_node_record(c.record, *layout, node), FieldStatus::ok) << c.record;
    EXPECT_EQ(node.number, c.expected.number) << c.record;
    // EXPECT_DOUBLE_EQ allows a few units of rounding, since values such as 1.25e-7 come from
    // scaling by an implied power of ten.
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(node.xyz[k], c.expected.xyz[k]) << c.record << " coordinate " << k;
  }
  // The first layout wants a blank in column 13.
  EXPECT_FALSE(node_layout_of("(3i8,6e16.9)x").has_value());
  EXPECT_TRUE(node_layout_of("(3i8,6e16.9)").has_value());
  NodeRecord node;
  EXPECT_EQ(parse_node_record("N,R5.3,LOC,     -1,", *node_layout_of("(3i8,6e16.9)"), node),
            FieldStatus::not_a_node_record);
}

}  // namespace
}  // namespace orvanta::translators::ansys
