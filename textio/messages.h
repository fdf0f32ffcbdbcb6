#pragma once
// Message channels: the console (standard output), output.log and standard error.
// A free-form line is one blank followed by its items; a formatted record is written
// exactly as its layout says (see format.h).
#include <ostream>
#include <string>
#include <string_view>

namespace orvanta::textio {

// output.log while it is open (nullptr before). Not owned.
void set_log_stream(std::ostream* log);
std::ostream* log_stream();

// Each call writes `line` and a newline. Lines may contain '\n' (multi-record layouts).
// Writes are serialised, so threads can call them; a line written from inside a
// parallel region goes to the console only (callers use write_console there).
void write_console(std::string_view line);
void write_log(std::string_view line);
// Console, then output.log.
void write_both(std::string_view line);
// A free-form line of the one text item `text` (whose own leading blank follows the
// line's) to the console, then output.log: the form of every progress message.
void message(std::string_view text);
// Standard error (the error channel of the GMRES driver).
void write_error(std::string_view line);

}  // namespace orvanta::textio
