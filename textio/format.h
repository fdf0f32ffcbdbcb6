#pragma once
// Formatted records in the record notation (Fortran-style edit descriptors):
// Iw, Fw.d, Ew.d, Dw.d, Aw (or A), nX, /, 'literal' or "literal", n(...) groups,
// repeat counts and reversion to the start when values remain.
// Example: format_record("3X,'Iteration',I4,':',6X,D12.4", {iter, error})
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace orvanta::textio {

// A complex value takes two consecutive real edit descriptors.
using FormatValue = std::variant<std::int64_t, double, std::complex<double>, std::string_view>;

// The formatted text; records are separated by '\n' (no trailing newline).
std::string format_record(std::string_view layout, std::initializer_list<FormatValue> values = {});

// Single edit descriptors, for hot table writers.
std::string format_i(std::int64_t value, int width);
std::string format_f(double value, int width, int decimals);
std::string format_e(double value, int width, int decimals, char letter = 'E');

// A free-form (list-directed) line: one blank, then the items one after the other.
// Numbers take the widths of list-directed output (see free_form_item).
using FreeFormValue = std::variant<std::int64_t, std::int32_t, double, std::complex<double>, std::string_view>;
std::string free_form_line(std::initializer_list<FreeFormValue> items = {});
std::string free_form_item(const FreeFormValue& item);

}  // namespace orvanta::textio
