#pragma once
// How a program run ends early. A stop unwinds to main (closing and flushing every
// open file on the way) where run_program turns it into the exit status.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta::textio {

// A stop of the run: `text` goes to the console as it stands (nothing when empty),
// never to output.log; the process exits with status 1.
struct RunStop {
  std::string text;
};

// A reader or platform failure (conversion error, unreadable file, output file that
// cannot be created, allocation failure): one line on standard error naming the file,
// the line number and the cause; the process exits with status 2.
struct InputFailure {
  std::string file;
  long line = 0;  // 1-based record number, 0 when no record is concerned
  std::string cause;
};

// The line that names a failure: "file:line: cause", or "file: cause" with no line.
std::string failure_line(const InputFailure& failure);

[[noreturn]] void stop_run(std::string_view text = {});
// A failure while a frequency is being solved: `text` as a free-form line to the console
// and output.log, then the stop "  Program stopped.".
[[noreturn]] void stop_solve_failure(std::string_view text);
[[noreturn]] void fail_input(std::string file, long line, std::string cause);

// How a run that did not end normally ended: the exit status (1 stop, 2 failure) and the
// line that says why (empty for a stop without a text). A stop's line goes to the console,
// a failure's to standard error.
struct StopReport {
  int status = 2;
  std::string line;
};
// The report of the exception `stop` that ended the run: a RunStop, an InputFailure, an
// allocation failure or any other exception.
StopReport report_of(const std::exception_ptr& stop);

// Runs `body` and maps its ending to an exit status: 0 normal end, 1 stop, 2 failure.
// Nothing escapes: an allocation failure or any other exception becomes status 2.
int run_program(const std::function<void()>& body);

}  // namespace orvanta::textio
