/*
 * Reads a Nastran bulk-data file record by record into NastranBulkData, and summarises the CQUAD4
 * cards it did not place. BulkDataReader classifies each record and refuses tabs within the
 * columns that card's kind reads. It hands known cards to take_* methods, which slice the fixed
 * fields, convert ids and finite reals, and append each card with its line number; unsupported
 * forms stop the run, naming the line and the record. Reading ends at ENDDATA, which returns the
 * collected data, and reaching end of file first is a failure.
 */
#include "translators/nastran/nastran_bulk_data.h"

#include <cmath>
#include <map>
#include <string_view>

#include "textio/free_form_reader.h"
#include "textio/stop.h"
#include "translators/nastran/bulk_data_cards.h"

namespace orvanta::translators::nastran {

namespace {

// Messages always name Nastran_Model.blk, whatever file_name the reader was given.
std::string at_line(long line) { return " at line " + std::to_string(line) + " of Nastran_Model.blk"; }

class BulkDataReader {
 public:
  BulkDataReader(std::istream& in, const std::string& file_name) : reader_(in, file_name) {}

  NastranBulkData read() {
    std::string record;
    while (next(record)) {
      const CardKind kind = classify_card(record);
      // The tab check comes before the switch, so a tab within the columns read is reported ahead
      // of any other refusal of that card.
      if (textio::has_tab_within(record, last_column_read(kind))) refuse_tabs(record);
      switch (kind) {
        case CardKind::other:
          break;
        case CardKind::grid:
          take_grid(record);
          break;
        case CardKind::grid_large:
          take_large_grid(record);
          break;
        case CardKind::ctria3:
          take_element(record, 3);
          break;
        case CardKind::cquad4:
          take_element(record, 4);
          break;
        case CardKind::pload4:
          take_pressure(record);
          break;
        case CardKind::enddata:
          // Records after ENDDATA are never read.
          return std::move(data_);
        case CardKind::free_field:
          refuse("Free-field card", record);
          break;
        case CardKind::large_field_element:
          refuse("Large-field element or load card", record);
          break;
        case CardKind::lower_case:
          refuse("Card name in lower case", record);
          break;
        case CardKind::include:
          refuse("INCLUDE", record);
          break;
        case CardKind::unconverted_shell:
          refuse_shell(record);
      }
    }
    // The line given is one past the last record read, where ENDDATA was expected.
    textio::fail_input(reader_.file_name(), line() + 1, "end of file before the ENDDATA card");
  }

 private:
  bool next(std::string& record) {
    if (!reader_.read_record(record)) return false;
    // Columns past 80 are dropped, so text there is never part of any field or refusal message.
    if (record.size() > 80) record.resize(80);
    return true;
  }
  long line() const { return reader_.record_number(); }

  [[noreturn]] void refuse(const std::string& what, const std::string& record) {
    textio::stop_run(" " + what + at_line(line()) + " is not supported: " + record);
  }

  // Tabs are blanks to the field conversions: a card written with tabs between its fields
  // would be read from the wrong columns, or its fields run together into other numbers.
  [[noreturn]] void refuse_tabs(const std::string& record) {
    textio::stop_run(" Tab-separated card" + at_line(line()) +
                     " is not supported (fields must stand in their columns): " + record);
  }

  // Passing over such a card would leave a hole in the surface.
  [[noreturn]] void refuse_shell(std::string_view record) {
    std::string text(" ");
    text += card_name(record);
    textio::stop_run(text + " card" + at_line(line()) +
                     " is a shell element that the translator does not convert: only CTRIA3 and CQUAD4 can be"
                     " translated.");
  }

  std::int64_t id_field(std::string_view record, std::size_t first, std::size_t last, const char* what) {
    std::int64_t id = 0;
    if (!textio::parse_integer_field(columns(record, first, last), id)) {
      textio::fail_input(reader_.file_name(), line(), std::string(what) + " does not convert");
    }
    return id;
  }

  // Coordinates and pressures go into input.dat, where the solver could only compute
  // with a NaN or an infinity that the translator let pass.
  double real_field(std::string_view record, std::size_t first, std::size_t last, const char* what) {
    double value = 0.0;
    const std::string_view field = columns(record, first, last);
    if (!convert_real(field, value)) {
      textio::fail_input(reader_.file_name(), line(), std::string(what) + " does not convert");
    }
    if (!std::isfinite(value)) {
      // An all-blank field converts to 0, which is finite, so a non-finite value means the field
      // holds some non-blank text and first_char is a valid position; the blanks are trimmed for
      // the message.
      const auto first_char = field.find_first_not_of(' ');
      const std::string_view text = field.substr(first_char, field.find_last_not_of(' ') - first_char + 1);
      textio::fail_input(reader_.file_name(), line(),
                         std::string(what).append(" \"").append(text).append("\" is not a finite number"));
    }
    return value;
  }

  void check_grid(const GridCard& grid, std::int64_t coordinate_system) {
    if (grid.id < 1) textio::stop_run(" GRID card" + at_line(grid.line) + " has no valid grid id.");
    // Coordinates in another system would need that system's definition.
    if (coordinate_system != 0) {
      textio::stop_run(" GRID " + std::to_string(grid.id) + at_line(grid.line) + " is given in coordinate system " +
                       std::to_string(coordinate_system) + "; only the basic system (0) is supported.");
    }
  }

  void take_grid(const std::string& record) {
    GridCard grid;
    grid.line = line();
    // Small-field cards hold 8-column fields: the id in columns 9-16, the system in 17-24, and x,
    // y, z in 25-48.
    grid.id = id_field(record, 9, 16, "GRID id");
    const std::int64_t system = id_field(record, 17, 24, "GRID coordinate system");
    grid.xyz = {real_field(record, 25, 32, "GRID coordinate"), real_field(record, 33, 40, "GRID coordinate"),
                real_field(record, 41, 48, "GRID coordinate")};
    check_grid(grid, system);
    data_.grids.push_back(grid);
  }

  void take_large_grid(const std::string& record) {
    GridCard grid;
    grid.line = line();
    // Large fields are 16 columns wide: the id in columns 9-24, the system in 25-40, x in 41-56
    // and y in 57-72.
    grid.id = id_field(record, 9, 24, "GRID* id");
    const std::int64_t system = id_field(record, 25, 40, "GRID* coordinate system");
    grid.xyz[0] = real_field(record, 41, 56, "GRID* coordinate");
    grid.xyz[1] = real_field(record, 57, 72, "GRID* coordinate");
    std::string continuation;
    bool found = next(continuation);
    while (found && is_comment_or_blank(continuation)) found = next(continuation);
    if (!found || !is_continuation(continuation)) {
      textio::stop_run(" GRID* card" + at_line(grid.line) + " has no continuation record.");
    }
    if (textio::has_tab_within(continuation, large_grid_continuation_columns)) refuse_tabs(continuation);
    // Only the first large field of the continuation, columns 9-24, is read; it holds z.
    grid.xyz[2] = real_field(continuation, 9, 24, "GRID* coordinate");
    check_grid(grid, system);
    data_.grids.push_back(grid);
  }

  void take_element(const std::string& record, int corners) {
    ElementCard element;
    element.line = line();
    element.id = id_field(record, 9, 16, "element id");
    element.property = id_field(record, 17, 24, "property id");
    for (int j = 0; j < corners; ++j) {
      // Corner j sits in the field that starts at column 25 + 8j: columns 25, 33, 41 and 49 for a
      // CQUAD4.
      const auto first = static_cast<std::size_t>(25 + 8 * j);
      element.grids[static_cast<std::size_t>(j)] = id_field(record, first, first + 7, "grid id");
    }
    // The id is checked only after every field has converted, so a grid field that does not
    // convert is reported before an invalid element id.
    if (element.id < 1) textio::stop_run(" Element card" + at_line(line()) + " has no valid element id.");
    if (corners == 3) {
      // A triangle repeats its third grid as the fourth, so that both element kinds carry four
      // grids; triangles are kept whatever their property.
      element.grids[3] = element.grids[2];
      data_.triangles.push_back(element);
    } else if (element.property == 1) {
      data_.quadrilaterals.push_back(element);
    } else if (element.property == 2) {
      data_.field_cells.push_back(element);
    } else {
      data_.passed_over.push_back(element);
    }
  }

  void take_pressure(const std::string& record) {
    PressureCard card;
    card.line = line();
    // Columns 9-16 are not read here: the element id comes from columns 17-24 and P1 from 25-32.
    card.element = id_field(record, 17, 24, "PLOAD4 element id");
    // Without THRU the range holds one element, so first and last are equal.
    card.last_element = card.element;
    card.pressure = real_field(record, 25, 32, "PLOAD4 pressure");
    // With THRU, the range runs from the element id to the id in columns 65-72.
    if (has_thru(record)) card.last_element = id_field(record, 65, 72, "PLOAD4 THRU element id");
    data_.pressures.push_back(card);
  }

  textio::FreeFormReader reader_;
  NastranBulkData data_;
};

}  // namespace

NastranBulkData read_nastran_bulk_data(std::istream& in, const std::string& file_name) {
  return BulkDataReader(in, file_name).read();
}

// A cube of 24 such quadrilaterals once became a one-element model with nothing said.
std::vector<std::string> passed_over_card_lines(const NastranBulkData& data) {
  // A std::map groups the cards by property and yields the properties in ascending order, so the
  // lines come out sorted by property id.
  std::map<std::int64_t, std::int64_t> cards_of_property;
  for (const ElementCard& card : data.passed_over) ++cards_of_property[card.property];
  std::vector<std::string> lines;
  for (const auto& [property, count] : cards_of_property) {
    std::string line(" ");
    line += std::to_string(count);
    line += count == 1 ? " CQUAD4 card " : " CQUAD4 cards ";
    // Example: three cards with property 5 give " 3 CQUAD4 cards with property id 5 were passed
    // over: ..." followed by the fixed ending.
    line += property == 0 ? "without a property id (blank or 0)" : "with property id " + std::to_string(property);
    line += count == 1 ? " was" : " were";
    line += " passed over: only property 1 (boundary elements) and 2 (field cells) are translated.";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace orvanta::translators::nastran
