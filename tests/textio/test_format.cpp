/*
 * Checks the text written from layouts of I, F, E, D, A, nX, slash, repeat and group items against
 * exact expected strings. A table of cases runs through format_record, and each case hands its
 * values in order to the layout's data items. Separate checks cover a record that runs over into a
 * second one, the single-item helpers, the malformed layouts that throw std::invalid_argument, and
 * the free-form line and item writers.
 */
#include "textio/format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace orvanta::textio {
namespace {

using namespace std::string_view_literals;

// One table row: its name also becomes the test name, and expected is the whole output, so leading
// blanks and any newline from a slash or a reversion must match too.
struct FormatCase {
  const char* name;
  const char* layout;
  std::vector<FormatValue> values;
  std::string expected;
};

const std::int64_t one = 1, two = 2, three = 3, four = 4, five = 5;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const std::vector<FormatCase> format_cases = {
    // I
    {"I right aligned", "I5", {std::int64_t{42}}, "   42"},
    {"I negative", "I5", {std::int64_t{-42}}, "  -42"},
    {"I zero", "I4", {std::int64_t{0}}, "   0"},
    {"I too wide", "I3", {std::int64_t{1234}}, "***"},
    {"I sign does not fit", "I2", {std::int64_t{-99}}, "**"},
    {"I0 minimal width", "I0", {std::int64_t{-17}}, "-17"},
    // F
    {"F rounds", "F8.3", {3.14159}, "   3.142"},
    {"F narrow negative drops zero", "F5.3", {-0.5}, "-.500"},
    {"F negative keeps zero when it fits", "F6.3", {-0.5}, "-0.500"},
    {"F positive one too narrow", "F4.3", {0.5}, ".500"},
    {"F positive two too narrow", "F3.3", {0.5}, "***"},
    {"F large value", "F10.2", {1.0e12}, "**********"},
    {"F large value fits", "F20.2", {1.0e12}, "    1000000000000.00"},
    {"F no decimals", "F5.0", {3.7}, "   4."},
    {"F negative rounding to zero", "F5.2", {-0.001}, "-0.00"},
    {"F integer value widened", "F6.1", {std::int64_t{3}}, "   3.0"},
    // E and D
    {"E rounding carry", "E10.4", {0.99996}, "0.1000E+01"},
    {"E negative exact width", "E12.5", {-1234.5678}, "-0.12346E+04"},
    {"E zero", "E12.5", {0.0}, " 0.00000E+00"},
    {"E small", "E8.2", {1e-6}, "0.10E-05"},
    {"E one too narrow", "E9.4", {0.5}, ".5000E+00"},
    {"E negative too narrow", "E9.4", {-0.5}, "*********"},
    {"E three digit exponent negative", "E11.4", {1.234e-101}, " 0.1234-100"},
    {"E three digit exponent positive", "E11.4", {1.234e99}, " 0.1234+100"},
    {"E nan and inf", "E12.5,E12.5", {nan, -inf}, "         NaN   -Infinity"},
    {"D translator node", "I8,3D24.15", {one, 1.0, -2.0, 0.5},
     "       1   0.100000000000000D+01  -0.200000000000000D+01   0.500000000000000D+00"},
    {"D small", "D12.4", {1e-12}, "  0.1000D-11"},
    // A and literals
    {"A own width", "A", {"abc"sv}, "abc"},
    {"A right aligned", "A5", {"abc"sv}, "  abc"},
    {"A cut", "A2", {"abc"sv}, "ab"},
    {"A then I", "(A13,I7)", {"Matrix size: "sv, std::int64_t{100}}, "Matrix size:     100"},
    {"literals with doubled quotes", "'It''s',1X,\"say \"\"hi\"\"\"", {}, "It's say \"hi\""},
    {"record of the thread count", "1X,' Number of CPU threads to be used   = ',I12", {four},
     "  Number of CPU threads to be used   =            4"},
    // nX, /, repeats and groups
    {"blanks between", "I2,3X,I2", {one, two}, " 1    2"},
    {"trailing blanks are not written", "I2,5X", {one}, " 1"},
    {"repeat count", "3I3", {one, two, three}, "  1  2  3"},
    {"group repeat", "2(I2,'|')", {one, two}, " 1| 2|"},
    {"complex takes two items", "'(',E12.5,',',E12.5,')'", {std::complex<double>(1.0, -2.0)},
     "( 0.10000E+01,-0.20000E+01)"},
    {"slashes add empty records", "/,5X,3('~'),/", {}, "\n     ~~~\n"},
    {"slash between values", "I2,/,I2", {one, two}, " 1\n 2"},
    // end of values and reversion
    {"stops at data item without value", "'a=',I2,' b=',I2", {std::int64_t{7}}, "a= 7 b="},
    {"no values writes leading literals", "'text',I3,'more'", {}, "text"},
    {"reversion to start", "F6.2,1X,2E12.4", {1.0, 2.0, 3.0, 4.0, 5.0},
     "  1.00   0.2000E+01  0.3000E+01\n  4.00   0.5000E+01"},
    {"reversion to start past a group", "'head',2(I2),'|'", {one, two, three, four, five},
     "head 1 2|\nhead 3 4|\nhead 5"},
};

// Lets googletest print a failing case by its name rather than as the bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, WritesRecord) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(format_record(c.layout, std::span<const FormatValue>(c.values)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatTable, ::testing::ValuesIn(format_cases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(Format, PanelRecordRunsOverRecords) {
  // F9.2, 1X, 11E12.4 with twelve contributions: the second record starts with
  // contribution 11 in F9.2.
  std::vector<FormatValue> values = {100.0, 2.0};
  // Fourteen values in all: the twelve data items of the layout take 100.0, 2.0 and 1 to 10,
  // leaving 11 and 12 for the restarted layout.
  for (int j = 1; j <= 12; ++j) values.emplace_back(static_cast<double>(j));
  const std::string text = format_record("F9.2,1X,11E12.4", values);
  const std::size_t newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(text.substr(0, 22), "   100.00   0.2000E+01");
  // The newline falls just after the first record, whose width is 9 + 1 + 11 × 12 = 142
  // characters.
  EXPECT_EQ(newline, 9u + 1u + 11u * 12u);
  // The second record holds only 11 in F9.2 and 12 in E12.4, and ends there since no values
  // remain.
  EXPECT_EQ(text.substr(newline + 1), "    11.00   0.1200E+02");
}

TEST(Format, SingleItemHelpersMatchLayouts) {
  EXPECT_EQ(format_i(-5, 4), "  -5");
  EXPECT_EQ(format_f(-0.5, 5, 3), "-.500");
  EXPECT_EQ(format_e(0.99996, 10, 4), "0.1000E+01");
  EXPECT_EQ(format_e(1.0, 15, 7), "  0.1000000E+01");
  EXPECT_EQ(format_e(0.0, 24, 15, 'D'), "   0.000000000000000D+00");
}

TEST(Format, MalformedLayoutIsAProgrammingError) {
  EXPECT_THROW(format_record("2(I3", {one}), std::invalid_argument);
  EXPECT_THROW(format_record("Q5", {one}), std::invalid_argument);
  EXPECT_THROW(format_record("I5", {"text"sv}), std::invalid_argument);
}

// Text items get one blank before them, and integers are right-aligned in fixed fields whose width
// differs between 32-bit and 64-bit values, as the Element line shows.
TEST(FreeForm, TextsAndIntegers) {
  EXPECT_EQ(free_form_line(), "");
  EXPECT_EQ(free_form_line({" Solution converged!"sv}), "  Solution converged!");
  EXPECT_EQ(free_form_line({"   "sv, "/tmp/x"sv}), "    /tmp/x");
  EXPECT_EQ(free_form_line({"  M, N = "sv, std::int32_t{10}, std::int32_t{20}}),
            "   M, N =           10          20");
  EXPECT_EQ(free_form_line({"ZONE T=\"Model\", N="sv, std::int32_t{5}, ", E="sv, std::int32_t{3},
                            "DATAPACKING=POINT"sv}),
            " ZONE T=\"Model\", N=           5 , E=           3 DATAPACKING=POINT");
  EXPECT_EQ(free_form_line({std::int32_t{1}, std::int32_t{-2}}), "           1          -2");
  EXPECT_EQ(free_form_line({" Element"sv, std::int64_t{7}, " has wrong BC type!"sv}),
            "  Element                    7  has wrong BC type!");
}

// Reals are written with seventeen significant digits and padded with trailing blanks; 1e-5 and
// -1e17 switch to a three-digit exponent while 1e16 stays in fixed form.
TEST(FreeForm, RealsAndComplexLikeListDirectedOutput) {
  EXPECT_EQ(free_form_line({1.0}), "   1.0000000000000000     ");
  EXPECT_EQ(free_form_item(0.1), " 0.10000000000000001     ");
  EXPECT_EQ(free_form_item(-343.0), " -343.00000000000000     ");
  EXPECT_EQ(free_form_item(0.0), "  0.0000000000000000     ");
  EXPECT_EQ(free_form_item(1e-5), "  1.0000000000000001E-005");
  EXPECT_EQ(free_form_item(1e16), "  10000000000000000.     ");
  EXPECT_EQ(free_form_item(-1e17), " -1.0000000000000000E+017");
  EXPECT_EQ(free_form_item(std::complex<double>(1.0, -0.5)),
            std::string(12, ' ') + "(1.0000000000000000,-0.50000000000000000)");
}

}  // namespace
}  // namespace orvanta::textio
