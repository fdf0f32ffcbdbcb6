/*
 * Checks FreeFormReader, which reads statements of values separated by blanks, tabs or commas into
 * typed items the caller points it at, with slashes, null values, repeat counts, quoted text and
 * parenthesised complex values. A table of cases builds items from a short layout code, reads one
 * statement, and compares the status and the rendered items with expected text, sentinels showing
 * what was left untouched. Further checks cover which items received a value, that each statement
 * starts on a fresh record, whole-record reading and skipping, the InputFailure thrown by the
 * _or_fail calls with file, record and cause, refusal of non-finite values, block counters in
 * end-of-file messages, and the standalone token and fixed-column converters.
 */
#include "textio/free_form_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <sstream>
#include <vector>

#include "textio/stop.h"

namespace orvanta::textio {
namespace {

// Items of a case, by letters: i int64, n int32, r double, f float, c complex,
// tW text of width W, p unlimited text where a slash is part of the value.
// Every item starts at a sentinel (-99 / "?") so untouched items show in the result.
struct Slot {
  std::int64_t i = -99;
  std::int32_t n = -99;
  double r = -99;
  float f = -99;
  std::complex<double> c{-99, -99};
  std::string t = "?";
};

// std::to_chars without a precision gives the shortest text that reads back to the same double, so
// 2e-05 and 54.59000015258789 (the float 54.59 widened) come out as the table spells them.
std::string real_text(double value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// Two passes over the layout: the first fills slots and kinds completely and the second takes
// pointers into slots, so no later emplace_back can move a slot an item already points to. Codes
// are separated by blanks; a t code's width comes from the digits after its letter, t4 giving 4,
// and p uses unlimited_width with the flag that keeps slashes in the value.
std::vector<ReadItem> make_items(const std::string& layout, std::vector<Slot>& slots, std::vector<char>& kinds) {
  std::istringstream in(layout);
  std::string code;
  while (in >> code) {
    kinds.push_back(code[0]);
    slots.emplace_back();
  }
  std::vector<ReadItem> items;
  std::istringstream again(layout);
  for (std::size_t k = 0; again >> code; ++k) {
    Slot& s = slots[k];
    switch (code[0]) {
      case 'i': items.emplace_back(&s.i); break;
      case 'n': items.emplace_back(&s.n); break;
      case 'r': items.emplace_back(&s.r); break;
      case 'f': items.emplace_back(&s.f); break;
      case 'c': items.emplace_back(&s.c); break;
      case 't': items.emplace_back(TextItem{&s.t, std::stoul(code.substr(1))}); break;
      case 'p': items.emplace_back(TextItem{&s.t, unlimited_width, true}); break;
    }
  }
  return items;
}

// Items are joined by single blanks, reals go through real_text, and texts are bracketed so their
// padding shows, e.g. "[ab  ]" for ab in a width of four.
std::string render(const std::vector<Slot>& slots, const std::vector<char>& kinds) {
  std::string out;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (k) out += ' ';
    const Slot& s = slots[k];
    switch (kinds[k]) {
      case 'i': out += std::to_string(s.i); break;
      case 'n': out += std::to_string(s.n); break;
      case 'r': out += real_text(s.r); break;
      case 'f': out += real_text(static_cast<double>(s.f)); break;
      case 'c':
        out += '(';
        out += real_text(s.c.real());
        out += ',';
        out += real_text(s.c.imag());
        out += ')';
        break;
      default: out += "[" + s.t + "]"; break;
    }
  }
  return out;
}

struct ReaderCase {
  const char* name;
  const char* input;
  const char* layout;
  ReadStatus status;
  const char* expected;
};

// How some rows follow: in "int32 range" 2147483648 is above the int32 maximum, so the second item
// keeps -99 and the status is error while the first keeps its value; "2* 5" is a repeat count with
// no value, two nulls that leave sentinels; "0.10000-119" reads as 0.1 × 10^-119, which is 1e-120;
// "job line with comment" lacks the third value, so the comment is met where a value is expected.
const ReaderCase reader_cases[] = {
    // separators
    {"blanks", "1 2   3", "i i i", ReadStatus::ok, "1 2 3"},
    {"tabs and commas", "1\t2 , 3,4", "i i i i", ReadStatus::ok, "1 2 3 4"},
    {"signed integers", "+7 -12 0", "i i i", ReadStatus::ok, "7 -12 0"},
    {"int64 extremes", "9223372036854775807 -9223372036854775808", "i i", ReadStatus::ok,
     "9223372036854775807 -9223372036854775808"},
    {"int64 overflow", "9223372036854775808", "i", ReadStatus::error, "-99"},
    {"int32 range", "2147483647 2147483648", "n n", ReadStatus::error, "2147483647 -99"},
    {"trailing text skipped", "1 2 ! comment", "i i", ReadStatus::ok, "1 2"},
    {"carriage return dropped", "1 2\r", "i i", ReadStatus::ok, "1 2"},
    // reals
    {"real forms", "343 343.00 0.d0 2.d-5 1.d-12 .5 5.", "r r r r r r r", ReadStatus::ok,
     "343 343 0 2e-05 1e-12 0.5 5"},
    {"exponent letters", "1e3 1E+3 1d3 1D-3 1q2", "r r r r r", ReadStatus::ok, "1000 1000 1000 0.001 100"},
    {"letterless exponent", "0.10000-119 2.5+3", "r r", ReadStatus::ok, "1e-120 2500"},
    {"exponent underflow reads zero", "1e-400", "r", ReadStatus::ok, "0"},
    {"exponent overflow", "1e400", "r", ReadStatus::error, "-99"},
    {"inf and nan", "Inf -infinity", "r r", ReadStatus::ok, "inf -inf"},
    {"single precision", "54.59", "f", ReadStatus::ok, "54.59000015258789"},
    {"integer into real", "-3", "r", ReadStatus::ok, "-3"},
    {"decimal into integer", "1.5", "i", ReadStatus::error, "-99"},
    {"exponent without digits", "1.0e", "r", ReadStatus::error, "-99"},
    // conversion errors keep what came before
    {"comment where a value is expected", "1 2 ! comment", "i i i", ReadStatus::error, "1 2 -99"},
    {"letters", "1 abc 3", "r r r", ReadStatus::error, "1 -99 -99"},
    // slash, null values and repeat counts
    {"slash ends statement", "1 2 / 3", "i i i", ReadStatus::ok, "1 2 -99"},
    {"slash right after value", "1 2/3", "i i i", ReadStatus::ok, "1 2 -99"},
    {"null between commas", "1,,3", "i i i", ReadStatus::ok, "1 -99 3"},
    {"null with blanks", "1 , , 3", "i i i", ReadStatus::ok, "1 -99 3"},
    {"leading comma is null", " ,2", "i i", ReadStatus::ok, "-99 2"},
    {"repeat count", "3*7 1", "i i i i", ReadStatus::ok, "7 7 7 1"},
    {"repeat across types", "2*2.5", "r f", ReadStatus::ok, "2.5 2.5"},
    {"repeat null", "2* 5", "i i i", ReadStatus::ok, "-99 -99 5"},
    {"repeat count zero", "0*5 1", "i i", ReadStatus::error, "-99 -99"},
    {"repeat complex", "2*(1,2)", "c c", ReadStatus::ok, "(1,2) (1,2)"},
    // complex values
    {"complex comma", "(1.0, 0.5)", "c", ReadStatus::ok, "(1,0.5)"},
    {"complex blanks", "(0.100000000000000D+01   0.000000000000000D+00)", "c", ReadStatus::ok, "(1,0)"},
    {"complex blanks at parentheses", "(  -2 ,  3  )  7", "c i", ReadStatus::ok, "(-2,3) 7"},
    {"complex over records", "(1.5,\n 2.5\n)", "c", ReadStatus::ok, "(1.5,2.5)"},
    {"complex in element record", "  1  1 2 3  2 (0.1D+01 0.0D+00) 4", "i i i i i c i", ReadStatus::ok,
     "1 1 2 3 2 (1,0) 4"},
    {"complex without parentheses", "1.0", "c", ReadStatus::error, "(-99,-99)"},
    {"complex without closing", "(1.0, 2.0 3.0)", "c", ReadStatus::error, "(-99,-99)"},
    {"complex bad part", "(1.0, x)", "c", ReadStatus::error, "(-99,-99)"},
    {"complex into real", "(1,2)", "r", ReadStatus::error, "-99"},
    // text items
    {"text padded and cut", "ab Complete", "t4 t5", ReadStatus::ok, "[ab  ] [Compl]"},
    {"text stops at comma and slash", "a,b/c", "t3 t3 t3", ReadStatus::ok, "[a  ] [b  ] [?]"},
    {"quoted text", "'it''s here' \"x, y\"", "t10 t4", ReadStatus::ok, "[it's here ] [x, y]"},
    {"quoted text into number", "'12'", "i", ReadStatus::error, "-99"},
    {"path keeps slashes", "/tmp/my project/x", "p", ReadStatus::ok, "[/tmp/my]"},
    {"quoted path", "'C:\\My Models\\a b'  more", "p", ReadStatus::ok, "[C:\\My Models\\a b]"},
    {"text then numbers", "  Complete      1         1 ! Job", "t5 i n", ReadStatus::ok, "[Compl] 1 1"},
    {"job line with comment", "  Complete      1 ! Job Type", "t5 i n", ReadStatus::error, "[Compl] 1 -99"},
    // statements over several records
    {"statement continues", "1 2\n\n3\n4 5", "i i i i", ReadStatus::ok, "1 2 3 4"},
    {"end of file mid statement", "1 2", "i i i", ReadStatus::end_of_file, "1 2 -99"},
    {"end of file at start", "", "i", ReadStatus::end_of_file, "-99"},
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ReadsOneStatement) {
  const ReaderCase& c = GetParam();
  std::istringstream in(c.input);
  FreeFormReader reader(in, "case.dat");
  std::vector<Slot> slots;
  std::vector<char> kinds;
  slots.reserve(16);
  const std::vector<ReadItem> items = make_items(c.layout, slots, kinds);
  const ReadStatus status = reader.read(std::span<const ReadItem>(items));
  // Statuses are compared as integers so a mismatch prints readable numbers, with the reader's
  // last error text streamed beside them.
  EXPECT_EQ(static_cast<int>(status), static_cast<int>(c.status)) << reader.last_error();
  EXPECT_EQ(render(slots, kinds), c.expected);
  // Every status other than ok, end_of_file included, must leave an error text.
  if (status != ReadStatus::ok) {
    EXPECT_FALSE(reader.last_error().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderTable, ::testing::ValuesIn(reader_cases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// How many items, and which, a statement gave a value, which tells a missing item from
// any value it could hold (the most negative integer included).
TEST(FreeFormReader, TellsTheItemsThatReceivedAValue) {
  const struct {
    const char* input;
    std::int64_t values;
    const char* received;  // per item: y or n
  } cases[] = {{"1 -9223372036854775808 3", 3, "yyy"}, {"1,,3", 2, "yny"}, {"1 2 / 3", 2, "yyn"},
               {"2* 5", 1, "nny"},                      {"3*7", 3, "yyy"},  {"1 2", 2, "yyn"},
               {"1 x 3", 1, "ynn"},                     {"", 0, "nnn"}};
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    FreeFormReader reader(in, "case.dat");
    std::int64_t a = 0, b = 0, d = 0;
    (void)reader.read({&a, &b, &d});
    // values_read counts only items that got a value, so nulls and items after a slash or a failed
    // conversion are left out: "2* 5" and "1 x 3" both give 1.
    EXPECT_EQ(reader.values_read(), c.values) << c.input;
    const std::string received = {reader.received(&a) ? 'y' : 'n', reader.received(&b) ? 'y' : 'n',
                                  reader.received(&d) ? 'y' : 'n'};
    EXPECT_EQ(received, c.received) << c.input;
  }
  // In a statement of groups, the group just completed.
  std::istringstream in("1 2\n3,,\n");
  FreeFormReader reader(in, "case.dat");
  std::int64_t a = 0, b = 0;
  const ReadItem group[] = {&a, &b};
  std::string seen;
  // Record 1 gives the group (1, 2); record 2 gives a = 3 and a null for b, which still completes
  // the group, so the callback, run once per completed group, sees b received and then not: "yn".
  reader.read_groups_or_fail(group, {0, 2, "pairs"}, [&] { seen += reader.received(&b) ? 'y' : 'n'; });
  EXPECT_EQ(seen, "yn");
}

// The rest of a record is never seen by the next statement, whatever ended the previous
// one: completion, slash, a conversion error or a short record continued on the next.
TEST(FreeFormReader, EachStatementStartsOnTheNextRecord) {
  std::istringstream in(
      "1 2 3\n"          // record 1: reads 1, 3 is left
      "4 / 5\n"          // record 2: slash
      "6 ! comment 7\n"  // record 3: error at the comment
      "8\n"              // record 4: read continues ...
      "9 10\n"           // record 5: ... into this one; 10 is left
      "11\n");
  FreeFormReader reader(in, "input.dat");
  std::int64_t a = 0, b = 0;
  // Only 1 is wanted, so 2 and 3 are left behind and the next read starts on record 2.
  EXPECT_EQ(reader.read({&a}), ReadStatus::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(reader.record_number(), 1);
  // The slash ends the statement with b untouched, and the status is still ok.
  EXPECT_EQ(reader.read({&a, &b}), ReadStatus::ok);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(reader.record_number(), 2);
  // b is met at "!", which is an error; a keeps 6 from record 3.
  EXPECT_EQ(reader.read({&a, &b}), ReadStatus::error);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(reader.record_number(), 3);
  // Record 4 holds a single value, so the statement goes on into record 5 and leaves 10 there.
  EXPECT_EQ(reader.read({&a, &b}), ReadStatus::ok);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(reader.record_number(), 5);
  EXPECT_EQ(reader.read({&a}), ReadStatus::ok);
  EXPECT_EQ(a, 11);
  // At end of file the record number stays at the last record read, the sixth.
  EXPECT_EQ(reader.read({&a}), ReadStatus::end_of_file);
  EXPECT_EQ(reader.record_number(), 6);
}

TEST(FreeFormReader, EmptyStatementAndRecordsPassOverOneRecordEach) {
  std::istringstream in("heading 1 2 3\r\nsecond\r\n5\n");
  FreeFormReader reader(in, "input.fmm");
  // A statement with no items still takes a whole record, here the heading line.
  EXPECT_EQ(reader.read({}), ReadStatus::ok);
  std::string text;
  // The record text comes back with its carriage return dropped.
  ASSERT_TRUE(reader.read_record(text));
  EXPECT_EQ(text, "second");
  EXPECT_TRUE(reader.skip_record());
  // The third record was the last, so a further skip or read gives false and the count stays at 3.
  EXPECT_FALSE(reader.skip_record());
  EXPECT_FALSE(reader.read_record(text));
  EXPECT_EQ(reader.record_number(), 3);
}

TEST(FreeFormReader, ReadOrFailNamesFileRecordAndCause) {
  std::istringstream in("1\n2 x\n");
  FreeFormReader reader(in, "/p/input.dat");
  std::int64_t a = 0, b = 0;
  reader.read_or_fail({&a});
  try {
    // The failure names the file given to the constructor and record 2, and the cause quotes the
    // token that failed to convert.
    reader.read_or_fail({&a, &b});
    FAIL() << "no failure";
  } catch (const InputFailure& failure) {
    EXPECT_EQ(failure.file, "/p/input.dat");
    EXPECT_EQ(failure.line, 2);
    EXPECT_NE(failure.cause.find("\"x\""), std::string::npos) << failure.cause;
  }
  try {
    // Record 2 was the last, so the next statement meets end of file, whose cause is just that
    // text.
    reader.read_or_fail({&a});
    FAIL() << "no failure";
  } catch (const InputFailure& failure) {
    EXPECT_EQ(failure.cause, "end of file");
  }
}

TEST(FreeFormReader, NodeBlockAsOneStatementInAnyLayout) {
  // Four values per node, laid out over the records in any way.
  std::istringstream in("2 1.0 2.0 3.0 1\n0.5\n0.25\n0.125 ! rest ignored\nnext\n");
  FreeFormReader reader(in, "input.dat");
  std::int64_t numbers[2];
  double xyz[2][3];
  std::vector<ReadItem> items;
  // Items are in file order, number then x, y, z for each node, so the eight values bind the same
  // however the records split them.
  for (int n = 0; n < 2; ++n) {
    items.emplace_back(&numbers[n]);
    for (double& x : xyz[n]) items.emplace_back(&x);
  }
  reader.read_or_fail(std::span<const ReadItem>(items));
  EXPECT_EQ(numbers[0], 2);
  EXPECT_EQ(numbers[1], 1);
  // The last item takes the last value on record 4; the text after it is ignored and the next
  // statement starts at the following record.
  EXPECT_EQ(xyz[1][2], 0.125);
  std::string text;
  ASSERT_TRUE(reader.read_record(text));
  EXPECT_EQ(text, "next");
}

TEST(FreeFormReader, RefusesNonFiniteValuesWhatEverTheStatementRecovers) {
  // The default reader takes Inf and NaN; a refusing one ends the run at the value, even
  // in a statement whose caller would repair a read error, and names file, record, value.
  const std::string text = "1.0 2.0\n3.0 NaN\n(1.0, inf)\n-Infinity\n";
  {
    std::istringstream in(text);
    FreeFormReader reader(in, "input.dat");
    double a = 0, b = 0;
    std::complex<double> z;
    float f = 0;
    EXPECT_EQ(reader.read({&a, &b}), ReadStatus::ok);
    EXPECT_EQ(reader.read({&a, &b}), ReadStatus::ok);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_EQ(reader.read({&z}), ReadStatus::ok);
    EXPECT_EQ(reader.read({&f}), ReadStatus::ok);
    EXPECT_TRUE(std::isinf(f));
  }
  struct Case {
    int record;
    const char* cause;
  };
  for (const auto& [record, cause] : {Case{2, "value \"NaN\" is not a finite number"},
                                      Case{3, "complex value with a part that is not a finite number"},
                                      Case{4, "value \"-Infinity\" is not a finite number"}}) {
    std::istringstream in(text);
    FreeFormReader reader(in, "/p/input.jbc", NonFiniteValues::refused);
    // Earlier records are skipped so the statement starts at the record holding the refused value,
    // and even the status-returning read throws.
    for (int r = 1; r < record; ++r) reader.skip_record();
    double a = 7, b = 7;
    std::complex<double> z;
    float f = 0;
    try {
      if (record == 2) (void)reader.read({&a, &b});
      if (record == 3) (void)reader.read({&z});
      if (record == 4) (void)reader.read({&f});
      FAIL() << "no failure at record " << record;
    } catch (const InputFailure& failure) {
      EXPECT_EQ(failure.file, "/p/input.jbc");
      EXPECT_EQ(failure.line, record);
      EXPECT_EQ(failure.cause, cause);
    }
  }
}

TEST(FreeFormReader, BlocksNameHowFarTheyGotWhenTheFileEnds) {
  // Records of a block one statement each: the end of the file says after how many.
  std::istringstream in("1 (1.0, 0.0)\n2 (2.0, 0.0)\n");
  FreeFormReader reader(in, "/p/input.dat");
  std::int64_t number = 0;
  std::complex<double> value;
  // A declared count above the int32 range, so the message must carry it in full.
  const std::int64_t declared = 2147483648;
  // The braces give how many of the block were read before this statement, the declared total, and
  // the name used in the message.
  reader.read_or_fail({&number, &value}, {0, declared, "elements"});
  reader.read_or_fail({&number, &value}, {1, declared, "elements"});
  try {
    reader.read_or_fail({&number, &value}, {2, declared, "elements"});
    FAIL() << "no failure";
  } catch (const InputFailure& failure) {
    EXPECT_EQ(failure.cause, "end of file after 2 of 2147483648 elements");
    // The record reported is the last one read, 2, not one past the end.
    EXPECT_EQ(failure.line, 2);
  }

  // A block of groups in one statement: every complete group is handed over as it is
  // read, and a failure says after how many groups it came.
  const auto read_nodes = [](const std::string& text, std::int64_t count, std::vector<double>& xs) {
    std::istringstream nodes(text);
    FreeFormReader node_reader(nodes, "input.dat");
    std::int64_t n = 0;
    double x = 0;
    const ReadItem items[] = {&n, &x};
    // The callback runs after each complete group, so xs collects the x of every node read before
    // any failure.
    node_reader.read_groups_or_fail(items, {0, count, "nodes"}, [&] { xs.push_back(x); });
  };
  std::vector<double> xs;
  // Three groups over two records; reading stops after the third, so "next" is never converted.
  read_nodes("1 0.5 2\n1.5 3 2.5 next\n", 3, xs);
  EXPECT_EQ(xs, (std::vector<double>{0.5, 1.5, 2.5}));
  // Two complete groups, then either the end of the file or a "$" where n is expected; both
  // messages carry the count of groups completed.
  for (const auto& [text, cause] : {std::pair{"1 0.5 2 1.5\n", "end of file after 2 of 4000000000 nodes"},
                                    std::pair{"1 0.5 2 1.5\n$ Elements\n",
                                              "bad integer value \"$\" after 2 of 4000000000 nodes"}}) {
    xs.clear();
    try {
      read_nodes(text, 4000000000, xs);
      FAIL() << "no failure";
    } catch (const InputFailure& failure) {
      EXPECT_EQ(failure.cause, cause);
      // The callback ran for both complete groups before the failure.
      EXPECT_EQ(xs.size(), 2u);
    }
  }
}

TEST(ValueConversion, TokensAndFixedColumnFields) {
  std::int64_t i = -1;
  double r = -1;
  float f = -1;
  // Blanks around a token are ignored; an empty token, a decimal point or a "!" is refused for an
  // integer.
  EXPECT_TRUE(parse_integer("  42 ", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(parse_integer("", i));
  EXPECT_FALSE(parse_integer("1.", i));
  EXPECT_FALSE(parse_integer("!", i));
  EXPECT_TRUE(parse_real("54.59", f));
  EXPECT_EQ(static_cast<double>(f), 54.59000015258789);
  // A comma is not taken as a decimal separator.
  EXPECT_FALSE(parse_real("1,0", r));

  // Fixed columns: blanks ignored, blank field 0, implied decimals without a point.
  EXPECT_TRUE(parse_integer_field("        ", i));
  EXPECT_EQ(i, 0);
  // Blanks inside a fixed-column field are ignored, so "  -1 2 " reads as -12, just as a field of
  // blanks alone read as 0.
  EXPECT_TRUE(parse_integer_field("  -1 2 ", i));
  EXPECT_EQ(i, -12);
  EXPECT_FALSE(parse_integer_field("   1.0", i));
  // Implied decimals apply only when the field has no point, so the 9 here has no effect.
  EXPECT_TRUE(parse_real_field(" 1.500000000E+00", 9, r));
  EXPECT_EQ(r, 1.5);
  // No point: 12345 with three implied decimals is 12.345.
  EXPECT_TRUE(parse_real_field("      12345", 3, r));
  EXPECT_EQ(r, 12.345);
  // 15 with one implied decimal is 1.5, and the signed -2 after it is an exponent: 1.5 × 10^-2 =
  // 0.015.
  EXPECT_TRUE(parse_real_field("  15-2", 1, r));
  EXPECT_EQ(r, 0.015);
  EXPECT_TRUE(parse_real_field("", 9, r));
  EXPECT_EQ(r, 0.0);
  EXPECT_FALSE(parse_real_field(" 1.0x", 9, r));
  EXPECT_TRUE(parse_real_field("54.59", 0, f));
  EXPECT_EQ(static_cast<double>(f), 54.59000015258789);
}

}  // namespace
}  // namespace orvanta::textio
