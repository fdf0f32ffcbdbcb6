// output_ATM_saved.dat: exact layout of the records, reading back, and the failures of
// a missing, foreign, short or damaged file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
#include "textio/format.h"
#include "textio/stop.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// A project folder of its own per test, removed afterwards.
class AtmFileTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so neither concurrent runs nor tests
  // in one run share a folder. Anything left under that name is removed before the folder is made
  // again.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("orvanta_atm_file_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Each line is returned without its newline. A missing file gives an empty vector.
  std::vector<std::string> file_lines() const {
    std::ifstream in(folder_ / "output_ATM_saved.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // This replaces the whole file with the given lines, each ended by '\n', so a test can hand the
  // reader records it built itself.
  void write_file(const std::vector<std::string>& lines) const {
    std::ofstream out(folder_ / "output_ATM_saved.dat");
    for (const auto& line : lines) out << line << '\n';
  }

  fs::path folder_;
};

// T of 2 field points x 5 elements, column-major: T(i, j) = (i + 1) + 0.5 j - 1e-3 (i + 1)(j + 1) i.
std::vector<Complex> small_matrix() {
  // Index i + 2 * j stores column-major with two rows. For example, t[5] is i = 1, j = 2: (2 +
  // 1.0, -1e-3 * 2 * 3) = (3.0, -0.006).
  std::vector<Complex> t(10);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 5; ++j) t[i + 2 * j] = Complex((i + 1) + 0.5 * j, -1.0e-3 * (i + 1) * (j + 1));
  }
  // t[0] is replaced by a negative value with more digits than eight, so the row record must round
  // it: -123.456789 is written as -0.12345679E+03.
  t[0] = Complex(-123.456789, 0.0);
  return t;
}

// The writer is kept in an inner scope so the file is read back only after the writer object is
// gone. The rows have five values, so each row takes one full record of four values and one record
// holding the fifth.
TEST_F(AtmFileTest, LayoutOfSizeFrequencyTitleAndRowRecords) {
  const auto t = small_matrix();
  {
    TransferMatrixFile file(folder_);
    atm_file_create(file, 2, 5);
    atm_file_append_block(file, 1, 100.0, t, 2, 5);
    atm_file_append_block(file, 2, 125.99, t, 2, 5);
  }
  const auto lines = file_lines();
  // The count is one size record plus, for each of the two blocks, a frequency record, a title
  // record and two records per row for two rows: 1 + 2 * (2 + 4) = 13.
  ASSERT_EQ(lines.size(), 1u + 2u * (2u + 2u * 2u));
  EXPECT_EQ(lines[0], "           2           5          ! nf, n (Numbers of field points and boundary elements; "
                      "dimension of ATM is nf X n)");
  // The frequency keeps four digits. This one is exact, but 125.99 in the second block rounds to
  // 0.1260E+03.
  EXPECT_EQ(lines[1], "           1  0.1000E+03          ! Frequency no., frequency (Hz)");
  EXPECT_EQ(lines[2], "  Coefficients of the ATM (Arranged row by row with 4 complex numbers on each line):");
  // Row 1: a full record of four values, then one value with the next repetition's "(".
  EXPECT_EQ(lines[3],
            "(-0.12345679E+03, 0.00000000E+00) ( 0.15000000E+01,-0.20000000E-02) "
            "( 0.20000000E+01,-0.30000000E-02) ( 0.25000000E+01,-0.40000000E-02)");
  // Each value is "(" + 15 + "," + 15 + ")" = 33 characters. Four values and the three spaces
  // between them give 4 * 33 + 3 = 135.
  EXPECT_EQ(lines[3].size(), 135u);
  EXPECT_EQ(lines[4], "( 0.30000000E+01,-0.50000000E-02) (");
  EXPECT_EQ(lines[4].size(), 35u);
  // The second row starts with T(1, 0) = (2 + 0, -1e-3 * 2 * 1) = (2.0, -0.002).
  EXPECT_EQ(lines[5].substr(0, 34), "( 0.20000000E+01,-0.20000000E-02) ");
  // The last value of row 2 is T(1, 4) = (2 + 2, -1e-3 * 2 * 5) = (4.0, -0.01).
  EXPECT_EQ(lines[6], "( 0.40000000E+01,-0.10000000E-01) (");
  EXPECT_EQ(lines[7], "           2  0.1260E+03          ! Frequency no., frequency (Hz)");
}

TEST(AtmRowRecord, LengthFollowsTheNumberOfValues) {
  const std::vector<Complex> values(4, Complex(1.0, -1.0));
  for (std::size_t m = 1; m <= 4; ++m) {
    const auto record = atm_row_record(std::span<const Complex>(values.data(), m));
    // A part record of m values is m times "value plus space" (34 characters) and then the
    // trailing "(". For m = 1 that is 35, as in the layout test.
    ASSERT_EQ(record.size(), m == 4 ? 135u : 34u * m + 1u) << m;
    EXPECT_EQ(record.back(), m == 4 ? ')' : '(') << m;
  }
}

// The row writer's own number formatting against the general E15.8 writer: rounding with
// carry, signed zeros, three-digit exponents, values that do not fit, non-finite values.
TEST(AtmRowRecord, NumbersAreWrittenAsTheE158Writer) {
  // These are fixed edge cases. They are followed by 20000 random values with a fixed seed, so any
  // failure can be repeated.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 9.999999995, 9.999999994, 99999999.5, 1e-99, 9.9999999999e98,
                                1e99, 1e-100, 1.23456789e123, -4.5e-321, 1e300, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), 0.123456785, 2.5e-5};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-110, 110);
  for (int i = 0; i < 20000; ++i) values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  for (double v : values) {
    // The imaginary part -v / 3 gives the second field other digits and the opposite sign of the
    // first.
    const Complex value(v, -v / 3.0);
    std::string expected(1, '(');
    expected += textio::format_e(v, 15, 8);
    expected += ',';
    expected += textio::format_e(-v / 3.0, 15, 8);
    // A record with one value ends in ") (", as the length rule above requires.
    expected += ") (";
    ASSERT_EQ(atm_row_record(std::span<const Complex>(&value, 1)), expected) << v;
  }
}

TEST_F(AtmFileTest, BlocksReadBackInOrderToTheStoredDigits) {
  const auto t = small_matrix();
  std::vector<Complex> t2 = t;
  // Multiplying by 2i swaps the real and imaginary parts and scales them, so the second block
  // differs from the first in every stored digit.
  for (auto& v : t2) v *= Complex(0.0, 2.0);
  {
    TransferMatrixFile file(folder_);
    atm_file_create(file, 2, 5);
    atm_file_append_block(file, 1, 100.0, t, 2, 5);
    atm_file_append_block(file, 2, 200.0, t2, 2, 5);
  }
  TransferMatrixFile file(folder_);
  atm_file_open_for_reading(file, 2, 5);
  std::vector<Complex> read(10);
  for (int block = 0; block < 2; ++block) {
    const auto stored = atm_file_read_block(file, read, 2, 5);
    EXPECT_EQ(stored.ifreq, block + 1);
    // 100 and 200 are exact in the four-digit frequency field, so an exact comparison holds.
    EXPECT_DOUBLE_EQ(stored.freq, 100.0 * (block + 1));
    const auto& expected = block == 0 ? t : t2;
    for (std::size_t i = 0; i < read.size(); ++i) {
      // The stored values keep eight significant digits, hence a tolerance of 1e-8 times the
      // magnitude. The 1e-300 keeps the tolerance above zero for a zero value.
      EXPECT_NEAR(read[i].real(), expected[i].real(), 1e-8 * std::abs(expected[i]) + 1e-300) << i;
      EXPECT_NEAR(read[i].imag(), expected[i].imag(), 1e-8 * std::abs(expected[i]) + 1e-300) << i;
    }
  }
}

TEST_F(AtmFileTest, NoFieldPointsGivesBlocksOfTwoRecords) {
  {
    TransferMatrixFile file(folder_);
    // With no field points, a block has only its frequency and title records, so the file holds 1
    // + 2 * 2 = 5 lines.
    atm_file_create(file, 0, 3);
    atm_file_append_block(file, 1, 50.0, {}, 0, 3);
    atm_file_append_block(file, 2, 60.0, {}, 0, 3);
  }
  EXPECT_EQ(file_lines().size(), 5u);
  TransferMatrixFile file(folder_);
  atm_file_open_for_reading(file, 0, 3);
  EXPECT_DOUBLE_EQ(atm_file_read_block(file, {}, 0, 3).freq, 50.0);
  EXPECT_DOUBLE_EQ(atm_file_read_block(file, {}, 0, 3).freq, 60.0);
}

TEST_F(AtmFileTest, MissingFileAndForeignSizeStop) {
  {
    TransferMatrixFile file(folder_);
    try {
      atm_file_open_for_reading(file, 2, 5);
      FAIL() << "no stop";
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, "  Input file output_ATM_saved.dat not found. Program stopped!");
    }
  }
  // Only the size record exists, holding 2 and 5. Opening with a different count of either field
  // points or elements stops at the size check.
  write_file({"           2           5          ! nf, n"});
  for (auto [nfield, nelem] : {std::pair{3, 5}, std::pair{2, 4}}) {
    TransferMatrixFile file(folder_);
    try {
      atm_file_open_for_reading(file, nfield, nelem);
      FAIL() << "no stop";
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, "  Model size does not match with the stored matrix size. Program stopped!");
    }
  }
}

TEST_F(AtmFileTest, ShortOrDamagedRecordsNameTheFileAndRecord) {
  const std::string size = "           1           5          ! nf, n";
  const std::string freq = "           1  0.1000E+03          ! Frequency no., frequency (Hz)";
  const std::string title = "  Coefficients of the ATM";
  const std::string full =
      "( 0.10000000E+01, 0.00000000E+00) ( 0.20000000E+01, 0.00000000E+00) "
      "( 0.30000000E+01, 0.00000000E+00) ( 0.40000000E+01, 0.00000000E+00)";
  const std::string last = "( 0.50000000E+01,-0.10000000E+01) (";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    long record;
  };
  // The record numbers count lines from 1. When the file ends too early, the record reported is
  // the one that would have come next.
  const std::vector<Case> cases = {
      {"record cut inside a value", {size, freq, title, full, last.substr(0, 25)}, 5},
      {"letters in a number", {size, freq, title, full, "( 0.50000000E+01,-0.1000x000E+01) ("}, 5},
      {"blank field",
       {size, freq, title, full.substr(0, 34) + "(" + std::string(15, ' ') + ", 0.00000000E+00) " + full.substr(68),
        last},
       4},
      {"file ends inside a row", {size, freq, title, full}, 5},
      {"file ends before the title", {size, freq}, 3},
      {"frequency record not a number", {size, "       one"}, 2},
      {"no block left for the frequency", {size}, 2},
  };
  for (const auto& c : cases) {
    write_file(c.lines);
    TransferMatrixFile file(folder_);
    // The size record matches 1 x 5, so opening succeeds and every failure comes from reading the
    // block.
    atm_file_open_for_reading(file, 1, 5);
    std::vector<Complex> t(5);
    try {
      atm_file_read_block(file, t, 1, 5);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const textio::InputFailure& failure) {
      EXPECT_NE(failure.file.find("output_ATM_saved.dat"), std::string::npos) << c.what;
      EXPECT_EQ(failure.line, c.record) << c.what;
    }
  }
  // The complete record reads, and what follows the last value of the row is ignored.
  write_file({size, freq, title, full, last + "whatever"});
  TransferMatrixFile file(folder_);
  atm_file_open_for_reading(file, 1, 5);
  std::vector<Complex> t(5);
  atm_file_read_block(file, t, 1, 5);
  EXPECT_EQ(t[4], Complex(5.0, -1.0));
}

// Numbers in other forms than the writer's are read as an E15.8 edit descriptor reads them.
TEST_F(AtmFileTest, FieldsAreReadAsE158) {
  struct Case {
    const char* field;  // 15 columns
    double value;
  };
  const Case cases[] = {
      {"      123456789", 1.23456789},  // no decimal point: the last eight digits are decimals
      {"  -2.5         ", -2.5},
      {" 0.50000000D+01", 5.0},
      {"0.12345678+100 ", 0.12345678e100},
      {" 1 . 2 5 E - 0 ", 1.25},  // blanks inside the field are ignored
  };
  for (const Case& c : cases) {
    // The reader takes fixed columns, so each sample field must be exactly 15 characters wide.
    ASSERT_EQ(std::string(c.field).size(), 15u) << c.field;
    // This is a minimal 1 x 1 file. The size and frequency records carry no trailing text, and the
    // title text is arbitrary.
    write_file({"           1           1", "           1  0.1000E+03", "  title",
                std::string("(") + c.field + "," + c.field + ") ("});
    TransferMatrixFile file(folder_);
    atm_file_open_for_reading(file, 1, 1);
    std::vector<Complex> t(1);
    atm_file_read_block(file, t, 1, 1);
    EXPECT_DOUBLE_EQ(t[0].real(), c.value) << c.field;
    EXPECT_DOUBLE_EQ(t[0].imag(), c.value) << c.field;
  }
}

TEST_F(AtmFileTest, UncreatableFileFailsNamingIt) {
  // The parent folder does not exist, so creating the file fails and must name it.
  TransferMatrixFile file(folder_ / "no_such_folder");
  try {
    atm_file_create(file, 1, 1);
    FAIL() << "no failure";
  } catch (const textio::InputFailure& failure) {
    EXPECT_NE(failure.file.find("output_ATM_saved.dat"), std::string::npos);
    EXPECT_EQ(failure.cause, "the file cannot be created");
  }
}

}  // namespace
}  // namespace orvanta::test
