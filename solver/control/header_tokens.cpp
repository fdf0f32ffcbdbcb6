/*
 * Splits a header text line into its leading token and the rest, and converts single tokens to an
 * integer or a single-precision real. Blank tokens convert to zero. A token that does not convert
 * ends the run through textio::fail_input, naming the reader's file and record number.
 */
#include "solver/control/header_tokens.h"

#include <cmath>

#include "textio/stop.h"

namespace orvanta {

namespace {

// Strips only blanks from the front but blanks, tabs and carriage returns from the back, so a line
// that ends in a CR still yields a clean last token.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

[[noreturn]] void conversion_failure(std::string_view token, const textio::FreeFormReader& reader) {
  textio::fail_input(reader.file_name(), reader.record_number(),
                     "cannot convert '" + std::string(token) + "' to a number");
}

}  // namespace

// Splits at the first blank after trimming: for "  12  3.5 " the token is "12" and the rest,
// trimmed again, is "3.5". With no blank the rest is empty.
LeadingToken take_leading_token(std::string_view text) {
  text = trimmed(text);
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, blank)), std::string(trimmed(text.substr(blank)))};
}

std::int64_t token_to_integer(std::string_view token, const textio::FreeFormReader& reader) {
  token = trimmed(token);
  // An empty or all-blank token is taken as 0 rather than as a conversion failure.
  if (token.empty()) return 0;
  std::int64_t value = 0;
  // A decimal point or exponent is no integer field.
  if (token.find_first_of(".eEdD") != std::string_view::npos || !textio::parse_integer(token, value)) {
    conversion_failure(token, reader);
  }
  return value;
}

double token_to_single_real(std::string_view token, const textio::FreeFormReader& reader) {
  token = trimmed(token);
  if (token.empty()) return 0.0;
  // Parsed as float, so the value is rounded to single precision before widening: 0.1 returns the
  // double nearest the float 0.1, not 0.1 itself.
  float value = 0.0f;
  if (!textio::parse_real(token, value)) conversion_failure(token, reader);
  // A token that parses but gives an infinite or NaN float gets its own report, separate from the
  // conversion failure.
  if (!std::isfinite(value)) {
    textio::fail_input(reader.file_name(), reader.record_number(),
                       "value '" + std::string(token) + "' is not a finite number");
  }
  return static_cast<double>(value);
}

}  // namespace orvanta
