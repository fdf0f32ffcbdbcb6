/*
 * Ends a run early by throwing: stop_run throws a RunStop and fail_input an InputFailure.
 * run_program catches anything the body throws and lets report_of turn it into an exit status and
 * a line. It then writes that line to standard output for a stop, or to standard error for a
 * failure.
 */
#include "textio/stop.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "textio/format.h"
#include "textio/messages.h"

namespace orvanta::textio {

std::string failure_line(const InputFailure& failure) {
  std::string line = failure.file;
  // A line of 0 names no record, giving "file: cause" instead of "file:line: cause".
  if (failure.line > 0) {
    line += ':';
    line += std::to_string(failure.line);
  }
  line += ": ";
  line += failure.cause;
  return line;
}

void stop_run(std::string_view text) { throw RunStop{std::string(text)}; }

void stop_solve_failure(std::string_view text) {
  message(text);
  stop_run("  Program stopped.");
}

void fail_input(std::string file, long line, std::string cause) {
  throw InputFailure{std::move(file), line, std::move(cause)};
}

StopReport report_of(const std::exception_ptr& stop) {
  try {
    // Rethrowing lets the catch clauses sort the exception by type; bad_alloc is listed before
    // std::exception, which would otherwise take it.
    std::rethrow_exception(stop);
  } catch (const RunStop& run_stop) {
    return {1, run_stop.text};
  } catch (const InputFailure& failure) {
    return {2, failure_line(failure)};
  } catch (const std::bad_alloc&) {
    return {2, "out of memory"};
  } catch (const std::exception& e) {
    return {2, e.what()};
  } catch (...) {
    return {2, "unknown failure"};
  }
}

int run_program(const std::function<void()>& body) {
  try {
    body();
    std::cout.flush();
    return 0;
  } catch (...) {
    const StopReport report = report_of(std::current_exception());
    // Standard output is flushed before the report is written, so everything already printed comes
    // before it, above all before a line on standard error.
    std::cout.flush();
    if (report.status == 1) {
      if (!report.line.empty()) std::cout << report.line << '\n';
      std::cout.flush();
    } else {
      std::cerr << report.line << '\n';
    }
    return report.status;
  }
}

}  // namespace orvanta::textio
