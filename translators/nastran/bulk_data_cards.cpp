/*
 * Classifies Nastran bulk-data records and slices their fixed fields. classify_card first sets
 * aside comments, blanks and continuations, then catches INCLUDE and unconverted shells by their
 * upper-cased name, and then looks the upper-cased name up in a table. Only for a card found in
 * the table does it report commas after the name or a name not written in upper case. The other
 * functions give the reader the column slices, real conversion, tab limit and THRU test that it
 * applies to each record.
 */
#include "translators/nastran/bulk_data_cards.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "textio/free_form_reader.h"

namespace orvanta::translators::nastran {

namespace {

std::string upper_case(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// Shell elements that the translator has no conversion for.
bool is_unconverted_shell(std::string_view upper_name) {
  // A trailing * is dropped so that the large-field form of each shell name is caught too; for
  // example, CQUAD8* is matched as CQUAD8.
  if (upper_name.ends_with('*')) upper_name.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> shells = {"CTRIA6", "CTRIAR", "CQUAD8",
                                                             "CQUADR", "CQUAD",  "CSHEAR"};
  return std::find(shells.begin(), shells.end(), upper_name) != shells.end();
}

}  // namespace

bool is_comment_or_blank(std::string_view record) {
  const auto first = record.find_first_not_of(" \t");
  // A record counts as blank when it holds only blanks and tabs; a comment is recognised by $ in
  // column 1.
  return first == std::string_view::npos || record[0] == '$';
}

bool is_continuation(std::string_view record) {
  return !record.empty() && (record[0] == '+' || record[0] == '*' || record[0] == ' ' || record[0] == '\t');
}

CardKind classify_card(std::string_view record) {
  if (is_comment_or_blank(record) || is_continuation(record)) return CardKind::other;
  const std::string_view name = card_name(record);
  const std::string upper = upper_case(name);
  if (upper == "INCLUDE") return CardKind::include;
  if (is_unconverted_shell(upper)) return CardKind::unconverted_shell;

  struct Entry {
    std::string_view name;
    CardKind kind;
  };
  static constexpr std::array<Entry, 9> cards = {{
      {"GRID", CardKind::grid},
      {"GRID*", CardKind::grid_large},
      {"CTRIA3", CardKind::ctria3},
      {"CQUAD4", CardKind::cquad4},
      {"PLOAD4", CardKind::pload4},
      {"ENDDATA", CardKind::enddata},
      {"CTRIA3*", CardKind::large_field_element},
      {"CQUAD4*", CardKind::large_field_element},
      {"PLOAD4*", CardKind::large_field_element},
  }};
  const auto entry = std::find_if(cards.begin(), cards.end(), [&](const Entry& e) { return e.name == upper; });
  if (entry == cards.end()) return CardKind::other;
  // The character right after the name, where card_name stopped, decides this; for example,
  // GRID,1,... is reported as free-field instead of being read.
  if (name.size() < record.size() && record[name.size()] == ',') return CardKind::free_field;
  // Only a card found in the table reaches this test, so an unknown card in lower case stays
  // other.
  if (name != upper) return CardKind::lower_case;
  return entry->kind;
}

std::string_view card_name(std::string_view record) { return record.substr(0, record.find_first_of(" \t,")); }

std::string_view columns(std::string_view record, std::size_t first, std::size_t last) {
  // A start past the end gives an empty field, and substr trims a range that runs past the end, so
  // a short record yields a shorter field.
  if (first > record.size()) return {};
  return record.substr(first - 1, last - first + 1);
}

bool convert_real(std::string_view field, double& value) { return textio::parse_real_field(field, 0, value); }

std::size_t last_column_read(CardKind kind) {
  switch (kind) {
    case CardKind::grid: return 48;        // id, coordinate system, x, y, z
    case CardKind::grid_large: return 72;  // id, coordinate system, x, y
    case CardKind::ctria3: return 48;      // id, property, three grids
    case CardKind::cquad4: return 56;      // id, property, four grids
    case CardKind::pload4: return 72;      // element, P1, and a THRU range up to column 72
    default: return 0;
  }
}

bool has_thru(std::string_view record) {
  std::string field(columns(record, 57, 64));
  // Padding to 8 columns lets a record that ends right after THRU still match; for example, THRU
  // starting in column 57 on a 60-column record.
  field.resize(8, ' ');
  return field == "THRU    " || field == " THRU   ";
}

}  // namespace orvanta::translators::nastran
