/*
 * Writes and reads output_ATM_saved.dat as fixed-column Fortran-style text. On the write side,
 * atm_file_create writes the size record; atm_file_append_block writes a frequency record, the
 * title and the rows of T, each record formed by atm_row_record with a fast E15.8 path.
 * atm_file_write_held_block performs the first write of the run. On the read side,
 * atm_file_open_for_reading must come first: it checks that the file exists and that its size
 * matches the model. Each atm_file_read_block call then consumes the next block, taking every
 * value from fixed columns.
 */
#include "solver/bem/transfer_matrix/transfer_matrix_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "textio/format.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

constexpr int values_per_record = 4;
// 34 = "(" + 15 + "," + 15 + ")" + blank, so value s of a record starts at column 34 * s.
constexpr std::size_t value_width = 34;  // "(" E15.8 "," E15.8 ")" and the separating blank
constexpr const char* title_record =
    "  Coefficients of the ATM (Arranged row by row with 4 complex numbers on each line):";

std::string file_text(const TransferMatrixFile& file) { return file.path.string(); }

// An E15.8 field as Fortran reads it (blanks ignored, D for E, the letterless form of a
// three-digit exponent, and a number without a decimal point taking its last eight digits
// as decimals). A blank field, which Fortran would take as 0, is a damaged record here.
std::optional<double> parse_real_field(std::string_view field) {
  // Checked before the general parser, which would otherwise read a blank field as zero.
  if (field.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  double value = 0.0;
  // 8 is the number of decimals given to a field that has no decimal point.
  if (!textio::parse_real_field(field, 8, value)) return std::nullopt;
  return value;
}

// Appends `value` as E15.8 writes it. A matrix block holds millions of numbers, so the
// common case (a finite value with a two-digit exponent) is formed here directly; every
// other value goes through the general writer, which gives the same text more slowly.
void append_e15_8(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  char digits[32];
  // Precision 7 gives one leading digit and seven decimals: the eight significant digits that
  // E15.8's 0.dddddddd carries.
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::scientific, 7);
  // digits: "d.ddddddde+XX" (or three exponent digits)
  const std::size_t length = static_cast<std::size_t>(end - digits);
  // A length of 13 means a two-digit exponent: 1 + 1 + 7 + 1 + 1 + 2. A three-digit exponent gives
  // 14.
  if (error != std::errc() || !std::isfinite(value) || length != 13) {
    out += textio::format_e(value, 15, 8);
    return;
  }
  // The exponent digits sit at positions 11 and 12 and the sign at 10.
  int exponent = (digits[11] - '0') * 10 + (digits[12] - '0');
  if (digits[10] == '-') exponent = -exponent;
  // Moving the point one place left raises the exponent: 1.2345678e+03 becomes 0.12345678E+04.
  // Zero stays at E+00.
  if (magnitude != 0.0) ++exponent;
  // A shifted exponent of 100, for example from 5e+99, needs the three-digit form, so the general
  // writer takes it.
  if (exponent > 99 || exponent < -99) {
    out += textio::format_e(value, 15, 8);
    return;
  }
  // Blank for a positive value, minus for a negative one, including -0.0 through signbit.
  out.push_back(std::signbit(value) ? '-' : ' ');
  out += "0.";
  out.push_back(digits[0]);
  // Skips the point at digits[1] and copies the seven decimals after the leading digit.
  out.append(digits + 2, 7);
  out.push_back('E');
  out.push_back(exponent < 0 ? '-' : '+');
  const int e = exponent < 0 ? -exponent : exponent;
  out.push_back(static_cast<char>('0' + e / 10));
  out.push_back(static_cast<char>('0' + e % 10));
}

}  // namespace

std::string atm_row_record(std::span<const Complex> values) {
  std::string record;
  record.reserve(value_width * values_per_record);
  for (std::size_t s = 0; s < values.size(); ++s) {
    // No blank before the first value, so "(" sits at 34 * s, the real field at +1 and the
    // imaginary field at +17, where the reader looks.
    if (s > 0) record.push_back(' ');
    record.push_back('(');
    append_e15_8(record, values[s].real());
    record.push_back(',');
    append_e15_8(record, values[s].imag());
    record.push_back(')');
  }
  // A short last record keeps the start of the layout's next repetition.
  if (values.size() < values_per_record) record += " (";
  return record;
}

void atm_file_create(TransferMatrixFile& file, std::int64_t nfield, std::int64_t nelem) {
  // trunc replaces the file of an earlier run at the first write.
  file.out.open(file.path, std::ios::out | std::ios::trunc);
  if (!file.out) textio::fail_input(file_text(file), 0, "the file cannot be created");
  file.out << textio::format_record(
                  "I12,I12,10X,'! nf, n (Numbers of field points and boundary elements; dimension of ATM is nf X n)'",
                  {nfield, nelem})
           << '\n';
}

void atm_file_append_block(TransferMatrixFile& file, std::int64_t ifreq, double freq, std::span<const Complex> t,
                           std::int64_t nfield, std::int64_t nelem) {
  std::ofstream& out = file.out;
  out << textio::format_record("I12,E12.4,10X,'! Frequency no., frequency (Hz)'", {ifreq, freq}) << '\n';
  out << title_record << '\n';
  std::array<Complex, values_per_record> record{};
  // t is column-major, so t[i + j * nfield] is row i, column j. Rows go out one after another,
  // each starting a new record; nelem = 10 gives records of 4, 4 and 2 values per row.
  for (std::int64_t i = 0; i < nfield; ++i) {
    for (std::int64_t j0 = 0; j0 < nelem; j0 += values_per_record) {
      const std::int64_t count = std::min<std::int64_t>(values_per_record, nelem - j0);
      for (std::int64_t s = 0; s < count; ++s) record[s] = t[i + (j0 + s) * nfield];
      out << atm_row_record(std::span<const Complex>(record.data(), count)) << '\n';
    }
  }
}

void atm_file_write_held_block(TransferMatrixFile& file) {
  // Nothing held makes this a no-op. The reset afterwards keeps a second call from writing the
  // block again.
  if (!file.held) return;
  const HeldTransferMatrix& held = *file.held;
  // The size record is taken from the held matrix at the first write of the run.
  if (!file.out.is_open()) atm_file_create(file, held.nfield, held.nelem);
  atm_file_append_block(file, held.ifreq, held.freq, held.t, held.nfield, held.nelem);
  file.held.reset();
}

void atm_file_open_for_reading(TransferMatrixFile& file, std::int64_t nfield, std::int64_t nelem) {
  std::error_code ignored;
  // The error_code overload turns a filesystem error into "not found" instead of an exception.
  if (!std::filesystem::exists(file.path, ignored)) {
    textio::stop_run("  Input file output_ATM_saved.dat not found. Program stopped!");
  }
  file.in.open(file.path);
  if (!file.in) textio::fail_input(file_text(file), 0, "cannot be opened for reading");
  file.reader = std::make_unique<textio::FreeFormReader>(file.in, file_text(file));
  std::int64_t stored_nfield = 0;
  std::int64_t stored_nelem = 0;
  file.reader->read_or_fail({&stored_nfield, &stored_nelem});
  if (stored_nfield != nfield || stored_nelem != nelem) {
    textio::stop_run("  Model size does not match with the stored matrix size. Program stopped!");
  }
}

StoredFrequency atm_file_read_block(TransferMatrixFile& file, std::span<Complex> t, std::int64_t nfield,
                                    std::int64_t nelem) {
  textio::FreeFormReader& reader = *file.reader;
  StoredFrequency stored;
  // Taken before the read, so an end of file is reported at the record after the last one read.
  const long before = reader.record_number();
  const textio::ReadStatus status = reader.read({&stored.ifreq, &stored.freq});
  if (status == textio::ReadStatus::end_of_file) {
    textio::fail_input(file_text(file), before + 1, "end of file: no stored block left for this frequency");
  }
  if (status != textio::ReadStatus::ok) {
    textio::fail_input(file_text(file), reader.record_number(), "frequency record: " + reader.last_error());
  }
  // The title record is skipped without being checked.
  if (!reader.skip_record()) {
    textio::fail_input(file_text(file), reader.record_number() + 1, "end of file before the title record");
  }
  std::string text;
  for (std::int64_t i = 0; i < nfield; ++i) {
    for (std::int64_t j0 = 0; j0 < nelem; j0 += values_per_record) {
      if (!reader.read_record(text)) {
        textio::fail_input(file_text(file), reader.record_number() + 1,
                           "end of file inside row " + std::to_string(i + 1) + " of the transfer matrix");
      }
      const std::int64_t count = std::min<std::int64_t>(values_per_record, nelem - j0);
      for (std::int64_t s = 0; s < count; ++s) {
        const std::size_t start = static_cast<std::size_t>(s) * value_width;
        std::optional<double> re;
        std::optional<double> im;
        // A record too short to hold both fields of value s leaves them empty, and the value is
        // reported as missing. The closing ")" is not required.
        if (text.size() >= start + 32) {
          re = parse_real_field(std::string_view(text).substr(start + 1, 15));
          im = parse_real_field(std::string_view(text).substr(start + 17, 15));
        }
        if (!re || !im) {
          textio::fail_input(file_text(file), reader.record_number(),
                             "value " + std::to_string(s + 1) + " of the record (row " + std::to_string(i + 1) +
                                 ", column " + std::to_string(j0 + s + 1) +
                                 " of the transfer matrix) is missing or not a number");
        }
        // Row i, column j0 + s, in the column-major layout the writer read from.
        t[i + (j0 + s) * nfield] = Complex(*re, *im);
      }
    }
  }
  return stored;
}

}  // namespace orvanta
