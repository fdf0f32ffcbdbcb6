// nastran_translator on hand-made bulk data: exact input.dat and input.plt of a model with
// comments and continuations inside the card runs, a GRID* card, both quadrilateral cuts,
// a quadrilateral with a repeated corner, a field mesh and PLOAD4 cards with and without
// THRU; the quadrilaterals of other properties it passes over and says so; the files it
// refuses and what it says about them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "translators/nastran/bulk_data_cards.h"
#include "translators/nastran/translate_nastran_bulk_data.h"
#include "translators/translator_test_support.h"

namespace orvanta::translators::nastran {
namespace {

using testing::kFieldSquareInputDat;
using testing::kFieldSquareInputPlt;
using testing::kHeaderRecordsAfterCounts;
using testing::Outcome;
using testing::ProjectFolder;

// A small-field card: each field left-justified in 8 columns (pass blanks for right-justified).
std::string card(std::initializer_list<std::string> fields) {
  // Pads each field with blanks to 8 columns. A field of 8 or more characters is appended as it
  // is, so a longer one would shift every later field. Example: {"CTRIA3", "30"} gives "CTRIA3
  // 30", and "" becomes 8 blanks.
  std::string line;
  for (const std::string& field : fields) line += field + std::string(field.size() < 8 ? 8 - field.size() : 0, ' ');
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Trailing blanks are stripped above, so a card whose last fields are blank ends at its last
  // filled one; the replace cases search for exactly this text.
  return line + "\n";
}

// The blank third field is the coordinate-system field: the refusal cases put a 2 there and get
// "coordinate system 2".
std::string grid(const std::string& id, const std::string& x, const std::string& y, const std::string& z) {
  return card({"GRID", id, "", x, y, z});
}

// Records sit on fixed lines (GRID 4 on 13, CTRIA3 on 21, CQUAD4 10 on 22, PLOAD4 30 on 30,
// ENDDATA on 34), and the refusal cases name those lines, so adding or removing a record here
// shifts their expected messages. Grid 2 has right-justified fields and grid 7 a coordinate
// without a point. The GRID after ENDDATA holds coordinates that do not convert, so a normal run
// shows that nothing after ENDDATA is read.
std::string sample_bulk_data() {
  return "$ hand-made bulk data\n"
         "SOL 101\n"
         "CEND\n"
         "BEGIN BULK\n"
         "PARAM,POST,-1\n" +
         grid("1", "0.", "0.", "0.") + grid("       2", "      2.", "      0.", "      0.") +
         "$ a comment inside the grid run\n"
         "GRID*                  3               0              2.              1.+\n"
         "$ and one between a GRID* card and its continuation\n"
         "*                     0.\n"
         "\n" +
         grid("4", "0.", "1.", "0.") + grid("5", "3.", "0.", "0.") + grid("6", "2.5", "1.", "0.") +
         grid("7", "3.", "1", "0.") + grid("8", "0.", "0.", "1.") + grid("9", "1.", "0.", "1.") +
         grid("10", "1.", "1.", "1.") + grid("11", "0.", "1.", "1.") + card({"CTRIA3", "30", "7", "3", "6", "4"}) +
         card({"CQUAD4", "10", "1", "1", "2", "3", "4"}) + card({"CQUAD4", "20", "1", "2", "5", "6", "3"}) +
         card({"CQUAD4", "25", "1", "5", "7", "6", "6", "", "0.", "+C25"}) +
         card({"+C25", "", "", "1.", "1.", "1.", "1."}) + card({"CQUAD4", "40", "2", "8", "9", "10", "11"}) +
         card({"CQUAD4", "50", "3", "1", "2", "3", "4"}) + card({"PLOAD4", "1", "10", "125"}) +
         card({"PLOAD4", "1", "20", "1.25+2", "", "", "", "THRU", "25"}) + card({"PLOAD4", "1", "30", "-1.5"}) +
         card({"PLOAD4", "1", "10", "2.5", "", "", "", "    THRU", "30"}) + card({"PLOAD4", "1", "40", "7."}) +
         card({"PLOAD4", "1", "999", "3."}) + "ENDDATA\n" + grid("12", "x", "y", "z");
}

// Grids 1 to 7 become nodes 1 to 7, and grids 8 to 11 become the field square. Elements follow
// card order: CTRIA3 30 is element 1, CQUAD4 10 is cut along grids 2-4 into elements 2 and 3, and
// CQUAD4 20 is cut along grids 2-6 into 4 and 5. CQUAD4 25, with corner 6 twice, gives the single
// triangle 6. The title date is run_translation's default.
const std::string kExpectedInputDat =
    std::string(
        " A BEM Model from Nastran Bulk Data for Acoustic Wave Analysis,      05-MAR-24\n"
        "  Complete      1                       ! Job Type (Complete/Field Only), Solver Type (1=FMM BEM/2=ACA "
        "BEM/3=Conv BEM)\n"
        "      Full      0      0.d0             ! Problem Space, Symmetry Plane, Symmetry Plane Property "
        "(1=Rigid/-1=Soft)\n"
        "         6         7      4     1       ! Nos. of Boundary Elements/Nodes and Field Points/Cells\n") +
    kHeaderRecordsAfterCounts +
    " $ Nodes:\n"
    "       1   0.000000000000000D+00   0.000000000000000D+00   0.000000000000000D+00\n"
    "       2   0.200000000000000D+01   0.000000000000000D+00   0.000000000000000D+00\n"
    "       3   0.200000000000000D+01   0.100000000000000D+01   0.000000000000000D+00\n"
    "       4   0.000000000000000D+00   0.100000000000000D+01   0.000000000000000D+00\n"
    "       5   0.300000000000000D+01   0.000000000000000D+00   0.000000000000000D+00\n"
    "       6   0.250000000000000D+01   0.100000000000000D+01   0.000000000000000D+00\n"
    "       7   0.300000000000000D+01   0.100000000000000D+01   0.000000000000000D+00\n"
    " $ Elements and Boundary Conditions:\n"
    "         1          3       6       4        2   (  -0.150000000000000D+01   0.000000000000000D+00)\n"
    "         2          1       2       4        2   (   0.250000000000000D+01   0.000000000000000D+00)\n"
    "         3          2       3       4        2   (   0.250000000000000D+01   0.000000000000000D+00)\n"
    "         4          2       5       6        2   (   0.125000000000000D+03   0.000000000000000D+00)\n"
    "         5          2       6       3        2   (   0.125000000000000D+03   0.000000000000000D+00)\n"
    "         6          5       7       6        2   (   0.125000000000000D+03   0.000000000000000D+00)\n" +
    kFieldSquareInputDat;

// The same nodes at 7 significant digits, a blank record, then the same triangles; the field zone
// follows, as in input.dat.
const std::string kExpectedInputPlt =
    std::string(
        " TITLE = \"A BEM Model for Acoustic Analysis\" \n"
        " VARIABLES = \"X\", \"Y\", \"Z\"\n"
        " ZONE T=\"Model\", N=           7 , E=           6 DATAPACKING=POINT, ZONETYPE=FETRIANGLE\n"
        "  0.0000000E+00  0.0000000E+00  0.0000000E+00\n"
        "  0.2000000E+01  0.0000000E+00  0.0000000E+00\n"
        "  0.2000000E+01  0.1000000E+01  0.0000000E+00\n"
        "  0.0000000E+00  0.1000000E+01  0.0000000E+00\n"
        "  0.3000000E+01  0.0000000E+00  0.0000000E+00\n"
        "  0.2500000E+01  0.1000000E+01  0.0000000E+00\n"
        "  0.3000000E+01  0.1000000E+01  0.0000000E+00\n"
        "\n"
        "              3              6              4\n"
        "              1              2              4\n"
        "              2              3              4\n"
        "              2              5              6\n"
        "              2              6              3\n"
        "              5              7              6\n") +
    kFieldSquareInputPlt;

// Runs the library function in this process with the folder path as the typed line; a stop or an
// input failure comes back as an Outcome instead of ending the test.
Outcome translate(const ProjectFolder& folder) {
  return testing::run_translation(translate_nastran_bulk_data, folder.path().string());
}

TEST(NastranTranslator, WritesTheExactModelFilesAndConsoleLines) {
  ProjectFolder folder;
  folder.write("Nastran_Model.blk", sample_bulk_data());
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  // Pressures trace the loads. The card 1.25+2 THRU 25 gives 125 to elements 20 and 25. In the
  // card with 2.5, "    THRU" fills columns 57 to 64, so the record reads "    THRU30"; has_thru
  // rejects this, so that card loads element 10 alone, and its 2.5 replaces the earlier 125. The
  // loads on field cell 40 and on the unknown id 999 leave no trace.
  EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat);
  EXPECT_EQ(folder.read("input.plt"), kExpectedInputPlt);
  // One notice for the single property-3 quadrilateral, CQUAD4 50; the property-2 cell and the
  // property-7 CTRIA3 draw none.
  EXPECT_EQ(outcome.console,
            " Nastran bulk data file (Nastran_Model.blk) location is:\n"
            "   " +
                folder.path().string() +
                "\n"
                " 1 CQUAD4 card with property id 3 was passed over: only property 1 (boundary elements) and 2 "
                "(field cells) are translated.\n"
                " Translation from Nastran to BEM is done!\n");
}

TEST(NastranTranslator, PassedOverQuadrilateralsAreCountedByProperty) {
  // CTRIA3 cards are taken whatever their property (the sample's has 7).
  std::string text = sample_bulk_data();
  // Four passed-over quadrilaterals go in after the field cell: property 3, a blank property, a
  // right-justified 7 and an explicit 0. Their new ids 51 to 54 keep the duplicate-id check from
  // firing.
  const std::string cell = card({"CQUAD4", "40", "2", "8", "9", "10", "11"});
  text.replace(text.find(cell), cell.size(),
               cell + card({"CQUAD4", "51", "3", "1", "2", "3", "4"}) + card({"CQUAD4", "52", "", "1", "2", "3", "4"}) +
                   card({"CQUAD4", "53", "       7", "1", "2", "3", "4"}) +
                   card({"CQUAD4", "54", "0", "1", "2", "3", "4"}));
  ProjectFolder folder;
  folder.write("Nastran_Model.blk", text);
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat);
  // Blank and 0 share one group, listed before the numbered ones. The 3s count CQUAD4 50 too,
  // giving 2, and the right-justified 7 reads as 7. A count of one takes the singular wording.
  const std::string reason = " passed over: only property 1 (boundary elements) and 2 (field cells) are translated.\n";
  EXPECT_TRUE(outcome.console.ends_with(" 2 CQUAD4 cards without a property id (blank or 0) were" + reason +
                                        " 2 CQUAD4 cards with property id 3 were" + reason +
                                        " 1 CQUAD4 card with property id 7 was" + reason +
                                        " Translation from Nastran to BEM is done!\n"))
      << outcome.console;
}

TEST(NastranTranslator, CarriageReturnsAndCardOrderDoNotChangeTheModel) {
  // Element and load cards before the grids, every record ending in CR LF.
  std::string text = sample_bulk_data();
  // The first grid record, the first element card and ENDDATA bound the two blocks that trade
  // places; each block keeps its inner order.
  const auto grids_begin = text.find("GRID    1");
  const auto grids_end = text.find("CTRIA3");
  const auto cards_end = text.find("ENDDATA");
  text = text.substr(0, grids_begin) + text.substr(grids_end, cards_end - grids_end) +
         text.substr(grids_begin, grids_end - grids_begin) + text.substr(cards_end);
  ProjectFolder folder;
  // with_crlf puts a CR before every line feed, including those of the comments and the blank
  // record.
  folder.write("Nastran_Model.blk", testing::with_crlf(text));
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  // The unchanged expected file shows that numbering is taken from the order among grids and among
  // elements, not from where the two blocks sit.
  EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat);
}

TEST(NastranTranslator, EightDigitIdsAndModelWithoutFieldCells) {
  // Eight-digit ids fill whole fields with no blank between them, yet the nodes and the element
  // are still renumbered from 1.
  const std::string text = "BEGIN BULK\n" + grid("12345678", "0.", "0.", "0.") + grid("23456789", "1.", "0.", "0.") +
                           grid("34567890", "0.", "1.", "0.") +
                           card({"CTRIA3", "87654321", "1", "12345678", "23456789", "34567890"}) +
                           card({"PLOAD4", "1", "87654321", "1.5-3"}) + "ENDDATA\n";
  ProjectFolder folder;
  folder.write("Nastran_Model.blk", text);
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  const std::string dat = folder.read("input.dat");
  // Counts record: one element, three nodes, no field points and no cells.
  EXPECT_NE(dat.find("\n         1         3      0     0       ! Nos."), std::string::npos);
  // 1.5-3 is read as 1.5e-3 and written as 0.150000000000000D-02.
  EXPECT_NE(dat.find("\n         1          1       2       3        2   (   0.150000000000000D-02   0.0"),
            std::string::npos);
  // Without field cells, input.dat still carries the three section markers with nothing under
  // them.
  EXPECT_NE(dat.find(" $ Field Points\n $ Field Cells\n $ End of the File\n"), std::string::npos);
  // input.plt, by contrast, gets no field zone at all.
  EXPECT_EQ(folder.read("input.plt").find("Field Points"), std::string::npos);
}

// Each case edits the sample once and runs it twice, in a folder holding older outputs and in an
// empty one. Stop cases are matched on the stop text and failure cases on the ":line: cause" text,
// and neither may change any file. In the GRID* case, a GRID record stands where the continuation
// was. The duplicate-id cases show that CTRIA3, CQUAD4, field cells and passed-over cards all
// share one id space.
TEST(NastranTranslator, RefusedFilesEndWithAMessageAndLeaveTheOutputFilesAlone) {
  testing::expect_refused(
      translate_nastran_bulk_data, "Nastran_Model.blk", sample_bulk_data(),
      {
          {"free-field grid", grid("4", "0.", "1.", "0."), "GRID,4,,0.,1.,0.\n", Outcome::Kind::stop,
           " Free-field card at line 13 of Nastran_Model.blk is not supported: GRID,4,,0.,1.,0."},
          {"free-field load", card({"PLOAD4", "1", "30", "-1.5"}), "PLOAD4,1,30,-1.5\n", Outcome::Kind::stop,
           " Free-field card at line 30 of Nastran_Model.blk"},
          {"lower-case card", "CQUAD4  20", "cquad4  20", Outcome::Kind::stop,
           " Card name in lower case at line 23 of Nastran_Model.blk"},
          {"large-field element", "CQUAD4  50", "CQUAD4* 50", Outcome::Kind::stop,
           " Large-field element or load card at line 27 of Nastran_Model.blk"},
          {"INCLUDE", "BEGIN BULK\n", "BEGIN BULK\nINCLUDE 'more.bdf'\n", Outcome::Kind::stop,
           " INCLUDE at line 5 of Nastran_Model.blk is not supported"},
          {"grid in another coordinate system", grid("5", "3.", "0.", "0."), card({"GRID", "5", "2", "3.", "0.", "0."}),
           Outcome::Kind::stop, " GRID 5 at line 14 of Nastran_Model.blk is given in coordinate system 2"},
          {"undefined grid", card({"CTRIA3", "30", "7", "3", "6", "4"}), card({"CTRIA3", "30", "7", "3", "6", "99"}),
           Outcome::Kind::stop,
           " Element 30 at line 21 of Nastran_Model.blk names grid 99, which no GRID card defines."},
          {"undefined grid of a field cell", card({"CQUAD4", "40", "2", "8", "9", "10", "11"}),
           card({"CQUAD4", "40", "2", "8", "9", "10", "98"}), Outcome::Kind::stop, "names grid 98"},
          {"boundary element on a field point", card({"CTRIA3", "30", "7", "3", "6", "4"}),
           card({"CTRIA3", "30", "7", "3", "6", "9"}), Outcome::Kind::stop,
           " Element 30 at line 21 of Nastran_Model.blk uses grid 9, which is a point of the field-cell mesh."},
          {"quadrilateral of two grids", card({"CQUAD4", "25", "1", "5", "7", "6", "6", "", "0.", "+C25"}),
           card({"CQUAD4", "25", "1", "5", "5", "6", "6"}), Outcome::Kind::stop, "has fewer than three distinct grids"},
          {"GRID* without continuation", "*                     0.\n", "GRID    99      \n", Outcome::Kind::stop,
           " GRID* card at line 9 of Nastran_Model.blk has no continuation record."},
          {"no ENDDATA", "ENDDATA\n" + grid("12", "x", "y", "z"), "", Outcome::Kind::failure,
           "end of file before the ENDDATA card"},
          {"coordinate that does not convert", grid("6", "2.5", "1.", "0."), grid("6", "2.5", "1.x", "0."),
           Outcome::Kind::failure, "GRID coordinate does not convert"},
          {"element id that does not convert", "CQUAD4  20", "CQUAD4  2O", Outcome::Kind::failure,
           "element id does not convert"},
          {"coordinate that is no finite number", grid("6", "2.5", "1.", "0."), grid("6", "2.5", "NaN", "0."),
           Outcome::Kind::failure, ":15: GRID coordinate \"NaN\" is not a finite number"},
          {"infinite coordinate on a GRID* continuation", "*                     0.\n", "*                    inf\n",
           Outcome::Kind::failure, ":11: GRID* coordinate \"inf\" is not a finite number"},
          {"infinite pressure", card({"PLOAD4", "1", "30", "-1.5"}), card({"PLOAD4", "1", "30", "-Inf"}),
           Outcome::Kind::failure, ":30: PLOAD4 pressure \"-Inf\" is not a finite number"},
          // Passed over, such cards would leave holes in the surface with exit 0.
          {"shell card without a conversion", "CQUAD4  10", "CTRIA6  31      7       3       6       4\nCQUAD4  10",
           Outcome::Kind::stop,
           " CTRIA6 card at line 22 of Nastran_Model.blk is a shell element that the translator does not convert:"
           " only CTRIA3 and CQUAD4 can be translated."},
          {"repeated grid id", grid("5", "3.", "0.", "0."), grid("4", "3.", "0.", "0."), Outcome::Kind::stop,
           " GRID 4 is defined twice, at lines 13 and 14 of Nastran_Model.blk."},
          // Accepted, a repeated element id made 402 elements of 400.
          {"repeated CQUAD4 id", "CQUAD4  20", "CQUAD4  10", Outcome::Kind::stop,
           " Element 10 is defined twice, at lines 22 and 23 of Nastran_Model.blk."},
          {"repeated CTRIA3 id", card({"CTRIA3", "30", "7", "3", "6", "4"}),
           card({"CTRIA3", "30", "7", "3", "6", "4"}) + card({"CTRIA3", "30", "7", "3", "5", "6"}), Outcome::Kind::stop,
           " Element 30 is defined twice, at lines 21 and 22 of Nastran_Model.blk."},
          {"CQUAD4 with the id of a CTRIA3", "CQUAD4  20", "CQUAD4  30", Outcome::Kind::stop,
           " Element 30 is defined twice, at lines 21 and 23 of Nastran_Model.blk."},
          {"field cell with the id of a boundary element", "CQUAD4  40", "CQUAD4  25", Outcome::Kind::stop,
           " Element 25 is defined twice, at lines 24 and 26 of Nastran_Model.blk."},
          {"passed-over card with the id of a boundary element", "CQUAD4  50", "CQUAD4  10", Outcome::Kind::stop,
           " Element 10 is defined twice, at lines 22 and 27 of Nastran_Model.blk."},
      });
}

// A tab is one column to the reader but several on the screen that lined the fields up:
// a card of a kind that is read by columns, with a tab where it is read, is refused
// naming its line; tabs anywhere else change nothing.
TEST(NastranTranslator, TabSeparatedCardsAreRefusedNamingTheLine) {
  // Builds the exact refusal, which ends with the record as read, tabs included and the line feed
  // dropped.
  const auto refusal = [](int line, const std::string& record) {
    return " Tab-separated card at line " + std::to_string(line) +
           " of Nastran_Model.blk is not supported (fields must stand in their columns): " + record;
  };
  // Each case puts a tab inside the columns that the reader takes for that kind of card; the line
  // numbers are those of the sample.
  testing::expect_refused(
      translate_nastran_bulk_data, "Nastran_Model.blk", sample_bulk_data(),
      {
          {"GRID", grid("4", "0.", "1.", "0."), "GRID\t4\t\t0.\t1.\t0.\n", Outcome::Kind::stop,
           refusal(13, "GRID\t4\t\t0.\t1.\t0.")},
          {"GRID*", "GRID*                  3               0              2.              1.+\n",
           "GRID*\t3\t0\t2.\t1.+\n", Outcome::Kind::stop, refusal(9, "GRID*\t3\t0\t2.\t1.+")},
          {"GRID* continuation", "*                     0.\n", "*\t0.\n", Outcome::Kind::stop, refusal(11, "*\t0.")},
          {"CTRIA3", card({"CTRIA3", "30", "7", "3", "6", "4"}), "CTRIA3\t30\t7\t3\t6\t4\n", Outcome::Kind::stop,
           refusal(21, "CTRIA3\t30\t7\t3\t6\t4")},
          // One tab among blanks: the last grid would be read from the wrong columns.
          {"CQUAD4 with one tab", card({"CQUAD4", "10", "1", "1", "2", "3", "4"}),
           "CQUAD4  10      1       1       2\t3       4\n", Outcome::Kind::stop,
           refusal(22, "CQUAD4  10      1       1       2\t3       4")},
          {"PLOAD4", card({"PLOAD4", "1", "10", "125"}), "PLOAD4\t1\t10\t125\n", Outcome::Kind::stop,
           refusal(28, "PLOAD4\t1\t10\t125")},
          // Its pressure stands in its columns, but the THRU range would be lost.
          {"PLOAD4 with a tab before THRU", card({"PLOAD4", "1", "20", "1.25+2", "", "", "", "THRU", "25"}),
           "PLOAD4  1       20      1.25+2\tTHRU\t25\n", Outcome::Kind::stop,
           refusal(29, "PLOAD4  1       20      1.25+2\tTHRU\t25")},
      });

  // Comments, cards that are not read, continuations of element cards and the columns
  // after the last field read may hold tabs.
  std::string text = sample_bulk_data();
  // Replaces the first occurrence; a missing pattern is reported as a failure, and that
  // replacement is skipped.
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  // A tab in a comment, and tabs in PARAM, a card that is not read.
  replace("$ a comment inside the grid run", "$\ta comment\tinside the grid run");
  replace("PARAM,POST,-1", "PARAM\tPOST\t-1");
  // The tab stands in column 49, after the z field in columns 41 to 48, which is the last field a
  // GRID card is read to.
  replace(grid("1", "0.", "0.", "0."), "GRID    1               0.      0.      0.      \t1\n");
  // For CQUAD4 40 the tab stands in column 57, right after the fourth grid in columns 49 to 56.
  replace(card({"CQUAD4", "40", "2", "8", "9", "10", "11"}),
          "CQUAD4  40      2       8       9       10      11      \t\n");
  // The continuation of an element card is not read by columns, so it may be separated by tabs
  // throughout.
  replace(card({"+C25", "", "", "1.", "1.", "1.", "1."}), "+C25\t\t\t1.\t1.\t1.\t1.\n");
  // 28 characters plus 44 blanks put the tab in column 73, past the 72 columns of nine 8-column
  // fields that hold the THRU range.
  replace(card({"PLOAD4", "1", "30", "-1.5"}),
          std::string("PLOAD4  1       30      -1.5").append(44, ' ').append("\tcomment\n"));
  ProjectFolder folder;
  folder.write("Nastran_Model.blk", text);
  const Outcome outcome = translate(folder);
  ASSERT_EQ(outcome.kind, Outcome::Kind::normal) << outcome.text;
  // Both files equal the expected ones, so none of these tabs changed a value.
  EXPECT_EQ(folder.read("input.dat"), kExpectedInputDat);
  EXPECT_EQ(folder.read("input.plt"), kExpectedInputPlt);
}

// With only a GRID card there is no element to translate, so the run stops with this text.
TEST(NastranTranslator, FileWithoutBoundaryElementsStops) {
  ProjectFolder folder;
  folder.write("Nastran_Model.blk", "BEGIN BULK\n" + grid("1", "0.", "0.", "0.") + "ENDDATA\n");
  const Outcome outcome = translate(folder);
  EXPECT_EQ(outcome.kind, Outcome::Kind::stop);
  EXPECT_EQ(outcome.text, " No boundary element found in Nastran_Model.blk: nothing to translate.");
}

// No model file is written; the stop text begins with two blanks.
TEST(NastranTranslator, MissingModelFileStops) {
  ProjectFolder folder;
  const Outcome outcome = translate(folder);
  EXPECT_EQ(outcome.kind, Outcome::Kind::stop);
  EXPECT_EQ(outcome.text, "  Nastran bulk data file (Nastran_Model.blk) not found. Program stopped!");
}

TEST(NastranCards, RealFieldsThruColumnsAndShellCards) {
  struct Case {
    const char* field;
    double expected;
  };
  // Small-field reals: an exponent may follow the digits without E (1.25+2 is 125, 1.5-3 is
  // 0.0015), D stands for E, surrounding blanks are ignored, and an all-blank field reads as zero.
  const Case cases[] = {{"100", 100.0}, {"125", 125.0},    {"1.25+2", 125.0}, {"1.5-3", 0.0015}, {"-.5D1", -5.0},
                        {"7.+7", 7e7},  {"  0.1   ", 0.1}, {"        ", 0.0}, {"1.E-2", 0.01}};
  for (const Case& c : cases) {
    // Starting at -1 shows that the blank field really wrote 0.0 rather than leaving the value
    // alone.
    double value = -1.0;
    ASSERT_TRUE(convert_real(c.field, value)) << c.field;
    EXPECT_DOUBLE_EQ(value, c.expected) << c.field;
  }
  double value = 0.0;
  // Two points, or letters, do not convert, and the call reports this by returning false.
  EXPECT_FALSE(convert_real("1.2.3", value));
  EXPECT_FALSE(convert_real("abc", value));

  // Shell cards without a conversion are refused in every form; cards of other families pass.
  for (const char* record : {"CTRIA6  1", "CTRIAR  1", "CQUAD8  1", "CQUADR  1", "CQUAD   1", "CSHEAR  1",
                             "CQUAD8* 1", "CQUAD8,1,1", "cquad8  1"}) {
    // Unconverted shell names are refused alike in small-field, large-field (*), free-field
    // (comma) and lower-case forms.
    EXPECT_EQ(classify_card(record), CardKind::unconverted_shell) << record;
  }
  EXPECT_EQ(classify_card("CQUAD4  1"), CardKind::cquad4);
  // CQUADX, though it starts like CQUAD and CQUAD4, counts as other.
  EXPECT_EQ(classify_card("CQUADX  1"), CardKind::other);

  // Padded to 56 columns so that the appended text starts field 8, columns 57 to 64, where THRU is
  // looked for.
  std::string head = "PLOAD4  1       2       3.";
  head.resize(56, ' ');
  // THRU is found left-justified or after one blank; it is not found when run into the next field
  // or followed by another letter.
  EXPECT_TRUE(has_thru(head + "THRU    5"));
  EXPECT_TRUE(has_thru(head + " THRU   5"));
  EXPECT_FALSE(has_thru(head + "    THRU5"));
  EXPECT_FALSE(has_thru(head + "THRUX   5"));
}

}  // namespace
}  // namespace orvanta::translators::nastran
