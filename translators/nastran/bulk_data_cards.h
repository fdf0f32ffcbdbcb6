#pragma once
// The cards of a Nastran bulk-data file that the translator reads, classified one record
// at a time: small-field GRID, CTRIA3, CQUAD4, PLOAD4 and ENDDATA, and large-field GRID*
// with its continuation record.
#include <string_view>

namespace orvanta::translators::nastran {

enum class CardKind {
  other,  // comment, blank, continuation or a card the translator does not use
  grid,
  grid_large,  // GRID*, continued on the next record
  ctria3,
  cquad4,
  pload4,
  enddata,
  free_field,           // one of the cards above written with commas
  large_field_element,  // CTRIA3*, CQUAD4*, PLOAD4*
  lower_case,           // one of the cards above with its name not in upper case
  include,              // INCLUDE of another file
  unconverted_shell,    // a shell element card other than CTRIA3 and CQUAD4, in any form
};

CardKind classify_card(std::string_view record);

// The card name as written: the record up to its first blank, tab or comma.
std::string_view card_name(std::string_view record);

// True for a record that continues the card before it (column 1 '+', '*' or blank).
bool is_continuation(std::string_view record);
bool is_comment_or_blank(std::string_view record);

// Columns first..last (1-based) of a record, blanks past its end.
std::string_view columns(std::string_view record, std::size_t first, std::size_t last);

// A real field (ids are textio::parse_integer_field); false when the field is no number.
// An all-blank field is 0, blanks are ignored, and a real without a decimal point is the
// whole number it shows.
bool convert_real(std::string_view field, double& value);

// The last column read of the first record of a card of `kind` (0 for a kind that is not
// read): a tab at or before it moves the fields after it out of their columns.
std::size_t last_column_read(CardKind kind);
// The columns read of a GRID* continuation record.
inline constexpr std::size_t large_grid_continuation_columns = 24;

// "THRU" starting in column 57 or 58 of a PLOAD4 card with only blanks after it up to 64.
bool has_thru(std::string_view record);

}  // namespace orvanta::translators::nastran
