#pragma once
// The two header lines of input.dat that are taken as text (incident-wave line and
// frequency line) are split at blanks by hand and their tokens converted one by one.
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/free_form_reader.h"

namespace orvanta {

struct LeadingToken {
  std::string token;  // up to the first blank
  std::string rest;   // the text after it, left-adjusted, without trailing blanks
};

// The leading token of a text line (leading blanks ignored) and the rest.
LeadingToken take_leading_token(std::string_view text);

// A token as one integer field: blank gives 0; anything but an optionally signed run
// of digits ends the run with a conversion report naming the record of `reader`.
std::int64_t token_to_integer(std::string_view token, const textio::FreeFormReader& reader);
// A token as one single-precision real field (E, D or letterless exponent), widened to
// double: blank gives 0; text that is not a number, Inf or NaN ends the run with a
// conversion report.
double token_to_single_real(std::string_view token, const textio::FreeFormReader& reader);

}  // namespace orvanta
