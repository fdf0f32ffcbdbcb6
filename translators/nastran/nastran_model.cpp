/*
 * Turns the cards read from the bulk-data file into a TranslatedModel. Grid ids are first mapped
 * to their positions in file order, and element ids are checked for repeats. The field cells then
 * fix where the grid list splits into boundary nodes and field points. BoundaryBuilder appends
 * CTRIA3 and CQUAD4 cards as triangles in the model's node numbering and records which triangles
 * each element id produced; apply_pressures uses that record to set one value per triangle. A card
 * the model cannot use stops the run through textio::stop_run with a message naming the card.
 */
#include "translators/nastran/nastran_model.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "textio/stop.h"
#include "translators/model_files/quadrilateral_split.h"

namespace orvanta::translators::nastran {

namespace {

// Suffix shared by the stop messages that point at a card's line.
std::string at_line(long line) { return " at line " + std::to_string(line) + " of Nastran_Model.blk"; }

// Grid id to its position among the grid cards. An id given twice would leave one of the
// two grids without elements and still count it as a node.
class GridPositions {
 public:
  // Positions are indices into `grids`, so they later index model.nodes directly, and field_points
  // after the split is subtracted. try_emplace keeps the first position of a repeated id, so the
  // message names the earlier line first.
  explicit GridPositions(const std::vector<GridCard>& grids) {
    positions_.reserve(grids.size());
    for (std::size_t h = 0; h < grids.size(); ++h) {
      const auto [entry, added] = positions_.try_emplace(grids[h].id, static_cast<std::int32_t>(h));
      if (!added) {
        const GridCard& first = grids[static_cast<std::size_t>(entry->second)];
        textio::stop_run(" GRID " + std::to_string(first.id) + " is defined twice, at lines " +
                         std::to_string(first.line) + " and " + std::to_string(grids[h].line) +
                         " of Nastran_Model.blk.");
      }
    }
  }

  // The element is taken only to name it in the stop message; a grid id missing from the map stops
  // the run instead of returning a position.
  std::int32_t of(const ElementCard& element, std::int64_t grid) const {
    const auto found = positions_.find(grid);
    if (found == positions_.end()) {
      textio::stop_run(" Element " + std::to_string(element.id) + at_line(element.line) + " names grid " +
                       std::to_string(grid) + ", which no GRID card defines.");
    }
    return found->second;
  }

 private:
  std::unordered_map<std::int64_t, std::int32_t> positions_;
};

// An element id given twice makes two elements of which a PLOAD4 card can load only one,
// and counts the repeat as a further element. Reported in file order, as grids are.
void check_element_ids_unique(const NastranBulkData& data) {
  std::vector<const ElementCard*> cards;
  // All four lists are checked, so a CTRIA3 and a passed-over CQUAD4 sharing an id also stop the
  // run.
  for (const auto* kind : {&data.triangles, &data.quadrilaterals, &data.field_cells, &data.passed_over}) {
    for (const ElementCard& card : *kind) cards.push_back(&card);
  }
  // Each list is in file order on its own. Sorting the merged pointers by line makes the reported
  // pair the first repeat met in the file, with the earlier line held in the map.
  std::sort(cards.begin(), cards.end(), [](const ElementCard* a, const ElementCard* b) { return a->line < b->line; });
  std::unordered_map<std::int64_t, long> line_of;
  line_of.reserve(cards.size());
  for (const ElementCard* card : cards) {
    const auto [entry, added] = line_of.try_emplace(card->id, card->line);
    if (!added) {
      textio::stop_run(" Element " + std::to_string(card->id) + " is defined twice, at lines " +
                       std::to_string(entry->second) + " and " + std::to_string(card->line) +
                       " of Nastran_Model.blk.");
    }
  }
}

// Element id to its first and second triangle (a single triangle holds both).
using TriangleSlots = std::map<std::int64_t, std::array<std::int32_t, 2>>;

// Appends boundary triangles to model_.triangles as cards are added and keeps, per element id, the
// indices of the triangles it produced. slots_ is complete only once every triangle and
// quadrilateral card has been added.
class BoundaryBuilder {
 public:
  BoundaryBuilder(TranslatedModel& model, const GridPositions& positions, std::int32_t first_field_point)
      : model_(model), positions_(positions), first_field_point_(first_field_point) {}

  void add_triangle(const ElementCard& element) {
    const auto corners = model_corners(element, 3);
    add_single(element, {corners[0], corners[1], corners[2]});
  }

  void add_quadrilateral(const ElementCard& element) {
    const auto corners = model_corners(element, 4);
    // A repeated corner leaves a triangle: keep the distinct corners in their order.
    std::array<std::int32_t, 4> distinct{};
    std::size_t count = 0;
    for (const std::int32_t corner : corners) {
      // Linear search over the corners kept so far. For example, corners {5, 7, 7, 9} keep {5, 7,
      // 9}, count 3, and give one triangle, while {5, 5, 5, 9} keep two corners and stop the run.
      if (std::find(distinct.begin(), distinct.begin() + count, corner) == distinct.begin() + count) {
        distinct[count++] = corner;
      }
    }
    if (count < 3) {
      textio::stop_run(" CQUAD4 " + std::to_string(element.id) + at_line(element.line) +
                       " has fewer than three distinct grids.");
    }
    if (count == 3) {
      add_single(element, {distinct[0], distinct[1], distinct[2]});
      return;
    }
    // Indexing nodes by corner stays in range because model_corners rejected any position at or
    // past first_field_point_, and nodes holds exactly the positions below it.
    const std::array<Point, 4> xyz = {model_.nodes[corners[0]], model_.nodes[corners[1]], model_.nodes[corners[2]],
                                      model_.nodes[corners[3]]};
    const auto halves = split_quadrilateral(corners, xyz);
    const auto first = static_cast<std::int32_t>(model_.triangles.size());
    model_.triangles.push_back(halves[0]);
    model_.triangles.push_back(halves[1]);
    // Both halves are recorded, so a PLOAD4 card on this id loads the two triangles. Element ids
    // are unique after check_element_ids_unique, so this never overwrites another card's slots.
    slots_[element.id] = {first, first + 1};
  }

  const TriangleSlots& slots() const { return slots_; }

 private:
  // Only the first `count` entries are filled; a triangle's fourth entry stays 0 and is never
  // read.
  std::array<std::int32_t, 4> model_corners(const ElementCard& element, std::size_t count) const {
    std::array<std::int32_t, 4> corners{};
    for (std::size_t j = 0; j < count; ++j) {
      corners[j] = positions_.of(element, element.grids[j]);
      if (corners[j] >= first_field_point_) {
        textio::stop_run(" Element " + std::to_string(element.id) + at_line(element.line) + " uses grid " +
                         std::to_string(element.grids[j]) + ", which is a point of the field-cell mesh.");
      }
    }
    return corners;
  }

  void add_single(const ElementCard& element, const std::array<std::int32_t, 3>& corners) {
    const auto index = static_cast<std::int32_t>(model_.triangles.size());
    model_.triangles.push_back(corners);
    // The same index in both slots lets apply_pressures treat every element as two triangles; it
    // then writes this triangle twice with the same value.
    slots_[element.id] = {index, index};
  }

  TranslatedModel& model_;
  const GridPositions& positions_;
  std::int32_t first_field_point_;
  TriangleSlots slots_;
};

// Cards act in file order; an element without triangles (a field cell, another property,
// an id no element card defines) is passed over.
void apply_pressures(const std::vector<PressureCard>& pressures, const TriangleSlots& slots,
                     std::vector<double>& values) {
  for (const PressureCard& card : pressures) {
    // A THRU end below the start is raised to the start, so such a card loads only `element`. The
    // ordered map lets lower_bound walk the ids in the range: with slots for 10 and 12, a card 10
    // THRU 12 loads 10 and 12 and skips 11. A later card overwrites an earlier card's value.
    const std::int64_t last = std::max(card.last_element, card.element);
    for (auto it = slots.lower_bound(card.element); it != slots.end() && it->first <= last; ++it) {
      for (const std::int32_t t : it->second) values[static_cast<std::size_t>(t)] = card.pressure;
    }
  }
}

}  // namespace

TranslatedModel build_nastran_model(const NastranBulkData& data) {
  const GridPositions positions(data.grids);
  // Runs after GridPositions is built, so a repeated grid id is reported ahead of a repeated
  // element id.
  check_element_ids_unique(data);
  const auto grid_count = static_cast<std::int32_t>(data.grids.size());

  // Every grid from the lowest one a field cell uses to the last grid card is a field point.
  std::vector<std::array<std::int32_t, 4>> cell_positions;
  // Starting at grid_count means that, without field cells, every grid is a node and the
  // field-point list stays empty.
  std::int32_t first_field_point = grid_count;
  for (const ElementCard& cell : data.field_cells) {
    std::array<std::int32_t, 4> corners{};
    for (std::size_t j = 0; j < 4; ++j) {
      corners[j] = positions.of(cell, cell.grids[j]);
      // For example, ten grids with field cells using positions 6 to 9 give 6: positions 0 to 5
      // become nodes and 6 to 9 field points. A grid past the split that no cell uses is still a
      // field point.
      first_field_point = std::min(first_field_point, corners[j]);
    }
    cell_positions.push_back(corners);
  }

  TranslatedModel model;
  for (std::int32_t h = 0; h < grid_count; ++h) {
    (h < first_field_point ? model.nodes : model.field_points).push_back(data.grids[static_cast<std::size_t>(h)].xyz);
  }
  for (auto corners : cell_positions) {
    // Cell corners are renumbered into field_points; in that example, position 7 becomes 1.
    for (std::int32_t& corner : corners) corner -= first_field_point;
    model.cells.push_back(corners);
  }

  // Triangles are added before quadrilaterals, so triangle indices follow the CTRIA3 cards in file
  // order, then the CQUAD4 cards with property 1.
  BoundaryBuilder boundary(model, positions, first_field_point);
  for (const ElementCard& element : data.triangles) boundary.add_triangle(element);
  for (const ElementCard& element : data.quadrilaterals) boundary.add_quadrilateral(element);
  // Checked after both kinds are added, so a file with only field cells stops here.
  if (model.triangles.empty())
    textio::stop_run(" No boundary element found in Nastran_Model.blk: nothing to translate.");

  // One value per triangle, 0 for any triangle no PLOAD4 card reaches. Pressures need the
  // completed slots, so this step comes after all boundary elements.
  model.values.assign(model.triangles.size(), 0.0);
  apply_pressures(data.pressures, boundary.slots(), model.values);
  return model;
}

}  // namespace orvanta::translators::nastran
