/*
 * Builds the translated model from an archive's records. The FIELDCELLS and FIELDPOINTS ranges
 * split the trailing elements and nodes off as the field mesh. Every remaining element is checked
 * as a surface element and cut into one or two triangles, and field cells are renumbered against
 * the field points. SFE loads are then spread onto the triangles of their element. The steps must
 * run in that order because the loads are looked up in the per-element triangle slots the element
 * loop fills. Any record the solver could not use stops the run through textio::stop_run with a
 * message naming its archive line.
 */
#include "translators/ansys/ansys_model.h"

#include <string>

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"
#include "translators/ansys/archive_records.h"
#include "translators/model_files/quadrilateral_split.h"

namespace orvanta::translators::ansys {

namespace {

std::string at_line(long line) { return " (line " + std::to_string(line) + " of ANSYS_Model.cdb)"; }

// Counts of the field-point mesh: its cells are the last elements of the model and its
// points the last nodes.
struct FieldMeshCounts {
  std::int64_t cells = 0;
  std::int64_t points = 0;
};

void require_one_range(const std::string& name, const NumberRange& range) {
  if (!range.one_range) {
    textio::stop_run(" Component " + name + at_line(range.line) +
                     " is not one range of numbers written as first and -last.");
  }
}

// The field mesh is taken as the tail of the node and element lists, so both ranges must end at
// the highest number. With 1000 nodes, FIELDPOINTS 901 to -1000 gives 100 points and leaves nodes
// 1 to 900 as model nodes. Without FIELDCELLS both counts stay 0.
FieldMeshCounts field_mesh_counts(const AnsysArchive& archive, std::int64_t node_count, std::int64_t element_count) {
  FieldMeshCounts counts;
  // Points without cells stay model nodes.
  if (!archive.field_cells) return counts;
  if (!archive.field_points) {
    textio::stop_run(" Component FIELDCELLS is given without FIELDPOINTS: the field cells have no points.");
  }
  const NumberRange& cells = *archive.field_cells;
  const NumberRange& points = *archive.field_points;
  require_one_range("FIELDCELLS", cells);
  require_one_range("FIELDPOINTS", points);
  if (cells.last != element_count) {
    textio::stop_run(" Component FIELDCELLS must end at the highest element number " + std::to_string(element_count) +
                     ".");
  }
  if (points.last != node_count) {
    textio::stop_run(" Component FIELDPOINTS must end at the highest node number " + std::to_string(node_count) + ".");
  }
  // Both ends count: first 901 and last 1000 give 1000 - 901 + 1 = 100.
  counts.cells = cells.last - cells.first + 1;
  counts.points = points.last - points.first + 1;
  return counts;
}

void write_node_number_warnings(const AnsysArchive& archive, std::int64_t model_nodes) {
  for (const NodeNumberMismatch& mismatch : archive.node_mismatches) {
    // A field point is expected to carry the number after the model nodes; its warning
    // shows its place among the field points.
    const std::int64_t position =
        mismatch.position <= model_nodes ? mismatch.position : mismatch.position - model_nodes;
    // With 900 model nodes, a record at block position 905 is reported as position 5, and one at
    // position 12 as 12. Number and position are narrowed to 32 bits for the free-form line.
    textio::write_console(
        textio::free_form_line({"Node number error ni, i =", static_cast<std::int32_t>(mismatch.number),
                                static_cast<std::int32_t>(position)}));
  }
}

// The element's kind as its ET record names it, else its type number.
std::string element_type_text(const AnsysArchive& archive, const ArchiveElement& element) {
  // An element whose type has no ET record falls back to its bare type number.
  const auto kind = archive.element_kinds.find(element.type);
  if (kind == archive.element_kinds.end()) return "element type " + std::to_string(element.type);
  return "ANSYS element type " + std::to_string(kind->second);
}

// The number check keeps element.number - 1 a valid index into the triangle slots. An element
// whose type has no ET record passes the volume test. Node count 0 and counts of four or more pass
// the count tests.
void check_surface_element(const AnsysArchive& archive, const ArchiveElement& element, std::int64_t model_elements) {
  if (element.number < 1 || element.number > model_elements) {
    textio::stop_run(" Element number " + std::to_string(element.number) + at_line(element.line) + " is outside 1 to " +
                     std::to_string(model_elements) + ".");
  }
  if (element.node_count == 1 || element.node_count == 2) {
    textio::stop_run(" Element " + std::to_string(element.number) + at_line(element.line) +
                     " is a line or point element (" + std::to_string(element.node_count) +
                     " nodes): only surface elements can be translated.");
  }
  // Surface elements are written with four corners, a triangle repeating its third.
  if (element.node_count == 3) {
    textio::stop_run(" Element " + std::to_string(element.number) + at_line(element.line) + " has 3 nodes (" +
                     element_type_text(archive, element) +
                     "): only surface elements written with four corner nodes can be translated.");
  }
  const auto kind = archive.element_kinds.find(element.type);
  if (kind != archive.element_kinds.end() && is_volume_element(kind->second)) {
    textio::stop_run(" Element " + std::to_string(element.number) + at_line(element.line) + " is a volume element (" +
                     element_type_text(archive, element) + "): only surface elements can be translated.");
  }
}

// Also rejects corners that name field points; with 900 model nodes, node 950 stops the run. The
// 0-based result indexes model.nodes.
std::int32_t model_node_index(const ArchiveElement& element, std::int64_t node, std::int64_t model_nodes) {
  if (node < 1 || node > model_nodes) {
    textio::stop_run(" Element " + std::to_string(element.number) + at_line(element.line) + " uses node " +
                     std::to_string(node) + ", which is not a model node (1 to " + std::to_string(model_nodes) + ").");
  }
  return static_cast<std::int32_t>(node - 1);
}

}  // namespace

TranslatedModel build_ansys_model(const AnsysArchive& archive) {
  // These sizes are the records actually read, not the NUMOFF counts.
  const auto node_count = static_cast<std::int64_t>(archive.node_xyz.size());
  const auto element_count = static_cast<std::int64_t>(archive.elements.size());
  const FieldMeshCounts field = field_mesh_counts(archive, node_count, element_count);
  const std::int64_t model_nodes = node_count - field.points;
  const std::int64_t model_elements = element_count - field.cells;
  write_node_number_warnings(archive, model_nodes);

  TranslatedModel model;
  // The first model_nodes coordinates are model nodes and the rest field points, matching the tail
  // taken by field_mesh_counts.
  model.nodes.assign(archive.node_xyz.begin(), archive.node_xyz.begin() + model_nodes);
  model.field_points.assign(archive.node_xyz.begin() + model_nodes, archive.node_xyz.end());

  // Element number to its first and second triangle (a triangle element holds one).
  std::vector<std::array<std::int32_t, 2>> triangles_of(static_cast<std::size_t>(model_elements), {-1, -1});
  // Slots start at -1 so a load can detect an in-range number that no element carried. The first
  // model_elements records are the model elements, and each is stored under its own number.
  for (std::int64_t e = 0; e < model_elements; ++e) {
    const ArchiveElement& element = archive.elements[static_cast<std::size_t>(e)];
    check_surface_element(archive, element, model_elements);
    std::array<std::int32_t, 4> corners{};
    for (std::size_t j = 0; j < 4; ++j) corners[j] = model_node_index(element, element.corners[j], model_nodes);
    auto& slots = triangles_of[static_cast<std::size_t>(element.number - 1)];
    const auto first = static_cast<std::int32_t>(model.triangles.size());
    // A fourth corner equal to the third marks a triangle. Both slots name the single triangle, so
    // the load loop sets the same value through either slot.
    if (corners[2] == corners[3]) {
      model.triangles.push_back({corners[0], corners[1], corners[2]});
      slots = {first, first};
    } else {
      // A quadrilateral adds two triangles. If model.triangles held 6 before, its slots become {6,
      // 7}.
      const std::array<Point, 4> positions = {model.nodes[corners[0]], model.nodes[corners[1]], model.nodes[corners[2]],
                                              model.nodes[corners[3]]};
      const auto halves = split_quadrilateral(corners, positions);
      model.triangles.push_back(halves[0]);
      model.triangles.push_back(halves[1]);
      slots = {first, first + 1};
    }
  }
  // Checked after the loop: it is empty only when no model element remains.
  if (model.triangles.empty()) textio::stop_run(" No boundary element found in ANSYS_Model.cdb: nothing to translate.");

  // Field cells name nodes by number, and subtracting model_nodes gives the 1-based point. With
  // 900 model nodes, node 905 is point 5 and is stored as index 4. These cells get no
  // surface-element checks.
  for (std::int64_t c = 0; c < field.cells; ++c) {
    const ArchiveElement& cell = archive.elements[static_cast<std::size_t>(model_elements + c)];
    std::array<std::int32_t, 4> corners{};
    for (std::size_t j = 0; j < 4; ++j) {
      const std::int64_t point = cell.corners[j] - model_nodes;
      if (point < 1 || point > field.points) {
        textio::stop_run(" Field cell " + std::to_string(c + 1) + at_line(cell.line) + " uses node " +
                         std::to_string(cell.corners[j]) + ", which is not a field point.");
      }
      corners[j] = static_cast<std::int32_t>(point - 1);
    }
    model.cells.push_back(corners);
  }

  // Triangles without a load keep 0. A later load on the same element overwrites an earlier one.
  model.values.assign(model.triangles.size(), 0.0);
  for (const ArchiveLoad& load : archive.loads) {
    // The slot test rejects an in-range number that no element record filled.
    if (load.element < 1 || load.element > model_elements ||
        triangles_of[static_cast<std::size_t>(load.element - 1)][0] < 0) {
      textio::stop_run(" SFE load" + at_line(load.line) + " names element " + std::to_string(load.element) +
                       ", which is not a boundary element of the model.");
    }
    for (const std::int32_t t : triangles_of[static_cast<std::size_t>(load.element - 1)]) model.values[t] = load.value;
  }
  return model;
}

}  // namespace orvanta::translators::ansys
