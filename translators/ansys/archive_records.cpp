/*
 * Parses single records of an ANSYS archive. It covers fixed-column comparisons, node fields read
 * at the widths of a node-block layout, and free-form integer and real lists split on blanks, tabs
 * and commas. It also handles element records, SFE and ET command records, and the table of volume
 * element kinds. Each parser takes one record as a string_view and reports success by its result;
 * on failure its output may be partly filled, and the caller decides whether the run stops. Views
 * returned, such as an SFE label, point into the caller's record.
 */
#include "translators/ansys/archive_records.h"

#include <algorithm>
#include <string>

#include "textio/free_form_reader.h"

namespace orvanta::translators::ansys {

namespace {

// Columns [first, first + width) of `record` (0-based start), cut at its end.
std::string_view field(std::string_view record, std::size_t first, std::size_t width) {
  // A start past the end gives an empty view. substr clips a width that runs past the end, so a
  // 50-column record read at 48 with width 16 yields 2 characters.
  if (first >= record.size()) return {};
  return record.substr(first, width);
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // An all-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Free-form values of a record: separated by blanks, tabs or commas.
std::vector<std::string_view> free_form_values(std::string_view record) {
  std::vector<std::string_view> values;
  std::size_t i = 0;
  // Runs of separators count as one, so "1,,2" gives two values and empty fields are dropped.
  while (i < record.size()) {
    while (i < record.size() && (record[i] == ' ' || record[i] == '\t' || record[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < record.size() && record[i] != ' ' && record[i] != '\t' && record[i] != ',') ++i;
    if (i > start) values.push_back(record.substr(start, i - start));
  }
  return values;
}

}  // namespace

bool columns_equal(std::string_view record, std::size_t first, std::string_view text) {
  for (std::size_t j = 0; j < text.size(); ++j) {
    // `first` is 1-based and must be at least 1. Columns past the record's end compare as blanks,
    // so a text ending in a blank also matches a record that stops before that column.
    const std::size_t column = first - 1 + j;
    const char c = column < record.size() ? record[column] : ' ';
    if (c != text[j]) return false;
  }
  return true;
}

bool columns_equal_padded(std::string_view record, std::size_t first, std::string_view text, std::size_t last_column) {
  if (!columns_equal(record, first, text)) return false;
  // `last_column` is 1-based and inclusive. With first 1, text "N" and last_column 8, columns 2 to
  // 8 must be blank or absent.
  for (std::size_t column = first - 1 + text.size(); column < last_column && column < record.size(); ++column) {
    if (record[column] != ' ') return false;
  }
  return true;
}

std::optional<NodeLayout> node_layout_of(std::string_view record) {
  struct Entry {
    std::string_view text;
    NodeLayout layout;
  };
  static constexpr std::array<Entry, 5> layouts = {{
      {"(3i8,6e16.9) ", {8, 16, 9}},
      {"(3i8,6e20.13)", {8, 20, 13}},
      {"(3i9,6e20.13)", {9, 20, 13}},
      {"(3i9,6e21.13e", {9, 21, 13}},
      {"(3i10,6e21.13", {10, 21, 13}},
  }};
  // Only 13 columns are compared. Because of its trailing blank, the first layout matches only
  // when column 13 is blank or absent.
  for (const Entry& entry : layouts) {
    if (columns_equal(record, 1, entry.text)) return entry.layout;
  }
  return std::nullopt;
}

bool has_tab_in_node_fields(std::string_view record, const NodeLayout& layout) {
  // The span is exactly the six fields; the first layout gives 3 * (8 + 16) = 72 columns.
  return textio::has_tab_within(record, static_cast<std::size_t>(3 * (layout.integer_width + layout.real_width)));
}

FieldStatus parse_node_record(std::string_view record, const NodeLayout& layout, NodeRecord& node) {
  // Fields sit at fixed offsets: the number at 0, the two other integers at iw and 2 * iw, and the
  // reals at 3 * iw + k * rw. With widths 8 and 16 the reals start at 24, 40 and 56. The two
  // statuses let a caller tell a record of another kind from a damaged node record.
  const auto iw = static_cast<std::size_t>(layout.integer_width);
  const auto rw = static_cast<std::size_t>(layout.real_width);
  std::int64_t number = 0;
  if (!textio::parse_integer_field(field(record, 0, iw), number)) return FieldStatus::not_a_node_record;
  // The two integer fields after the number belong to the record kind as well: text there
  // (a command such as "N,R5.3,LOC,-1") is no node record.
  for (std::size_t k = 1; k < 3; ++k) {
    std::int64_t unused = 0;
    if (!textio::parse_integer_field(field(record, k * iw, iw), unused)) return FieldStatus::not_a_node_record;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    double value = 0.0;
    if (!textio::parse_real_field(field(record, 3 * iw + k * rw, rw), layout.implied_decimals, value)) {
      return FieldStatus::bad_coordinate;
    }
    node.xyz[k] = value;
  }
  // The number is stored only once all three coordinates parse.
  node.number = number;
  return FieldStatus::ok;
}

bool parse_integers(std::string_view record, std::vector<std::int64_t>& values) {
  // An empty record succeeds with no values. On a bad value, the values read so far stay in the
  // vector.
  values.clear();
  for (const std::string_view text : free_form_values(record)) {
    std::int64_t value = 0;
    if (!textio::parse_integer(text, value)) return false;
    values.push_back(value);
  }
  return true;
}

bool parse_reals(std::string_view record, std::vector<double>& values) {
  values.clear();
  for (const std::string_view text : free_form_values(record)) {
    double value = 0.0;
    if (!textio::parse_real(text, value)) return false;
    values.push_back(value);
  }
  return true;
}

bool parse_element_record(std::string_view record, ElementRecord& element) {
  std::vector<std::int64_t> values;
  // Index 1 holds the type, index 8 the node count and index 10 the number. A 2-node element needs
  // 13 values, while node count 0 or four or more needs 15. Corners not given stay 0, and nodes
  // after the fourth are ignored.
  if (!parse_integers(record, values) || values.size() < 11) return false;
  // The record ends after the nodes of its element: one of fewer than four nodes is shorter.
  const std::int64_t node_count = values[8];
  const std::size_t corners = node_count >= 1 && node_count < 4 ? static_cast<std::size_t>(node_count) : 4;
  if (values.size() < 11 + corners) return false;
  element.type = values[1];
  element.node_count = node_count;
  element.number = values[10];
  element.corners = {};
  const std::size_t given = std::min<std::size_t>(values.size() - 11, 4);
  std::copy(values.begin() + 11, values.begin() + 11 + static_cast<std::ptrdiff_t>(given), element.corners.begin());
  return true;
}

bool parse_surface_load_record(std::string_view record, SurfaceLoadRecord& load) {
  // SFE,element,face,label,key,...: fields between commas.
  std::array<std::string_view, 5> fields{};
  std::size_t count = 0;
  std::size_t start = 0;
  // At most five comma fields are taken and text after a fifth comma is dropped. "SFE, 12, 1,
  // PRES, 0" gives element 12, label "PRES" and key 0. The face must be an integer but is not
  // kept.
  while (count < fields.size()) {
    const std::size_t comma = record.find(',', start);
    // Without a further comma the field runs to the record's end.
    fields[count++] = trimmed(record.substr(start, comma == std::string_view::npos ? record.npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count < 5 || fields[0] != "SFE") return false;
  std::int64_t face = 0;
  if (!textio::parse_integer(fields[1], load.element) || !textio::parse_integer(fields[2], face) ||
      !textio::parse_integer(fields[4], load.key)) {
    return false;
  }
  load.label = fields[3];
  return true;
}

bool parse_element_type_record(std::string_view record, std::int64_t& type, std::int64_t& element) {
  // Values after "ET," are free-form, and any past the second are ignored: "ET,2,63" gives type 2
  // and element 63.
  if (!columns_equal(record, 1, "ET,")) return false;
  const std::vector<std::string_view> values = free_form_values(record.substr(3));
  return values.size() >= 2 && textio::parse_integer(values[0], type) && textio::parse_integer(values[1], element);
}

bool is_volume_element(std::int64_t ansys_element) {
  // Solids, acoustic fluids and coupled-field volumes of the element library.
  static constexpr std::array<std::int64_t, 41> volumes = {
      5,   30,  45,  62,  65,  69,  70,  87,  90,  92,  95,  96,  97,  98,  117, 122, 123, 142, 164, 168, 185,
      186, 187, 190, 215, 216, 217, 220, 221, 226, 227, 231, 232, 236, 237, 272, 273, 278, 279, 285, 291};
  // Numbers absent from the table count as not volume.
  return std::find(volumes.begin(), volumes.end(), ansys_element) != volumes.end();
}

}  // namespace orvanta::translators::ansys
