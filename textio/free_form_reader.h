#pragma once
// Free-form (list-directed) reading of text records, the way every input file of the
// solver is read: a statement starts on a new record, may run over several records,
// and the rest of its last record is skipped.
//
// Values are separated by blanks, tabs, a comma (with optional blanks around it) or the
// end of a record. A slash ends the statement. An empty value between two commas (or a
// comma that opens the statement) is a null value and leaves its item unchanged; r*c
// stands for r copies of c and r* for r null values. Integers take an optional sign and
// digits; reals take integer, fixed-point or exponent form with E, D, Q or no letter
// before a signed exponent ("0.10000-119" is 0.10000E-119), as well as Inf and NaN
// (which a reader may refuse, see NonFiniteValues). Complex values are "(re, im)" or
// "(re im)", blanks allowed next to the parentheses, possibly running over records.
// Text where a number is expected ("!" comments included) is a conversion error. A
// trailing carriage return is dropped from every record.
#include <complex>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta::textio {

// A character item of `width` characters: longer values keep their first characters,
// shorter ones are padded with blanks. `unlimited_width` keeps the value as it stands
// (no cut, no padding). An unquoted value ends at a blank, comma, slash or the end of
// the record; with `slash_is_text` a slash belongs to the value (paths typed unquoted).
inline constexpr std::size_t unlimited_width = std::string::npos;
struct TextItem {
  std::string* value;
  std::size_t width;
  bool slash_is_text = false;
};

// One item of a statement; the pointed-to value is left unchanged by a null value,
// by a slash before it, and by a failed statement from the failing item on.
// float items are converted in single precision (not via double).
using ReadItem = std::variant<std::int64_t*, std::int32_t*, double*, float*,
                              std::complex<double>*, TextItem>;

enum class ReadStatus { ok, error, end_of_file };

// Whether a real or complex item may take Inf or NaN. A refused value ends the run at
// once with the reader's report (file, record, value), whatever recovery the statement
// has for other errors: such a value is never repaired or defaulted silently.
enum class NonFiniteValues { accepted, refused };

// Where a statement stands in a block of records of one kind ("elements"), so that the
// end of the file inside the block is reported as "end of file after M of N elements".
struct BlockPosition {
  std::int64_t done;   // records of the block read before this one
  std::int64_t count;  // records the block should hold
  std::string_view what;
};

class FreeFormReader {
 public:
  // `file_name` is only used in failure reports.
  FreeFormReader(std::istream& in, std::string file_name,
                 NonFiniteValues non_finite = NonFiniteValues::accepted);

  // One free-form statement. On error or end of file the next statement starts on the
  // record after the one where reading stopped.
  ReadStatus read(std::initializer_list<ReadItem> items);
  // The same, but any outcome other than ok ends the run with the reader's report
  // (fail_input naming the file, the record number and the cause).
  void read_or_fail(std::initializer_list<ReadItem> items);
  // The same for a list built at run time (a block of values read as one statement).
  ReadStatus read(std::span<const ReadItem> items);
  void read_or_fail(std::span<const ReadItem> items);
  // read_or_fail for one record of a block; the end of the file names the block.
  void read_or_fail(std::initializer_list<ReadItem> items, const BlockPosition& block);

  // One statement of `block.count` groups of the same items (a block written as one
  // list): after every complete group `on_group` stores its values, so the items are
  // reused and nothing is held for groups not yet read. Any outcome other than ok ends
  // the run with the reader's report, which says after how many groups it came.
  void read_groups_or_fail(std::span<const ReadItem> group_items, const BlockPosition& block,
                           const std::function<void()>& on_group);

  // The next record as text, trailing carriage return removed; false at end of file.
  bool read_record(std::string& text);
  // Passes over one record; false at end of file.
  bool skip_record();

  // Items of the last statement that received a value: a null value, a slash, the end of
  // the file or an error leaves the rest unassigned. A reader that must have every item
  // compares this with their number, which no marker value can do for an integer.
  std::int64_t values_read() const { return values_read_; }
  // Whether the item that points to `target` received a value in the last statement (in a
  // statement of groups, in the group just completed, as `on_group` sees it). Every value
  // of an item's type can be read, so only this tells a missing integer from one given.
  bool received(const void* target) const;
  bool received_all(std::initializer_list<const void*> targets) const;
  // Number of records consumed so far (the 1-based number of the last record read).
  long record_number() const { return record_number_; }
  const std::string& file_name() const { return file_name_; }
  // Description of the last error (for reports).
  const std::string& last_error() const { return last_error_; }

 private:
  // A statement of `groups` repetitions of `items`, `on_group` (when given) called after
  // each; `groups_done` counts the complete ones.
  ReadStatus read_statement(std::span<const ReadItem> items, std::int64_t groups,
                            const std::function<void()>* on_group, std::int64_t& groups_done);
  [[noreturn]] void fail_in_block(ReadStatus status, const BlockPosition& block, std::int64_t done) const;

  std::istream& in_;
  std::string file_name_;
  NonFiniteValues non_finite_;
  long record_number_ = 0;
  std::int64_t values_read_ = 0;
  std::vector<const void*> received_;  // targets of the items that received a value
  std::string last_error_;
};

// Conversion of one value given as text, by the rules above (surrounding blanks and tabs
// ignored). False when the text is not such a value; the target is then unchanged.
// For fields taken from text lines by hand, where an empty or blank field is 0, test
// the field for blanks first.
bool parse_integer(std::string_view text, std::int64_t& value);
bool parse_real(std::string_view text, double& value);
bool parse_real(std::string_view text, float& value);

// A fixed-column numeric field (Iw, Fw.d, Ew.d read): blanks anywhere are ignored, an
// all-blank field is 0, and a real without a decimal point has its last `decimals`
// digits after the point. False when the field is not a number.
bool parse_integer_field(std::string_view field, std::int64_t& value);
bool parse_real_field(std::string_view field, int decimals, double& value);
bool parse_real_field(std::string_view field, int decimals, float& value);

// True when a tab stands in columns 1..`last_column` of `record`. The field conversions
// take a tab for one blank, so a record whose fields a tab separates, as a text editor
// lines them up at its tab stops, is read from the wrong columns.
bool has_tab_within(std::string_view record, std::size_t last_column);

}  // namespace orvanta::textio
