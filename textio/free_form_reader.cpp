/*
 * Reads list-directed (free-form) input statements from a stream and stores the values in typed
 * targets. FreeFormReader::read_statement builds a StatementCursor over the records, with the
 * reader's record counter shared by reference. A StatementScanner on that cursor splits the
 * records into values, handling separators, null values, "n*" repeat counts, a terminating slash,
 * quoted texts that may span records, and parenthesised complex values. assign then converts each
 * value for its ReadItem. The reader keeps the last error text, the count of values read and the
 * addresses of the targets that received a value, which received queries. Free functions parse
 * integers and reals, and fixed-width fields with implied decimals.
 */
#include "textio/free_form_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "textio/stop.h"

namespace orvanta::textio {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One record, its trailing carriage return dropped, counted in `record_number`.
bool read_line(std::istream& in, std::string& text, long& record_number) {
  if (!std::getline(in, text)) return false;
  // Dropping a final carriage return lets files with CRLF line ends read like LF ones.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // The count goes up only when a record was actually read, so it numbers the last record read.
  ++record_number;
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Only `a` is folded to lower case, so `b` must be given in lower case, as every caller here does.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// A real literal taken apart: sign, the digits of the mantissa with the position of its
// point, and the exponent. Special values (Inf, NaN) are recognised separately.
struct RealLiteral {
  bool negative = false;
  std::string digits;  // mantissa digits without the point
  long point = -1;     // digits before the point; -1 when there is no point
  long exponent = 0;
  // Set for Inf or NaN only; the digit fields are then left empty.
  std::optional<double> special;
};

bool split_real_literal(std::string_view text, RealLiteral& literal) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) literal.negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  // The special word must be the whole rest after the sign: "-Inf" and "INFINITY" are accepted,
  // but "Infx" is not.
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
    literal.special = std::numeric_limits<double>::infinity();
    return true;
  }
  if (equals_ignoring_case(rest, "nan")) {
    literal.special = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // Only the first point is recorded. A second point ends the loop and then fails the exponent
  // test, so "1.2.3" is rejected.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      literal.digits += c;
    } else if (c == '.' && literal.point < 0) {
      literal.point = static_cast<long>(literal.digits.size());
    } else {
      break;
    }
  }
  // At least one mantissa digit is required, so ".", "+" and "E5" fail.
  if (literal.digits.empty()) return false;
  if (i == text.size()) return true;
  // Exponent: a letter with an optional sign, or a sign alone ("0.10000-119").
  const char letter = text[i];
  // Accepted exponent forms include "1.5D3", "1.5e-3" and, with a sign alone, "0.15+4".
  if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D' || letter == 'q' ||
      letter == 'Q') {
    ++i;
  } else if (letter != '+' && letter != '-') {
    return false;
  }
  bool exponent_negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
  // A letter or sign with no digits after it, such as "1.5E+", fails.
  if (i == text.size()) return false;
  long exponent = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    // Digits past 100000 are ignored, so a huge exponent stays large enough to overflow or
    // underflow without overflowing a long.
    if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
  }
  literal.exponent = exponent_negative ? -exponent : exponent;
  return true;
}

// Builds "d.ddde<exp>" text for from_chars, shifting the exponent by `extra_exponent`.
template <typename Real>
bool convert_real_literal(const RealLiteral& literal, long extra_exponent, Real& value) {
  if (literal.special) {
    Real v = static_cast<Real>(*literal.special);
    value = literal.negative ? -v : v;
    return true;
  }
  // Without a point every digit is an integer digit.
  const long point = literal.point < 0 ? static_cast<long>(literal.digits.size()) : literal.point;
  // The digits are read as an integer, with the exponent shifted to match: "12.5e1" has digits
  // "125" and point 2, giving 1+2-3 = 0, so the text is "125e0", that is 125.
  const long exponent = literal.exponent + extra_exponent + point - static_cast<long>(literal.digits.size());
  std::string text = literal.digits;
  text += 'e';
  text += std::to_string(exponent);
  Real v{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (end != text.data() + text.size()) return false;
  // The case is decided by the sign of the written exponent plus the shift, so for double "1e-400"
  // reads as 0 while "1e400" is refused.
  if (error == std::errc::result_out_of_range) {
    // Too small for the type: it reads as zero; too large is no value of the type.
    if (literal.exponent + extra_exponent >= 0) return false;
    v = 0;
  } else if (error != std::errc()) {
    return false;
  }
  // The sign is applied after the conversion, so "-0" gives negative zero. `value` is written only
  // on success.
  value = literal.negative ? -v : v;
  return true;
}

template <typename Real>
bool parse_real_text(std::string_view text, Real& value) {
  // Blanks and tabs around the number are allowed; an empty or all-blank text fails.
  text = trim(text);
  RealLiteral literal;
  if (text.empty() || !split_real_literal(text, literal)) return false;
  return convert_real_literal(literal, 0, value);
}

// What one value of a statement turned out to be.
enum class ValueKind { plain, quoted, complex };

// text holds plain and quoted values; complex_value is set only for a complex value.
struct ScannedValue {
  ValueKind kind = ValueKind::plain;
  std::string text;
  std::complex<double> complex_value;
};

enum class ScanOutcome { value, null_value, slash, end_of_file, error };

// The records of one statement: the current record and the position in it.
class StatementCursor {
 public:
  // The record counter is the reader's own, so every record read here is counted in it.
  StatementCursor(std::istream& in, long& record_number) : in_(in), record_number_(record_number) {}

  bool next_record() {
    if (!read_line(in_, line_, record_number_)) return false;
    pos_ = 0;
    return true;
  }

  bool at_end() const { return pos_ >= line_.size(); }
  // Only valid when at_end() is false.
  char peek() const { return line_[pos_]; }
  void advance() { ++pos_; }

  void skip_blanks() {
    while (!at_end() && is_blank(peek())) ++pos_;
  }
  // Blanks and record ends; false when the file ends first.
  bool skip_blanks_and_records() {
    for (;;) {
      skip_blanks();
      if (!at_end()) return true;
      if (!next_record()) return false;
    }
  }

  // Characters up to (not including) the first blank, comma, end of record, or one of
  // `stops`.
  std::string take_until(std::string_view stops) {
    const std::size_t start = pos_;
    while (!at_end() && !is_blank(peek()) && peek() != ',' && stops.find(peek()) == std::string_view::npos)
      ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // Digits followed by '*' at the current position: the repeat count (0 for "0*"),
  // else -1.
  long take_repeat_count() {
    std::size_t j = pos_;
    while (j < line_.size() && is_digit(line_[j])) ++j;
    // When no '*' follows the digits, pos_ stays where it was, so "12" is then scanned as an
    // ordinary value.
    if (j == pos_ || j >= line_.size() || line_[j] != '*') return -1;
    long count = 0;
    // The count is capped at 2^40 instead of overflowing.
    for (std::size_t k = pos_; k < j; ++k) count = std::min(count * 10 + (line_[k] - '0'), 1L << 40);
    pos_ = j + 1;
    return count;
  }

 private:
  std::istream& in_;
  long& record_number_;
  std::string line_;
  std::size_t pos_ = 0;
};

// Reads one statement's values, item after item.
class StatementScanner {
 public:
  explicit StatementScanner(StatementCursor& cursor) : cursor_(cursor) {}

  // The value for the next item; `text_item`/`slash_is_text` say how an unquoted value
  // ends and whether parentheses start a complex value.
  ScanOutcome next(bool text_item, bool slash_is_text, ScannedValue& value, std::string& error) {
    // Repeats are served before any input is read. repeated_ is the raw scanned value, so each
    // later item converts it for its own type.
    if (repeat_left_ > 0) {
      --repeat_left_;
      if (repeat_is_null_) return ScanOutcome::null_value;
      value = repeated_;
      return ScanOutcome::value;
    }
    // Separators before the value: blanks and record ends; a second comma is a null value.
    for (;;) {
      if (!cursor_.skip_blanks_and_records()) return ScanOutcome::end_of_file;
      const char c = cursor_.peek();
      // Trace of "1,,2": the comma after 1 was consumed as its separator and left a comma pending.
      // The next call meets the second comma while one is pending, so it returns a null value; the
      // flag stays set, and 2 is then read as a value.
      if (c == ',') {
        cursor_.advance();
        if (comma_pending_) return ScanOutcome::null_value;
        comma_pending_ = true;
        continue;
      }
      // The slash is not consumed; it ends the statement, and the rest of its record is lost
      // because the next statement begins with a new record.
      if (c == '/' && !slash_is_text) return ScanOutcome::slash;
      break;
    }
    const long repeat = cursor_.take_repeat_count();
    if (repeat == 0) {
      error = "bad repeat count 0";
      return ScanOutcome::error;
    }
    // "n*" followed by nothing is n null values; "3* ,x" gives three nulls before x.
    if (repeat > 0 && (cursor_.at_end() || is_blank(cursor_.peek()) || cursor_.peek() == ',' ||
                       (cursor_.peek() == '/' && !slash_is_text))) {
      end_of_value();
      repeat_is_null_ = true;
      repeat_left_ = repeat - 1;
      return ScanOutcome::null_value;
    }
    const ScanOutcome outcome = scan_value(text_item, slash_is_text, value, error);
    if (outcome != ScanOutcome::value) return outcome;
    end_of_value();
    // "2*5" returns 5 now and stores it for one more call.
    if (repeat > 1) {
      repeat_is_null_ = false;
      repeat_left_ = repeat - 1;
      repeated_ = value;
    }
    return ScanOutcome::value;
  }

 private:
  // After a value: blanks, then at most one comma belong to its separator.
  void end_of_value() {
    cursor_.skip_blanks();
    // The flag records whether the separator held a comma, which decides whether a following comma
    // is a null value.
    comma_pending_ = !cursor_.at_end() && cursor_.peek() == ',';
    if (comma_pending_) cursor_.advance();
  }

  ScanOutcome scan_value(bool text_item, bool slash_is_text, ScannedValue& value, std::string& error) {
    const char c = cursor_.peek();
    if (c == '\'' || c == '"') return scan_quoted(c, value);
    // For a text item, '(' begins plain text instead of a complex value.
    if (c == '(' && !text_item) return scan_complex(value, error);
    value.kind = ValueKind::plain;
    // Unquoted text ends at a blank or comma, and also at '/' unless slash_is_text is set.
    value.text = cursor_.take_until(slash_is_text ? "" : "/");
    return ScanOutcome::value;
  }

  ScanOutcome scan_quoted(char delimiter, ScannedValue& value) {
    value.kind = ValueKind::quoted;
    value.text.clear();
    cursor_.advance();
    for (;;) {
      // Nothing is added to the text for the record break.
      if (cursor_.at_end()) {
        // A quoted string may go on in the next record.
        if (!cursor_.next_record()) return ScanOutcome::end_of_file;
        continue;
      }
      const char c = cursor_.peek();
      cursor_.advance();
      if (c != delimiter) {
        value.text += c;
        continue;
      }
      // A doubled delimiter stands for one delimiter character.
      if (!cursor_.at_end() && cursor_.peek() == delimiter) {
        value.text += delimiter;
        cursor_.advance();
        continue;
      }
      return ScanOutcome::value;
    }
  }

  ScanOutcome scan_complex(ScannedValue& value, std::string& error) {
    value.kind = ValueKind::complex;
    cursor_.advance();  // '('
    double parts[2] = {0.0, 0.0};
    // Each part may stand on a later record. The comma between the parts is optional, so "(1 2)"
    // and "(1, 2)" both read.
    for (int part = 0; part < 2; ++part) {
      if (!cursor_.skip_blanks_and_records()) return ScanOutcome::end_of_file;
      if (part == 1 && cursor_.peek() == ',') {
        cursor_.advance();
        if (!cursor_.skip_blanks_and_records()) return ScanOutcome::end_of_file;
      }
      // Besides blanks and commas, a part also ends at ')', '/' or '(', so "(1,2)" splits into "1"
      // and "2".
      const std::string text = cursor_.take_until(")/(");
      if (!parse_real_text(text, parts[part])) {
        error = "bad complex value: part \"" + text + "\" is not a number";
        return ScanOutcome::error;
      }
    }
    if (!cursor_.skip_blanks_and_records()) return ScanOutcome::end_of_file;
    if (cursor_.peek() != ')') {
      error = "bad complex value: no closing parenthesis";
      return ScanOutcome::error;
    }
    cursor_.advance();
    // The complex value is stored only when both parts and the closing parenthesis were read.
    value.complex_value = {parts[0], parts[1]};
    return ScanOutcome::value;
  }

  StatementCursor& cursor_;
  bool comma_pending_ = true;  // a comma that opens the statement is a null value
  long repeat_left_ = 0;
  bool repeat_is_null_ = false;
  ScannedValue repeated_;
};

// Embedded quotes are not escaped; the result is used only inside error messages.
std::string quoted(std::string_view text) {
  std::string result(1, '"');
  result += text;
  result += '"';
  return result;
}

// Stores one scanned value in its item; false with `error` set when it does not fit.
bool assign(const ReadItem& item, const ScannedValue& value, std::string& error) {
  // Numbers are taken only from plain values; a quoted text or a complex value yields a message
  // naming it.
  const auto numeric_text = [&](const char* what) -> const std::string* {
    if (value.kind == ValueKind::plain) return &value.text;
    error = std::string("bad ") + what + " value: " +
            (value.kind == ValueKind::complex ? std::string("a complex value") : quoted(value.text));
    return nullptr;
  };
  return std::visit(
      [&](auto target) -> bool {
        using Target = decltype(target);
        if constexpr (std::is_same_v<Target, TextItem>) {
          if (value.kind == ValueKind::complex) {
            error = "bad text value: a complex value";
            return false;
          }
          *target.value = value.text;
          // A fixed width pads the text with blanks or cuts it.
          if (target.width != unlimited_width) target.value->resize(target.width, ' ');
          return true;
        } else if constexpr (std::is_same_v<Target, std::complex<double>*>) {
          if (value.kind != ValueKind::complex) {
            error = "bad complex value " + quoted(value.text) + ": no parentheses";
            return false;
          }
          *target = value.complex_value;
          return true;
        } else if constexpr (std::is_same_v<Target, std::int64_t*> || std::is_same_v<Target, std::int32_t*>) {
          const std::string* text = numeric_text("integer");
          if (!text) return false;
          std::int64_t v = 0;
          // The value is parsed as int64 and then range-checked against the target's own type, so
          // "3000000000" fails for an int32 target. The target is left unchanged on failure.
          if (!parse_integer(*text, v) || v < std::numeric_limits<std::remove_pointer_t<Target>>::min() ||
              v > std::numeric_limits<std::remove_pointer_t<Target>>::max()) {
            error = "bad integer value " + quoted(*text);
            return false;
          }
          *target = static_cast<std::remove_pointer_t<Target>>(v);
          return true;
        } else {
          // Any other target is parsed by parse_real_text for its own type and is written only on
          // success.
          const std::string* text = numeric_text("real");
          if (!text) return false;
          if (!parse_real_text(*text, *target)) {
            error = "bad real value " + quoted(*text);
            return false;
          }
          return true;
        }
      },
      item);
}

// False when a real or complex item holds Inf or NaN.
bool holds_finite_value(const ReadItem& item) {
  return std::visit(
      [](auto target) -> bool {
        using Target = decltype(target);
        if constexpr (std::is_same_v<Target, double*> || std::is_same_v<Target, float*>) {
          return std::isfinite(*target);
        } else if constexpr (std::is_same_v<Target, std::complex<double>*>) {
          return std::isfinite(target->real()) && std::isfinite(target->imag());
        } else {
          return true;
        }
      },
      item);
}

// Gives the address used as the item's identity in received_; a text item is identified by its
// string pointer.
const void* target_of(const ReadItem& item) {
  return std::visit(
      [](auto target) -> const void* {
        if constexpr (std::is_same_v<decltype(target), TextItem>) {
          return target.value;
        } else {
          return target;
        }
      },
      item);
}

}  // namespace

FreeFormReader::FreeFormReader(std::istream& in, std::string file_name, NonFiniteValues non_finite)
    : in_(in), file_name_(std::move(file_name)), non_finite_(non_finite) {}

ReadStatus FreeFormReader::read(std::initializer_list<ReadItem> items) {
  return read(std::span<const ReadItem>(items.begin(), items.size()));
}

void FreeFormReader::read_or_fail(std::initializer_list<ReadItem> items) {
  read_or_fail(std::span<const ReadItem>(items.begin(), items.size()));
}

ReadStatus FreeFormReader::read(std::span<const ReadItem> items) {
  std::int64_t groups_done = 0;
  return read_statement(items, 1, nullptr, groups_done);
}

ReadStatus FreeFormReader::read_statement(std::span<const ReadItem> items, std::int64_t groups,
                                          const std::function<void()>* on_group, std::int64_t& groups_done) {
  // The error text, value count and received list describe only the latest statement.
  last_error_.clear();
  values_read_ = 0;
  received_.clear();
  // The cursor is local, so each statement starts on a new record and whatever its last record
  // still held is discarded.
  StatementCursor cursor(in_, record_number_);
  if (!cursor.next_record()) {
    last_error_ = "end of file";
    return ReadStatus::end_of_file;
  }
  StatementScanner scanner(cursor);
  ScannedValue value;
  for (groups_done = 0; groups_done < groups; ++groups_done) {
    // Cleared for each group, so after a grouped read the list covers only the last group.
    received_.clear();
    for (const ReadItem& item : items) {
      const TextItem* text_item = std::get_if<TextItem>(&item);
      const bool slash_is_text = text_item && text_item->slash_is_text;
      switch (scanner.next(text_item != nullptr, slash_is_text, value, last_error_)) {
        case ScanOutcome::value:
          if (!assign(item, value, last_error_)) return ReadStatus::error;
          ++values_read_;
          received_.push_back(target_of(item));
          // The check runs after the target has been assigned, and the failure is reported through
          // fail_input with the file name and record number.
          if (non_finite_ == NonFiniteValues::refused && !holds_finite_value(item)) {
            fail_input(file_name_, record_number_,
                       value.kind == ValueKind::complex ? "complex value with a part that is not a finite number"
                                                        : "value " + quoted(value.text) + " is not a finite number");
          }
          break;
        // A null value leaves the target as it was and does not count it as received.
        case ScanOutcome::null_value:
          break;
        case ScanOutcome::slash:
          // A slash gives ok even when items or groups remain; groups_done is not advanced and
          // on_group is not called for the partial group.
          return ReadStatus::ok;
        case ScanOutcome::end_of_file:
          last_error_ = "end of file";
          return ReadStatus::end_of_file;
        case ScanOutcome::error:
          return ReadStatus::error;
      }
    }
    // Runs after each complete group, so the caller can take the values before the next group
    // overwrites the same targets.
    if (on_group) (*on_group)();
  }
  return ReadStatus::ok;
}

void FreeFormReader::read_or_fail(std::span<const ReadItem> items) {
  // Any status other than ok is reported through fail_input with the last error text.
  if (read(items) != ReadStatus::ok) fail_input(file_name_, record_number_, last_error_);
}

void FreeFormReader::read_or_fail(std::initializer_list<ReadItem> items, const BlockPosition& block) {
  const ReadStatus status = read(items);
  if (status != ReadStatus::ok) fail_in_block(status, block, block.done);
}

void FreeFormReader::read_groups_or_fail(std::span<const ReadItem> group_items, const BlockPosition& block,
                                         const std::function<void()>& on_group) {
  std::int64_t groups_done = 0;
  const ReadStatus status = read_statement(group_items, block.count, &on_group, groups_done);
  // groups_done holds the number of complete groups in this statement: with block.done 10, a
  // failure in the third group reports "after 12 of".
  if (status != ReadStatus::ok) fail_in_block(status, block, block.done + groups_done);
}

void FreeFormReader::fail_in_block(ReadStatus status, const BlockPosition& block, std::int64_t done) const {
  const std::string position =
      "after " + std::to_string(done) + " of " + std::to_string(block.count) + " " + std::string(block.what);
  fail_input(file_name_, record_number_,
             status == ReadStatus::end_of_file ? "end of file " + position : last_error_ + " " + position);
}

bool FreeFormReader::received(const void* target) const {
  // A linear search over the addresses recorded by read_statement.
  return std::find(received_.begin(), received_.end(), target) != received_.end();
}

bool FreeFormReader::received_all(std::initializer_list<const void*> targets) const {
  return std::all_of(targets.begin(), targets.end(), [this](const void* target) { return received(target); });
}

// Reads a raw record that bypasses the scanner, but still counts it in the record number.
bool FreeFormReader::read_record(std::string& text) { return read_line(in_, text, record_number_); }

bool FreeFormReader::skip_record() {
  std::string ignored;
  return read_record(ignored);
}

bool parse_integer(std::string_view text, std::int64_t& value) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  // Read the magnitude as unsigned so the most negative value fits.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A negative number may reach one past the int64 maximum, as in "-9223372036854775808".
  if (magnitude > limit + (negative ? 1 : 0)) return false;
  // 0 - magnitude wraps in unsigned arithmetic, and the conversion to int64 is modular in C++20,
  // giving the negative value, including the int64 minimum.
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool parse_real(std::string_view text, double& value) { return parse_real_text(text, value); }
bool parse_real(std::string_view text, float& value) { return parse_real_text(text, value); }

namespace {
// Blanks and tabs are removed anywhere in the field, so "1 2" reads as 12.
std::string without_blanks(std::string_view field) {
  std::string text;
  for (char c : field)
    if (!is_blank(c)) text += c;
  return text;
}
}  // namespace

bool parse_integer_field(std::string_view field, std::int64_t& value) {
  const std::string text = without_blanks(field);
  // An all-blank field reads as zero.
  if (text.empty()) {
    value = 0;
    return true;
  }
  return parse_integer(text, value);
}

namespace {
template <typename Real>
bool parse_real_field_as(std::string_view field, int decimals, Real& value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    value = 0;
    return true;
  }
  RealLiteral literal;
  if (!split_real_literal(text, literal)) return false;
  // Implied decimals apply only when there is no point: "12345" with 2 decimals gives 5+(-2)-5 =
  // -2, so the text is "12345e-2", that is 123.45. "1.5" stays 1.5, and "15e1" with 1 decimal
  // gives 15.
  return convert_real_literal(literal, literal.point < 0 ? -decimals : 0, value);
}
}  // namespace

bool parse_real_field(std::string_view field, int decimals, double& value) {
  return parse_real_field_as(field, decimals, value);
}
bool parse_real_field(std::string_view field, int decimals, float& value) {
  return parse_real_field_as(field, decimals, value);
}

bool has_tab_within(std::string_view record, std::size_t last_column) {
  // substr limits last_column to the record's length, so a column past the end checks the whole
  // record.
  return record.substr(0, last_column).find('\t') != std::string_view::npos;
}

}  // namespace orvanta::textio
