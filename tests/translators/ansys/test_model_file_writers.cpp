// The shared writers of translated models (input.dat in both header profiles, input.plt),
// the quadrilateral split and the title date, against hand-written expected files.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <sstream>

#include "translators/model_files/model_file_writers.h"
#include "translators/model_files/quadrilateral_split.h"
#include "translators/model_files/title_date.h"
#include "translators/translator_test_support.h"

namespace orvanta::translators {
namespace {

// Nodes and triangle corners are 0-based here and are written 1-based, so triangle {0, 1, 2} comes
// out as "1 2 3". values holds one entry per triangle, written as the first number in its
// parentheses. The single cell joins the four field points.
TranslatedModel small_model() {
  TranslatedModel model;
  model.nodes = {{1, -2, 0.5}, {0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
  model.triangles = {{0, 1, 2}, {0, 2, 3}};
  model.values = {2.5, 0.0};
  model.field_points = {{0.1, 0, -1.5}, {1e-3, 250, 0}, {1, 1, 1}, {2, 2, 2}};
  model.cells = {{0, 1, 2, 3}};
  return model;
}

using testing::kHeaderRecordsAfterCounts;

// Both header profiles share these blocks. Field points use nine decimals, and cells use 12-column
// fields.
const char* const kModelBlocks =
    " $ Nodes:\n"
    "       1   0.100000000000000D+01  -0.200000000000000D+01   0.500000000000000D+00\n"
    "       2   0.000000000000000D+00   0.000000000000000D+00   0.000000000000000D+00\n"
    "       3   0.300000000000000D+01   0.000000000000000D+00   0.000000000000000D+00\n"
    "       4   0.300000000000000D+01   0.400000000000000D+01   0.000000000000000D+00\n"
    " $ Elements and Boundary Conditions:\n"
    "         1          1       2       3        2   (   0.250000000000000D+01   0.000000000000000D+00)\n"
    "         2          1       3       4        2   (   0.000000000000000D+00   0.000000000000000D+00)\n"
    " $ Field Points\n"
    "         1         0.100000000D+00         0.000000000D+00        -0.150000000D+01\n"
    "         2         0.100000000D-02         0.250000000D+03         0.000000000D+00\n"
    "         3         0.100000000D+01         0.100000000D+01         0.100000000D+01\n"
    "         4         0.200000000D+01         0.200000000D+01         0.200000000D+01\n"
    " $ Field Cells\n"
    "           1           1           2           3           4\n"
    " $ End of the File\n";

TEST(InputDatWriter, AnsysProfileIsWrittenRecordForRecord) {
  std::ostringstream out;
  // The date is written as given, in the title's last columns.
  write_input_dat(out, small_model(), HeaderProfile::ansys, "05-MAR-24");
  const std::string expected =
      std::string(
          " A BEM Model Built with ANSYS(R) for Acoustic Wave Analysis,         05-MAR-24\n"
          "  Complete      1         1             ! Job Type (Complete/Field Only/ATM/Use ATM); Solver "
          "(1=FMM/2=ACA/3=CBEM/4=HFBEM); No. threads\n"
          "      Full      0      0.d0             ! Problem Space, Symmetry Plane, Symmetry Plane "
          "Property (1=Rigid/-1=Soft)\n"
          "         2         4      4     1    1  ! Nos. of Boundary Elements/Nodes and Field "
          "Points/Cells, No. of panels\n") +
      kHeaderRecordsAfterCounts + kModelBlocks;
  EXPECT_EQ(out.str(), expected);
}

TEST(InputDatWriter, NastranProfileChangesTitleJobAndCountsLines) {
  std::ostringstream out;
  // Besides the title and job line, the Nastran counts line leaves out the panel count.
  write_input_dat(out, small_model(), HeaderProfile::nastran, "31-DEC-99");
  const std::string expected =
      std::string(
          " A BEM Model from Nastran Bulk Data for Acoustic Wave Analysis,      31-DEC-99\n"
          "  Complete      1                       ! Job Type (Complete/Field Only), Solver Type (1=FMM "
          "BEM/2=ACA BEM/3=Conv BEM)\n"
          "      Full      0      0.d0             ! Problem Space, Symmetry Plane, Symmetry Plane "
          "Property (1=Rigid/-1=Soft)\n"
          "         2         4      4     1       ! Nos. of Boundary Elements/Nodes and Field "
          "Points/Cells\n") +
      kHeaderRecordsAfterCounts + kModelBlocks;
  EXPECT_EQ(out.str(), expected);
  // Title and comment columns line up in both profiles.
  EXPECT_EQ(out.str().find('\n'), 78u);
}

TEST(InputDatWriter, ModelWithoutFieldPointsKeepsBothFieldHeaders) {
  TranslatedModel model = small_model();
  // With no field points or cells, the model has no field data at all.
  model.field_points.clear();
  model.cells.clear();
  std::ostringstream out;
  write_input_dat(out, model, HeaderProfile::ansys, "05-MAR-24");
  const std::string text = out.str();
  // The counts line shows 0 field points and 0 cells, and both field headers are still written,
  // empty.
  EXPECT_NE(text.find("         2         4      0     0    1  ! Nos."), std::string::npos);
  EXPECT_NE(text.find(" $ Field Points\n $ Field Cells\n $ End of the File\n"), std::string::npos);
}

// Counts and node numbers that fill their columns still reach the solver as separate
// numbers; where a blank already stands before a field, the layout does not change.
TEST(InputDatWriter, NumbersThatFillTheirColumnsKeepABlankBeforeThem) {
  TranslatedModel model;
  model.nodes.assign(1, Point{0, 0, 0});
  // Corner indexes are 0-based, so 12345677 prints as 12345678, filling an 8-column field, and
  // 123456788 prints as 123456789, one digit wider. Each still has a blank before it. The count of
  // 123456 field points likewise stays apart from the node count before it.
  model.triangles = {{12345677, 12345677, 123456788}};
  model.values = {0.0};
  model.field_points.assign(123456, Point{0, 0, 0});
  model.cells.assign(1, {0, 1, 2, 3});
  std::ostringstream out;
  write_input_dat(out, model, HeaderProfile::ansys, "05-MAR-24");
  const std::string text = out.str();
  EXPECT_NE(text.find("\n         1         1 123456     1    1  ! Nos."), std::string::npos);
  EXPECT_NE(text.find("\n         1   12345678 12345678 123456789        2   (   0.0"), std::string::npos);
}

TEST(InputDatWriter, CountsLineOfALargeModel) {
  TranslatedModel model;
  // The counts line of a larger model reads 14400 triangles on 14688 nodes, with 441 field points
  // and 400 cells, all kept in their columns.
  model.nodes.assign(14688, Point{0, 0, 0});
  model.triangles.assign(14400, {0, 1, 2});
  model.values.assign(14400, 0.0);
  model.field_points.assign(441, Point{0, 0, 0});
  model.cells.assign(400, {0, 1, 2, 3});
  std::ostringstream out;
  write_input_dat(out, model, HeaderProfile::ansys, "05-MAR-24");
  EXPECT_NE(out.str().find("\n     14400     14688    441   400    1  ! Nos. of Boundary"), std::string::npos);
}

TEST(InputPltWriter, ModelZoneThenFieldPointZone) {
  std::ostringstream out;
  // The plot has a triangle zone for the model and a quadrilateral zone for the field points. Each
  // zone lists its points, then a blank line, then its 1-based corners.
  write_input_plt(out, small_model());
  EXPECT_EQ(out.str(),
            " TITLE = \"A BEM Model for Acoustic Analysis\" \n"
            " VARIABLES = \"X\", \"Y\", \"Z\"\n"
            " ZONE T=\"Model\", N=           4 , E=           2 DATAPACKING=POINT, ZONETYPE=FETRIANGLE\n"
            "  0.1000000E+01 -0.2000000E+01  0.5000000E+00\n"
            "  0.0000000E+00  0.0000000E+00  0.0000000E+00\n"
            "  0.3000000E+01  0.0000000E+00  0.0000000E+00\n"
            "  0.3000000E+01  0.4000000E+01  0.0000000E+00\n"
            "\n"
            "              1              2              3\n"
            "              1              3              4\n"
            " ZONE T=\"Field Points\", N=           4 , E=           1 DATAPACKING=POINT, "
            "ZONETYPE=FEQUADRILATERAL\n"
            "  0.1000000E+00  0.0000000E+00 -0.1500000E+01\n"
            "  0.1000000E-02  0.2500000E+03  0.0000000E+00\n"
            "  0.1000000E+01  0.1000000E+01  0.1000000E+01\n"
            "  0.2000000E+01  0.2000000E+01  0.2000000E+01\n"
            "\n"
            "              1              2              3              4\n");
}

TEST(InputPltWriter, EndsAfterTheTrianglesWithoutFieldPoints) {
  TranslatedModel model = small_model();
  model.field_points.clear();
  model.cells.clear();
  std::ostringstream out;
  write_input_plt(out, model);
  const std::string text = out.str();
  EXPECT_EQ(text.find("Field Points"), std::string::npos);
  // The last triangle's corners are the end of the file.
  EXPECT_TRUE(text.ends_with("              1              3              4\n"));
}

TEST(QuadrilateralSplit, CutsAlongTheShorterDiagonalAndOnBDOtherwise) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::array<Point, 4> positions;
    std::array<Triangle, 2> expected;
  };
  // The corners a, b, c and d carry the numbers 10 to 13. A cut along a-c gives (a, b, c) and (a,
  // c, d); a cut along b-d gives (a, b, d) and (b, c, d).
  const std::array<std::int32_t, 4> corners = {10, 11, 12, 13};
  // In squared lengths, "a-c shorter" has a-c = 1 + 0.25 = 1.25 against b-d = 9 + 4 = 13. "b-d
  // shorter" has a-c = 9 + 1 = 10 against b-d = 1 + 1 = 2. With a NaN coordinate the result is the
  // b-d cut, the same as on a tie.
  const Case cases[] = {
      {"square: tie goes along b-d", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, {{{10, 11, 13}, {11, 12, 13}}}},
      {"a-c shorter", {{{0, 0, 0}, {2, -1, 0}, {1, 0.5, 0}, {-1, 1, 0}}}, {{{10, 11, 12}, {10, 12, 13}}}},
      {"b-d shorter", {{{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {0, 1, 0}}}, {{{10, 11, 13}, {11, 12, 13}}}},
      {"NaN coordinate goes along b-d",
       {{{nan, 0, 0}, {2, -1, 0}, {1, 0.5, 0}, {-1, 1, 0}}},
       {{{10, 11, 13}, {11, 12, 13}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_quadrilateral(corners, c.positions), c.expected) << c.what;
  }
}

TEST(TitleDate, DayMonthAndTwoDigitYear) {
  // tm_mon counts from 0 and tm_year from 1900, so month 2 with year 124 is March 2024, printed as
  // "MAR" and "24". Year 100 gives "00".
  std::tm march{};
  march.tm_mday = 5;
  march.tm_mon = 2;
  march.tm_year = 124;
  EXPECT_EQ(title_date(march), "05-MAR-24");
  std::tm december{};
  december.tm_mday = 31;
  december.tm_mon = 11;
  december.tm_year = 100;
  EXPECT_EQ(title_date(december), "31-DEC-00");
  // Today's date has the same fixed form, DD-MON-YY, in nine characters.
  EXPECT_EQ(todays_title_date().size(), 9u);
}

}  // namespace
}  // namespace orvanta::translators
