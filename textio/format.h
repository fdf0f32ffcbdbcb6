#pragma once
// Formatted records in the record notation (Fortran-style edit descriptors):
// Iw, Fw.d, Ew.d, Dw.d, Aw (or A), nX, /, 'literal' or "literal", n(...) groups and
// repeat counts. A complex value takes two consecutive real edit descriptors.
// Example: format_record("3X,'Iteration',I4,':',6X,D12.4", {iter, error})
//
// Fortran output rules kept here:
// - the output ends at the first data descriptor that finds no value left (literals, nX
//   and / before it are still written); blanks of nX are written only when something
//   follows them on the record;
// - when values remain at the end of the layout, a new record starts and the layout is
//   taken again from its start, groups or not (so "11E12.4" and "11(E12.4)" write alike);
// - E/D write 0.ddddE+xx (rounding may carry into the exponent: 0.99996 in E10.4 is
//   0.1000E+01), an exponent of three digits without its letter (0.1234-100);
// - a value that does not fit is w asterisks; the leading zero of 0.ddd is dropped only
//   when the field is one too narrow for it (F5.3 of -0.5 is "-.500");
// - a negative zero keeps its sign; Inf and NaN are written as "Infinity"/"Inf"/"NaN";
// - Iw with w = 0 and A without width take the value's own length; Aw right-aligns a
//   shorter text and keeps the first w characters of a longer one;
// - '$' and ':' are accepted and ignored (callers join records themselves).
// A malformed layout or a value of the wrong kind (text for I/F/E/D, a number for A)
// throws std::invalid_argument: that is a programming error. Numbers for I are rounded
// towards zero when given as doubles; integers for F/E/D are widened.
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orvanta::textio {

using FormatValue = std::variant<std::int64_t, double, std::complex<double>, std::string_view>;

// The formatted text; records are separated by '\n' (no trailing newline).
std::string format_record(std::string_view layout, std::initializer_list<FormatValue> values = {});
// The same for a list built at run time (a record of npanels values, say).
std::string format_record(std::string_view layout, std::span<const FormatValue> values);

// Single edit descriptors, for hot table writers.
std::string format_i(std::int64_t value, int width);
std::string format_f(double value, int width, int decimals);
std::string format_e(double value, int width, int decimals, char letter = 'E');

// A free-form (list-directed) line: one blank, then the items; between two items one
// blank, except that consecutive texts follow each other directly. An empty list gives
// an empty line. Numbers take the fields of gfortran's list-directed output
// (free_form_item gives an item without its separating blank):
// - int32: right-aligned in 11 columns (12 with its blank); int64: in 20 (21 with it);
// - double: 17 significant digits; for 0.1 <= |x| < 1e17 fixed form right-aligned in
//   20 columns followed by 5 blanks ("  1.0000000000000000     "), otherwise
//   1.dddddddddddddddddE+xxx right-aligned in 25 columns; zero is 0.0000000000000000;
// - complex: "(re,im)" with both parts as above without blanks, right-aligned in 53;
// - text: as it stands.
using FreeFormValue = std::variant<std::int64_t, std::int32_t, double, std::complex<double>, std::string_view>;
std::string free_form_line(std::initializer_list<FreeFormValue> items = {});
std::string free_form_item(const FreeFormValue& item);

}  // namespace orvanta::textio
