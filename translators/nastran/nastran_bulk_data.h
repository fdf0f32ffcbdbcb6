#pragma once
// What the translator takes from a Nastran bulk-data file (Nastran_Model.blk), read in
// one pass in file order up to ENDDATA.
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "translators/model_files/translated_model.h"

namespace orvanta::translators::nastran {

struct GridCard {
  std::int64_t id = 0;
  Point xyz{};
  long line = 0;
};

// CTRIA3 (three grids) or CQUAD4 (four).
struct ElementCard {
  std::int64_t id = 0;
  std::int64_t property = 0;  // 0 when the field is blank
  std::array<std::int64_t, 4> grids{};
  long line = 0;
};

struct PressureCard {
  std::int64_t element = 0;
  std::int64_t last_element = 0;  // end of a THRU range; equal to `element` without one
  double pressure = 0.0;
  long line = 0;
};

struct NastranBulkData {
  std::vector<GridCard> grids;              // GRID and GRID*, in file order
  std::vector<ElementCard> triangles;       // CTRIA3, any property
  std::vector<ElementCard> quadrilaterals;  // CQUAD4 with property 1
  std::vector<ElementCard> field_cells;     // CQUAD4 with property 2
  std::vector<ElementCard> passed_over;     // CQUAD4 with another property, or none
  std::vector<PressureCard> pressures;      // PLOAD4, first pressure only
};

// Cards the translator cannot take as written (free-field, large-field elements, lower
// case, INCLUDE, a grid in another coordinate system) stop the run naming the line; a
// field that does not convert, or the end of the file before ENDDATA, ends it with a
// reader failure naming `file_name`.
NastranBulkData read_nastran_bulk_data(std::istream& in, const std::string& file_name);

// One console line per property id of the CQUAD4 cards passed over, with their number and
// the reason; none when every card was taken.
std::vector<std::string> passed_over_card_lines(const NastranBulkData& data);

}  // namespace orvanta::translators::nastran
