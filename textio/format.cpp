/*
 * Turns numbers and texts into fixed-width text fields, following Fortran edit descriptors and
 * list-directed output. format_record flattens its values, splitting each complex value into two
 * reals. It then parses the layout string with LayoutParser into a tree of FormatNode items and
 * hands both to a LayoutWriter. The writer walks the tree, taking one value for each data item,
 * and starts the layout again while values remain. The field editors integer_form, fixed_form and
 * exponent_form serve both that path and the single-descriptor calls format_i, format_f and
 * format_e. free_form_line and free_form_item instead build list-directed lines from
 * list_directed_real and fixed column widths.
 */
#include "textio/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace orvanta::textio {

namespace {

// A negative width gives an empty string rather than a wrapped size_t; every field that cannot
// hold its text ends here.
std::string asterisks(int width) { return std::string(static_cast<std::size_t>(std::max(width, 0)), '*'); }

std::string right_justified(const std::string& text, int width) {
  // A text longer than the field becomes width asterisks, so "12345" in 4 columns is "****"; a
  // shorter one is padded on the left to exactly width characters.
  if (static_cast<int>(text.size()) > width) return asterisks(width);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// Inf and NaN as Fortran writes them: as much of "Infinity" as fits, else asterisks.
std::string non_finite(double value, int width) {
  if (std::isnan(value)) return right_justified("NaN", width);
  const std::string sign = value < 0 ? "-" : "";
  // "Infinity" with its sign needs sign plus 8 columns; otherwise "Inf" is tried, so minus
  // infinity in 6 columns is "  -Inf" and in 3 columns it is "***".
  if (width >= static_cast<int>(sign.size()) + 8) return right_justified(sign + "Infinity", width);
  return right_justified(sign + "Inf", width);
}

// The optional leading zero of "0.ddd" is dropped only when the field would not hold it.
std::string fit_number(const std::string& sign, const std::string& body, int width) {
  // E9.4 of 0.5 builds "0.5000E+00", which has 10 characters, so ".5000E+00" is tried; a body
  // without the "0." start is never shortened.
  std::string text = sign + body;
  if (static_cast<int>(text.size()) > width && body.size() > 1 && body[0] == '0' && body[1] == '.')
    text = sign + body.substr(1);
  return right_justified(text, width);
}

// Mantissa digits (d of them, value 0.ddd) and decimal exponent of |value| rounded to d
// digits; the rounding carry (0.99996 to 4 digits) moves into the exponent.
void decimal_mantissa(double magnitude, int digits, std::string& mantissa, int& exponent) {
  // Zero is special-cased because %e would print e+00 and give exponent 1; zero instead gets an
  // all-zero mantissa with exponent 0.
  if (magnitude == 0.0) {
    mantissa.assign(static_cast<std::size_t>(digits), '0');
    exponent = 0;
    return;
  }
  char buffer[64];
  // Printing digits-1 decimals in %e form yields exactly `digits` significant digits, already
  // rounded, so digits must be at least 1.
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, magnitude);
  // buffer: "d.ddde+XX" (no point when digits == 1)
  mantissa.clear();
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  // Adding one turns d.ddd times 10^e into 0.dddd times 10^(e+1): 123.4 with 3 digits prints
  // "1.23e+02", which gives mantissa "123" and exponent 3.
  exponent = std::atoi(p + 1) + 1;
}

std::string exponent_form(double value, int width, int decimals, char letter) {
  if (!std::isfinite(value)) return non_finite(value, width);
  const std::string sign = std::signbit(value) ? "-" : "";
  std::string mantissa;
  int exponent = 0;
  if (decimals > 0) {
    decimal_mantissa(std::fabs(value), decimals, mantissa, exponent);
  } else {
    // No digit after the point: 0.E+01 for 5, rounding the value to a power of ten.
    decimal_mantissa(std::fabs(value), 1, mantissa, exponent);
    // A single digit of 5 or more rounds the value up to the next power of ten: 7 prints "7e+00",
    // giving exponent 1, then 2, so the field reads "0.E+02"; 0.4 prints "4e-01" and stays at
    // exponent 0.
    if (value != 0.0 && mantissa[0] >= '5') ++exponent;
    mantissa.clear();
    // Zero of either sign gets exponent 0, so it is written "0.E+00", with the sign kept for
    // negative zero.
    if (value == 0.0) exponent = 0;
  }
  const int magnitude = std::abs(exponent);
  // An exponent of four digits cannot be written at all, so the whole field becomes asterisks.
  if (magnitude > 999) return asterisks(width);
  char exponent_text[16];
  // Two-digit exponents keep the letter (E or D). Three-digit ones use the letter's column for the
  // sign: 1.5e-150 in E12.4 rounds to exponent -149 and reads "0.1500-149".
  if (magnitude <= 99)
    std::snprintf(exponent_text, sizeof exponent_text, "%c%c%02d", letter, exponent < 0 ? '-' : '+', magnitude);
  else
    std::snprintf(exponent_text, sizeof exponent_text, "%c%03d", exponent < 0 ? '-' : '+', magnitude);
  return fit_number(sign, "0." + mantissa + exponent_text, width);
}

std::string fixed_form(double value, int width, int decimals) {
  if (!std::isfinite(value)) return non_finite(value, width);
  const std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  // Wider than any field: the digits would be asterisks anyway.
  if (magnitude >= 1e300) return asterisks(width);
  // %f of a magnitude below 1e300 has at most 300 integer digits, so the point, the decimals and
  // the terminator fit in decimals plus 320 characters.
  std::vector<char> buffer(static_cast<std::size_t>(decimals) + 320);
  std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, magnitude);
  std::string body = buffer.data();
  // A field with no decimals still shows the point: 3.7 in F4.0 prints "4" and becomes "  4.".
  if (decimals == 0) body += '.';
  return fit_number(sign, body, width);
}

std::string integer_form(std::int64_t value, int width) {
  const std::string text = std::to_string(value);
  // Width 0 writes the number at its own length; passing it on to right_justified would give an
  // empty field.
  if (width == 0) return text;
  return right_justified(text, width);
}

// ---- layouts ------------------------------------------------------------------------

struct FormatNode {
  // Data items use letter, width and decimals; blanks use width; literal uses text; group uses
  // items.
  enum class Kind { data, blanks, slash, literal, group } kind;
  char letter = 0;  // I, F, E, D, A for data items
  int width = -1;   // -1: no width given (A takes the value's length)
  int decimals = 0;
  // A count applies to the whole node, including groups, literals and slashes; for X it is folded
  // into width instead.
  int repeat = 1;
  std::string text;  // literal text
  // Only a group fills this list, and its entries may be groups again, to any depth.
  std::vector<FormatNode> items;
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the layout text with one shared position pos_. Each nested parse_list
// returns at its ')', which the group branch of parse_item then checks and consumes.
class LayoutParser {
 public:
  explicit LayoutParser(std::string_view layout) : text_(layout) {}

  std::vector<FormatNode> parse() {
    std::vector<FormatNode> nodes = parse_list();
    // The top-level parse_list stops early only at ')', so leftover text means a stray closing
    // parenthesis, as in "I3)".
    if (pos_ < text_.size()) fail("unbalanced parenthesis");
    return nodes;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::invalid_argument("layout \"" + std::string(text_) + "\": " + why);
  }

  // Reads the digits at pos_ and returns 0 when there are none, so "F8." gets 0 decimals.
  int number() {
    int n = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) n = n * 10 + (text_[pos_++] - '0');
    return n;
  }

  std::vector<FormatNode> parse_list() {
    std::vector<FormatNode> nodes;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // These characters are skipped wherever they stand, so "I3 I4" and "I3,I4" parse alike.
      if (c == ' ' || c == ',' || c == '$' || c == ':') {
        ++pos_;
        continue;
      }
      if (c == ')') break;
      int repeat = 1;
      bool has_repeat = false;
      // Leading digits are a count for the next item, as in "3E12.4" or "2(I3)"; a count at the
      // very end of the layout is an error.
      if (is_digit(c)) {
        repeat = number();
        has_repeat = true;
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        if (pos_ >= text_.size()) fail("count without an item");
      }
      nodes.push_back(parse_item(repeat, has_repeat));
    }
    return nodes;
  }

  FormatNode parse_item(int repeat, bool has_repeat) {
    FormatNode node{};
    node.repeat = repeat;
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      node.kind = FormatNode::Kind::group;
      node.items = parse_list();
      if (pos_ >= text_.size() || text_[pos_] != ')') fail("unbalanced parenthesis");
      ++pos_;
      return node;
    }
    // A doubled delimiter inside the literal stands for one, so 'it''s' yields it's.
    if (c == '\'' || c == '"') {
      node.kind = FormatNode::Kind::literal;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) fail("unterminated literal");
        const char t = text_[pos_++];
        if (t == c) {
          if (pos_ < text_.size() && text_[pos_] == c) {
            node.text += c;
            ++pos_;
            continue;
          }
          break;
        }
        node.text += t;
      }
      return node;
    }
    if (c == '/') {
      ++pos_;
      node.kind = FormatNode::Kind::slash;
      return node;
    }
    const char letter = upper(c);
    ++pos_;
    if (letter == 'X') {
      node.kind = FormatNode::Kind::blanks;
      // For X the count is the number of blanks: "6X" gives width 6 with repeat 1, and a bare "X"
      // gives one blank.
      node.width = has_repeat ? repeat : 1;
      node.repeat = 1;
      return node;
    }
    if (letter != 'I' && letter != 'F' && letter != 'E' && letter != 'D' && letter != 'A')
      fail(std::string("unknown edit item '") + c + "'");
    node.kind = FormatNode::Kind::data;
    node.letter = letter;
    // Width and decimals are each optional in the syntax, and decimals default to 0, so "F8" acts
    // as F8.0. Only A may also lack a width.
    if (pos_ < text_.size() && is_digit(text_[pos_])) node.width = number();
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      node.decimals = number();
    }
    if (letter != 'A' && node.width < 0) fail(std::string("no width for ") + letter);
    return node;
  }

  // A view only: the layout text must outlive the parser, which format_record uses within one
  // expression.
  std::string_view text_;
  std::size_t pos_ = 0;
};

using ScalarValue = std::variant<std::int64_t, double, std::string_view>;

// True when a data item appears at any depth; run uses it so that a layout holding only literals
// is not started again.
bool has_data(const std::vector<FormatNode>& nodes) {
  for (const FormatNode& node : nodes)
    if (node.kind == FormatNode::Kind::data || (node.kind == FormatNode::Kind::group && has_data(node.items)))
      return true;
  return false;
}

// Runs a layout over the values, Fortran fashion: the output ends at the first data item
// that finds no value left; blanks of nX are written only when something follows them.
class LayoutWriter {
 public:
  // The values are held by reference, so they must outlive the writer.
  explicit LayoutWriter(const std::vector<ScalarValue>& values) : values_(values) {}

  std::string run(const std::vector<FormatNode>& layout) {
    const bool any_data = has_data(layout);
    bool go_on = run_list(layout);
    // A new pass starts only when the last one finished the layout without running out, the layout
    // takes values, and some remain. For "I3,I3" with values 1, 2, 3 the output is "  1  2", a
    // newline, then "  3"; the second pass stops at its second I3.
    while (go_on && any_data && next_ < values_.size()) {
      end_record();
      go_on = run_list(layout);
    }
    // Blanks still pending at the end are never flushed, so they are dropped.
    return std::move(out_);
  }

 private:
  void end_record() {
    out_ += '\n';
    // Blanks pending at a record end are discarded rather than carried into the next record.
    pending_blanks_ = 0;
  }
  void put(const std::string& text) {
    // Deferred nX blanks are written here, just before the text that follows them.
    out_.append(pending_blanks_, ' ');
    pending_blanks_ = 0;
    out_ += text;
  }

  bool run_list(const std::vector<FormatNode>& nodes) {
    for (const FormatNode& node : nodes) {
      for (int r = 0; r < node.repeat; ++r) {
        switch (node.kind) {
          case FormatNode::Kind::data:
            // Running out of values returns false, which passes up through any enclosing groups
            // and ends run.
            if (next_ >= values_.size()) return false;
            put(edit(node, values_[next_++]));
            break;
          case FormatNode::Kind::blanks:
            pending_blanks_ += static_cast<std::size_t>(node.width);
            break;
          case FormatNode::Kind::slash:
            end_record();
            break;
          case FormatNode::Kind::literal:
            put(node.text);
            break;
          case FormatNode::Kind::group:
            if (!run_list(node.items)) return false;
            break;
        }
      }
    }
    return true;
  }

  // A right-aligns a shorter text and keeps the first width characters of a longer one. The
  // numeric letters reject texts and widen integers to double for F, E and D.
  static std::string edit(const FormatNode& node, const ScalarValue& value) {
    if (node.letter == 'A') {
      const std::string_view* text = std::get_if<std::string_view>(&value);
      if (!text) throw std::invalid_argument("A edit item given a number");
      if (node.width < 0) return std::string(*text);
      const std::size_t width = static_cast<std::size_t>(node.width);
      if (text->size() >= width) return std::string(text->substr(0, width));
      return std::string(width - text->size(), ' ') + std::string(*text);
    }
    if (std::holds_alternative<std::string_view>(value))
      throw std::invalid_argument(std::string(1, node.letter) + " edit item given a text");
    const double real = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                                : static_cast<double>(std::get<std::int64_t>(value));
    switch (node.letter) {
      case 'I':
        if (std::holds_alternative<std::int64_t>(value)) return integer_form(std::get<std::int64_t>(value), node.width);
        // A double that is not finite, or whose magnitude is too large for int64, becomes
        // asterisks. Otherwise the cast truncates toward zero, so -2.7 in I3 is " -2". With width
        // 0 the asterisks are an empty string.
        if (!std::isfinite(real) || std::fabs(real) >= 9.2e18) return asterisks(node.width);
        return integer_form(static_cast<std::int64_t>(real), node.width);
      case 'F':
        return fixed_form(real, node.width, node.decimals);
      // Covers E and D; the letter is passed on as the exponent letter.
      default:
        return exponent_form(real, node.width, node.decimals, node.letter);
    }
  }

  const std::vector<ScalarValue>& values_;
  std::size_t next_ = 0;
  std::string out_;
  // The number of nX blanks not yet written; put flushes them and end_record discards them.
  std::size_t pending_blanks_ = 0;
};

// ---- list-directed items ------------------------------------------------------------

// A double as list-directed output writes it: 17 significant digits in fixed form when
// 0.1 <= |x| < 1e17 (20 columns, then 5 blanks), else 1.dddE+xxx (25 columns).
std::string list_directed_real(double value, bool keep_blanks) {
  std::string text;
  if (!std::isfinite(value)) {
    text = std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    return keep_blanks ? right_justified(text, 25) : text;
  }
  const double magnitude = std::fabs(value);
  char buffer[400];
  // %.16e gives 17 significant digits and the decimal exponent from which the form is chosen.
  std::snprintf(buffer, sizeof buffer, "%.16e", magnitude);
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);  // magnitude = m * 10^exponent
  // Integer digits from 0 to 17 correspond to 0.1 <= |x| < 1e17, the range written in fixed form.
  const int integer_digits = exponent + 1;
  const std::string sign = std::signbit(value) ? "-" : "";
  if (magnitude == 0.0) {
    text = sign + "0.0000000000000000";
  } else if (integer_digits >= 0 && integer_digits <= 17) {
    // The count of decimals keeps 17 significant digits in all: 1.0 prints "%.16f" as
    // "1.0000000000000000", and 123.0 prints 14 decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", 17 - integer_digits, magnitude);
    text = sign + buffer;
    // At 17 integer digits %.0f prints no point, so one is appended.
    if (integer_digits == 17) text += '.';
  } else {
    // The mantissa is the %e text before the 'e', and the exponent is rewritten with three digits,
    // so 1e20 becomes "1.0000000000000000E+020".
    std::string mantissa(buffer, std::strchr(buffer, 'e'));
    char exponent_text[16];
    std::snprintf(exponent_text, sizeof exponent_text, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = sign + mantissa + exponent_text;
    return keep_blanks ? right_justified(text, 25) : text;
  }
  // The fixed form gets 20 columns plus 5 blanks, so both forms take 25 columns.
  return keep_blanks ? right_justified(text, 20) + "     " : text;
}

}  // namespace

std::string format_record(std::string_view layout, std::initializer_list<FormatValue> values) {
  return format_record(layout, std::span<const FormatValue>(values.begin(), values.size()));
}

std::string format_record(std::string_view layout, std::span<const FormatValue> values) {
  std::vector<ScalarValue> scalars;
  // Twice the count leaves room for the case where every value is complex and becomes two scalars.
  scalars.reserve(values.size() * 2);
  for (const FormatValue& value : values) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::complex<double>>) {
            scalars.emplace_back(v.real());
            scalars.emplace_back(v.imag());
          } else {
            // A string_view is stored as a view, so the caller's text must stay valid for the
            // whole call.
            scalars.emplace_back(v);
          }
        },
        value);
  }
  // The layout is parsed anew on each call.
  const std::vector<FormatNode> nodes = LayoutParser(layout).parse();
  return LayoutWriter(scalars).run(nodes);
}

std::string format_i(std::int64_t value, int width) { return integer_form(value, width); }
std::string format_f(double value, int width, int decimals) { return fixed_form(value, width, decimals); }
std::string format_e(double value, int width, int decimals, char letter) {
  return exponent_form(value, width, decimals, letter);
}

std::string free_form_item(const FreeFormValue& item) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::int32_t>) {
          // The most negative int32 has 11 characters and the most negative int64 has 20, so these
          // widths never turn into asterisks.
          return right_justified(std::to_string(v), 11);
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          return right_justified(std::to_string(v), 20);
        } else if constexpr (std::is_same_v<V, double>) {
          return list_directed_real(v, true);
        } else if constexpr (std::is_same_v<V, std::complex<double>>) {
          std::string text(1, '(');
          text += list_directed_real(v.real(), false);
          text += ',';
          text += list_directed_real(v.imag(), false);
          text += ')';
          // The complex text is padded on the left to 53 columns and is never cut when longer.
          return std::string(text.size() < 53 ? 53 - text.size() : 0, ' ') + text;
        } else {
          return std::string(v);
        }
      },
      item);
}

std::string free_form_line(std::initializer_list<FreeFormValue> items) {
  std::string line;
  bool previous_is_text = false;
  bool first = true;
  for (const FreeFormValue& item : items) {
    const bool is_text = std::holds_alternative<std::string_view>(item);
    // One blank opens the line and separates items, except between two texts.
    if (first || !(is_text && previous_is_text)) line += ' ';
    line += free_form_item(item);
    previous_is_text = is_text;
    first = false;
  }
  return line;
}

}  // namespace orvanta::textio
