#pragma once
// What the translator takes from an ANSYS archive (ANSYS_Model.cdb), read in one pass:
// the highest node and element numbers, the field-mesh components, the node block, the
// element block and the pressure loads.
#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "translators/model_files/translated_model.h"

namespace orvanta::translators::ansys {

// A component that should hold one range of numbers, written as first and -last.
struct NumberRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  // False when the record holds anything else (single numbers, several ranges).
  bool one_range = true;
  long line = 0;  // of the CMBLOCK record
};

struct ArchiveElement {
  std::int64_t number = 0;
  std::int64_t type = 0;
  std::int64_t node_count = 0;
  std::array<std::int64_t, 4> corners{};
  long line = 0;
};

struct ArchiveLoad {
  std::int64_t element = 0;
  double value = 0.0;  // mean of the four face values
  long line = 0;
};

// A node record found at another position of the block than its number says.
struct NodeNumberMismatch {
  std::int64_t number = 0;
  std::int64_t position = 0;  // 1-based
};

// The records read decide the model: the counts of NUMOFF,NODE and NUMOFF,ELEM only say
// how many records the blocks hold, so the nodes are `node_xyz` and the elements
// `elements`, whatever those records declared.
struct AnsysArchive {
  std::optional<NumberRange> field_cells;   // FIELDCELLS, element numbers
  std::optional<NumberRange> field_points;  // FIELDPOINTS, node numbers
  // Coordinates stored under the node number (index number - 1); one per node record.
  std::vector<Point> node_xyz;
  std::vector<NodeNumberMismatch> node_mismatches;
  // Element records in block order: the model elements, then the field cells.
  std::vector<ArchiveElement> elements;
  // Type number to ANSYS element number, from the ET records.
  std::map<std::int64_t, std::int64_t> element_kinds;
  // Pressure loads in file order.
  std::vector<ArchiveLoad> loads;
};

// Reads the archive; an archive the translator cannot take stops the run with a message,
// a record that does not convert ends it with a reader failure naming `file_name`.
AnsysArchive read_ansys_archive(std::istream& in, const std::string& file_name);

}  // namespace orvanta::translators::ansys
