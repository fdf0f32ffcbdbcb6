/*
 * Turns the records of an ANSYS archive into an AnsysArchive in one pass. ArchiveReader pulls
 * records from a RecordSource, which can hand one record back so a block reader may look one
 * record past its end. take_record sends each record, by its leading columns, to the reader for
 * element types, node block, element block, components or surface loads. NUMOFF counts are taken
 * only after *ELSE and must come before their block, which then reads exactly that many records.
 * At the end both counts and both blocks must be present, or the run stops.
 */
#include "translators/ansys/ansys_archive.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "textio/free_form_reader.h"
#include "textio/stop.h"
#include "translators/ansys/archive_records.h"

namespace orvanta::translators::ansys {

namespace {

// Suffix for stop messages; it names the file as ANSYS_Model.cdb.
std::string at_line(long line) { return " (line " + std::to_string(line) + " of ANSYS_Model.cdb)"; }

// Hands out the records of the archive with their 1-based line numbers.
class RecordSource {
 public:
  RecordSource(std::istream& in, const std::string& file_name) : reader_(in, file_name) {}

  bool next(std::string& record) {
    if (pending_) {
      record = std::move(*pending_);
      pending_.reset();
      return true;
    }
    return reader_.read_record(record);
  }
  // The record just read is handed out again by the next call.
  void put_back(std::string record) { pending_ = std::move(record); }
  long line() const { return reader_.record_number() - (pending_ ? 1 : 0); }
  const std::string& file_name() const { return reader_.file_name(); }

 private:
  textio::FreeFormReader reader_;
  // Holds the one record that put_back handed back.
  std::optional<std::string> pending_;
};

class ArchiveReader {
 public:
  ArchiveReader(std::istream& in, const std::string& file_name) : source_(in, file_name) {}

  AnsysArchive read() {
    std::string record;
    while (source_.next(record)) {
      // Before *ELSE, a FINISH record stops the run. After it, a record matched by
      // columns_equal_padded against FINISH over 18 columns ends the read.
      if (!after_else_) {
        if (columns_equal(record, 1, "*ELSE")) {
          after_else_ = true;
          // The *ELSE record itself is never dispatched.
          continue;
        }
        if (columns_equal(record, 1, "FINISH")) textio::stop_run(" ANSYS cdb file error!");
      } else if (columns_equal_padded(record, 1, "FINISH", 18)) {
        break;
      }
      take_record(record);
    }
    // The block readers stop the run when their count is missing, so these checks catch archives
    // that lack a NUMOFF record or a block altogether.
    if (declared_nodes_ <= 0 || declared_elements_ <= 0) {
      textio::stop_run(
          " ANSYS cdb file error! The highest node and element numbers (NUMOFF,NODE and"
          " NUMOFF,ELEM after *ELSE) are missing.");
    }
    if (!node_block_read_) textio::stop_run(" ANSYS cdb file error! The archive has no node block.");
    if (!element_block_read_) {
      textio::stop_run(" ANSYS cdb file error! The archive has no element block in (19i8) or (19i9) layout.");
    }
    return std::move(archive_);
  }

 private:
  void take_record(const std::string& record) {
    // NUMOFF records are only honoured after *ELSE; earlier ones go through the remaining tests
    // instead.
    if (after_else_ && columns_equal(record, 1, "NUMOFF,")) {
      take_highest_number(record);
    } else if (columns_equal(record, 1, "ET,")) {
      std::int64_t type = 0;
      std::int64_t kind = 0;
      // A record that does not parse is passed over; a repeated type number overwrites the earlier
      // kind.
      if (parse_element_type_record(record, type, kind)) archive_.element_kinds[type] = kind;
    } else if (columns_equal(record, 1, "NBLOCK")) {
      std::string format;
      // If the file ends right after the header, nothing is read here, and the final checks in
      // read() report the missing block.
      if (!source_.next(format)) return;
      const auto layout = node_layout_of(format);
      if (!layout) {
        textio::stop_run(" Node block layout " + trimmed_copy(format) + " is not supported" + at_line(source_.line()) +
                         ".");
      }
      read_node_block(*layout);
    } else if (const auto layout = node_layout_of(record)) {
      read_node_block(*layout);
    } else if (columns_equal(record, 1, "EBLOCK")) {
      std::string format;
      if (!source_.next(format)) return;
      if (!is_element_format(format)) {
        textio::stop_run(" Element block layout " + trimmed_copy(format) + " is not supported" +
                         at_line(source_.line()) + "; (19i8) and (19i9) are.");
      }
      read_element_block();
    } else if (is_element_format(record)) {
      read_element_block();
    } else if (columns_equal(record, 1, "CMBLOCK,FIELDCELLS")) {
      archive_.field_cells = read_component();
    } else if (columns_equal(record, 1, "CMBLOCK,FIELDPOINTS")) {
      archive_.field_points = read_component();
    } else if (columns_equal(record, 1, "SFE,")) {
      read_surface_load(record);
    }
  }

  static bool is_element_format(std::string_view record) {
    return columns_equal(record, 1, "(19i8)") || columns_equal(record, 1, "(19i9)");
  }

  static std::string trimmed_copy(std::string_view text) {
    // Only blanks are trimmed, not tabs. An all-blank text is shown as "(blank)", so the message
    // still names something.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "(blank)";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
  }

  // NUMOFF,NODE,n and NUMOFF,ELEM,n, taken by their label in whatever order they stand.
  // Before its block a count says how many records the block holds; after it, the block
  // has been read and a count that disagrees with it makes the archive contradict itself.
  void take_highest_number(std::string_view record) {
    // The record begins with "NUMOFF,", so the first comma is found; a record without a second
    // comma is ignored.
    const auto first_comma = record.find(',');
    const auto second_comma = record.find(',', first_comma + 1);
    if (second_comma == std::string_view::npos) return;
    const std::string label = trimmed_copy(record.substr(first_comma + 1, second_comma - first_comma - 1));
    if (label != "NODE" && label != "ELEM") return;
    std::vector<std::int64_t> values;
    // Only the first value is used; any further values are ignored.
    if (!parse_integers(record.substr(second_comma + 1), values) || values.empty()) {
      textio::fail_input(source_.file_name(), source_.line(), "NUMOFF value does not convert");
    }
    const bool nodes = label == "NODE";
    // Once its block has been read, a count serves only as a check. For example, NUMOFF,NODE,500
    // after a block holding 480 nodes stops the run.
    if (nodes ? node_block_read_ : element_block_read_) {
      const auto held = static_cast<std::int64_t>(nodes ? archive_.node_xyz.size() : archive_.elements.size());
      if (values.front() != held) {
        textio::stop_run(" NUMOFF," + label + at_line(source_.line()) + " gives " + std::to_string(values.front()) +
                         ", but the " + (nodes ? "node" : "element") + " block before it holds " +
                         std::to_string(held) + (nodes ? " nodes." : " elements."));
      }
      return;
    }
    (nodes ? declared_nodes_ : declared_elements_) = values.front();
  }

  // The records are kept in block order and placed by their numbers only once all of
  // them are read, so that memory follows what the archive holds, not what it declares.
  void read_node_block(const NodeLayout& layout) {
    // A second node block is not read as a block: its records return to the main loop and go
    // through take_record one by one.
    if (node_block_read_) return;
    if (declared_nodes_ <= 0) {
      textio::stop_run(" ANSYS cdb file error! The node block" + at_line(source_.line()) +
                       " comes before the highest node number (NUMOFF,NODE).");
    }
    node_block_read_ = true;
    const std::int64_t count = declared_nodes_;
    std::vector<NodeRecord> nodes;
    std::string record;
    for (std::int64_t position = 1; position <= count; ++position) {
      NodeRecord node;
      const bool found = source_.next(record);
      // Tabs are blanks to the field conversions, which would read such a record from
      // the wrong columns or run its numbers together.
      if (found && has_tab_in_node_fields(record, layout)) {
        textio::stop_run(" Tab-separated node record" + at_line(source_.line()) +
                         " is not supported: fields must stand in their columns.");
      }
      // A missing record counts as a non-node record, so the end of the file and a foreign record
      // both give the same "block ends" stop.
      const FieldStatus status = found ? parse_node_record(record, layout, node) : FieldStatus::not_a_node_record;
      if (status == FieldStatus::bad_coordinate) {
        textio::fail_input(source_.file_name(), source_.line(), "node coordinate does not convert");
      }
      if (status == FieldStatus::not_a_node_record) {
        textio::stop_run(" The node block ends" + at_line(source_.line() + (found ? 0 : 1)) + " after " +
                         std::to_string(position - 1) + " of " + std::to_string(count) + " nodes (NUMOFF,NODE).");
      }
      if (!std::isfinite(node.xyz[0]) || !std::isfinite(node.xyz[1]) || !std::isfinite(node.xyz[2])) {
        textio::fail_input(source_.file_name(), source_.line(), "node coordinate is not a finite number");
      }
      // Keeping numbers within 1..count makes every node fit the table of count entries built
      // below.
      if (node.number < 1 || node.number > count) {
        textio::stop_run(" Node number " + std::to_string(node.number) + at_line(source_.line()) + " is outside 1 to " +
                         std::to_string(count) + " (NUMOFF,NODE).");
      }
      // A node out of block order is noted as (number, position) but is still placed by its
      // number. For example, node 7 read as the fifth record gives {7, 5}.
      if (node.number != position) archive_.node_mismatches.push_back({node.number, position});
      nodes.push_back(node);
    }
    // Slots that no record fills keep Point{}; a number given twice keeps the later record's
    // coordinates.
    archive_.node_xyz.assign(nodes.size(), Point{});
    for (const NodeRecord& node : nodes) archive_.node_xyz[static_cast<std::size_t>(node.number - 1)] = node.xyz;
    // A further node record means NUMOFF,NODE undercounts the block: its nodes would be lost.
    if (source_.next(record)) {
      NodeRecord extra;
      // Only a record that parses as a node with a positive number counts as an extra node;
      // anything else is put back for the main loop.
      if (parse_node_record(record, layout, extra) == FieldStatus::ok && extra.number >= 1) {
        textio::stop_run(" The node block holds more than the " + std::to_string(count) + " nodes of NUMOFF,NODE" +
                         at_line(source_.line()) + ".");
      }
      source_.put_back(std::move(record));
    }
  }

  void read_element_block() {
    // As with nodes, a second element block is left to take_record.
    if (element_block_read_) return;
    if (declared_elements_ <= 0) {
      textio::stop_run(" ANSYS cdb file error! The element block" + at_line(source_.line()) +
                       " comes before the highest element number (NUMOFF,ELEM).");
    }
    element_block_read_ = true;
    const std::int64_t count = declared_elements_;
    std::string record;
    for (std::int64_t position = 1; position <= count; ++position) {
      ElementRecord element;
      const bool found = source_.next(record);
      if (!found || !parse_element_record(record, element)) {
        const std::string ends = " The element block ends" + at_line(source_.line() + (found ? 0 : 1)) + " after " +
                                 std::to_string(position - 1) + " of " + std::to_string(count) +
                                 " elements (NUMOFF,ELEM)";
        if (!found) textio::stop_run(ends + ".");
        // A blank record and a text record get different endings, so the message shows what stood
        // where an element was expected.
        textio::stop_run(record.find_first_not_of(' ') == std::string::npos
                             ? ends + ": found a blank record."
                             : ends + ": found \"" + trimmed_copy(record) + "\".");
      }
      // Each element keeps the line of its first record for later reports.
      archive_.elements.push_back({element.number, element.type, element.node_count, element.corners, source_.line()});
      // Nodes nine and up stand on a second record.
      if (element.node_count > 8 && !source_.next(record)) {
        textio::stop_run(" The element block ends" + at_line(source_.line() + 1) + " inside the record of element " +
                         std::to_string(element.number) + ".");
      }
    }
    if (source_.next(record)) {
      ElementRecord extra;
      // A record that is not an element ends the block and is put back for the main loop.
      if (parse_element_record(record, extra)) {
        textio::stop_run(" The element block holds more than the " + std::to_string(count) +
                         " elements of NUMOFF,ELEM" + at_line(source_.line()) + ".");
      }
      source_.put_back(std::move(record));
    }
  }

  // A component of one range: its format record, then "first -last". Whether another
  // form matters depends on the components that come with it, so it is only noted here.
  NumberRange read_component() {
    NumberRange range;
    // The line of the CMBLOCK header is taken before the reads below move it on.
    range.line = source_.line();
    std::string record;
    std::vector<std::int64_t> values;
    // The format record is passed over. The next record must hold exactly two integers, first and
    // -last, with 1 <= first <= last; for example, "5 -12" gives 5 to 12. Anything else, "5 12"
    // included, leaves one_range false, with the records already consumed.
    if (!source_.next(record) || !source_.next(record) || !parse_integers(record, values) || values.size() != 2 ||
        values[1] >= 0 || -values[1] < values[0] || values[0] < 1) {
      range.one_range = false;
      return range;
    }
    range.first = values[0];
    range.last = -values[1];
    return range;
  }

  // SFE,element,face,label,key and its value record. Only pressures with key 0 or 1 are
  // loads; the imaginary parts (key 2) and other labels are passed over with their values.
  void read_surface_load(const std::string& record) {
    SurfaceLoadRecord load;
    if (!parse_surface_load_record(record, load)) {
      textio::fail_input(source_.file_name(), source_.line(), "SFE record does not convert");
    }
    // The header's line is kept for the load, because reading the values record moves the line on.
    const long line = source_.line();
    std::string values_record;
    // The values record is read even for loads that are not kept, so it is never taken for a new
    // record by the main loop.
    if (!source_.next(values_record)) {
      textio::fail_input(source_.file_name(), source_.line() + 1, "end of file before the SFE values");
    }
    if (load.label != "PRES" || (load.key != 0 && load.key != 1)) return;
    std::vector<double> values;
    // At least four values are needed, and only the first four are averaged; for example, 1, 2, 3
    // and 6 give 3.
    if (!parse_reals(values_record, values) || values.size() < 4) {
      textio::fail_input(source_.file_name(), source_.line(), "SFE values do not convert");
    }
    const double mean = (((values[0] + values[1]) + values[2]) + values[3]) * 0.25;
    // The sum can overflow even when every value is finite, so the mean is checked on its own.
    if (!std::isfinite(mean)) {
      textio::fail_input(source_.file_name(), source_.line(), "mean of the SFE values is not a finite number");
    }
    archive_.loads.push_back({load.element, mean, line});
  }

  RecordSource source_;
  AnsysArchive archive_;
  bool after_else_ = false;
  bool node_block_read_ = false;
  bool element_block_read_ = false;
  // The counts of NUMOFF,NODE and NUMOFF,ELEM: the number of records each block holds.
  std::int64_t declared_nodes_ = 0;
  std::int64_t declared_elements_ = 0;
};

}  // namespace

// Each call builds a fresh reader, so no state carries over from one archive to the next.
AnsysArchive read_ansys_archive(std::istream& in, const std::string& file_name) {
  return ArchiveReader(in, file_name).read();
}

}  // namespace orvanta::translators::ansys
