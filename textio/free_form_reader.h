#pragma once
// Free-form (list-directed) reading of text records, the way every input file of the
// solver is read: a statement starts on a new record, may run over several records,
// and the rest of its last record is skipped.
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <string>
#include <variant>

namespace orvanta::textio {

// A character item of `width` characters: longer values keep their first characters,
// shorter ones are padded with blanks.
struct TextItem {
  std::string* value;
  std::size_t width;
};

// One item of a statement; the pointed-to value is left unchanged by a null value,
// by a slash before it, and by a failed statement from the failing item on.
using ReadItem = std::variant<std::int64_t*, std::int32_t*, double*, float*,
                              std::complex<double>*, TextItem>;

enum class ReadStatus { ok, error, end_of_file };

class FreeFormReader {
 public:
  // `file_name` is only used in failure reports.
  FreeFormReader(std::istream& in, std::string file_name);

  // One free-form statement. On error or end of file the next statement starts on the
  // record after the one where reading stopped.
  ReadStatus read(std::initializer_list<ReadItem> items);
  // The same, but any outcome other than ok ends the run with the reader's report
  // (fail_input naming the file, the record number and the cause).
  void read_or_fail(std::initializer_list<ReadItem> items);

  // The next record as text, trailing carriage return removed; false at end of file.
  bool read_record(std::string& text);
  // Passes over one record; false at end of file.
  bool skip_record();

  // Number of records consumed so far (the 1-based number of the last record read).
  long record_number() const { return record_number_; }
  const std::string& file_name() const { return file_name_; }
  // Description of the last error (for reports).
  const std::string& last_error() const { return last_error_; }

 private:
  std::istream& in_;
  std::string file_name_;
  long record_number_ = 0;
  std::string last_error_;
};

}  // namespace orvanta::textio
