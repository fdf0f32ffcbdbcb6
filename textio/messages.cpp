/*
 * Sends text lines to standard output, a log stream and standard error. Every write holds one
 * shared mutex, so lines from several threads never interleave. The log target is a plain pointer,
 * set and read under the same lock; while it is null, log writes are dropped.
 */
#include "textio/messages.h"

#include <iostream>
#include <mutex>

#include "textio/format.h"

namespace orvanta::textio {

namespace {
// A function-local static is built on first use, so the mutex exists whatever order static objects
// are initialised in.
std::mutex& channel_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::ostream* log_target = nullptr;

void write_line(std::ostream& out, std::string_view line) {
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.put('\n');
}
}  // namespace

void set_log_stream(std::ostream* log) {
  std::lock_guard lock(channel_mutex());
  log_target = log;
}

std::ostream* log_stream() {
  std::lock_guard lock(channel_mutex());
  return log_target;
}

void write_console(std::string_view line) {
  std::lock_guard lock(channel_mutex());
  write_line(std::cout, line);
}

void write_log(std::string_view line) {
  std::lock_guard lock(channel_mutex());
  if (log_target) write_line(*log_target, line);
}

void write_both(std::string_view line) {
  std::lock_guard lock(channel_mutex());
  write_line(std::cout, line);
  if (log_target) write_line(*log_target, line);
}

void message(std::string_view text) { write_both(free_form_line({text})); }

void write_error(std::string_view line) {
  std::lock_guard lock(channel_mutex());
  // Standard output is flushed first, so console lines written before the error come out before it
  // when both streams reach one terminal.
  std::cout.flush();
  write_line(std::cerr, line);
}

}  // namespace orvanta::textio
