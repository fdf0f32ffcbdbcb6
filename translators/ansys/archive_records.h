#pragma once
// The record kinds of an ANSYS archive that the translator reads: fixed-column tests,
// the node-block layouts, element records and surface-load (SFE) records.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "translators/model_files/translated_model.h"

namespace orvanta::translators::ansys {

// True when columns `first`.. of `record` (1-based, blanks past its end) hold `text`.
bool columns_equal(std::string_view record, std::size_t first, std::string_view text);
// The same, and every column after `text` up to `last_column` is blank.
bool columns_equal_padded(std::string_view record, std::size_t first, std::string_view text, std::size_t last_column);

// One of the five fixed layouts of a node block, named by its format record.
struct NodeLayout {
  int integer_width;
  int real_width;
  int implied_decimals;
};

// The layout whose format text stands in columns 1-13 of `record`.
std::optional<NodeLayout> node_layout_of(std::string_view record);

struct NodeRecord {
  std::int64_t number = 0;
  Point xyz{};
};

enum class FieldStatus { ok, not_a_node_record, bad_coordinate };

// True when a tab stands in the columns that `layout` reads of a node record: the three
// integer and the three real fields.
bool has_tab_in_node_fields(std::string_view record, const NodeLayout& layout);

// Node number from the first integer field, coordinates from the three real fields after
// the three integer fields; fields past the end of the record are 0.
FieldStatus parse_node_record(std::string_view record, const NodeLayout& layout, NodeRecord& node);

// The integers of a record written free-form (blanks or commas between them).
// False when a value is no integer.
bool parse_integers(std::string_view record, std::vector<std::int64_t>& values);
// The reals of a free-form record. False when a value is no number.
bool parse_reals(std::string_view record, std::vector<double>& values);

// An element record: ten descriptive integers (the second the element type, the ninth
// the node count), the element number and the first four nodes; an element of fewer
// nodes has only those, the other corners are 0.
struct ElementRecord {
  std::int64_t type = 0;
  std::int64_t node_count = 0;
  std::int64_t number = 0;
  std::array<std::int64_t, 4> corners{};
};
bool parse_element_record(std::string_view record, ElementRecord& element);

// The fields of an SFE record: element, face, label, key.
struct SurfaceLoadRecord {
  std::int64_t element = 0;
  std::string_view label;
  std::int64_t key = 0;
};
bool parse_surface_load_record(std::string_view record, SurfaceLoadRecord& load);

// Field 2 and field 3 of an "ET," record: the type number and the ANSYS element number.
bool parse_element_type_record(std::string_view record, std::int64_t& type, std::int64_t& element);

// Three-dimensional (volume) element kinds, whose faces are no boundary elements.
bool is_volume_element(std::int64_t ansys_element);

}  // namespace orvanta::translators::ansys
