/*
 * Reads the node, element, field-point and field-cell blocks of input.dat into a BoundaryModel
 * whose counts are already set. read_model_blocks skips a header record before the nodes and
 * before the elements, then calls the block readers in file order. Each reader leaves the reader
 * positioned at the next header. Input that cannot be read ends the run through the reader's own
 * report. Content out of range stops the run through stop_model_error, which points the user to
 * input.dat.
 */
#include "solver/control/model_blocks_reader.h"

#include <string>
#include <vector>

#include "textio/stop.h"

namespace orvanta {

namespace {

using textio::BlockPosition;
using textio::FreeFormReader;
using textio::ReadItem;

// Marked noreturn, so each check below can call it without code after it.
[[noreturn]] void stop_model_error(const std::string& text) {
  textio::stop_run(" " + text + "; Check input.dat file. Program stopped!");
}

void skip_block_header(FreeFormReader& dat) {
  if (!dat.skip_record()) {
    // Names the record after the last one read, since the header was never reached.
    textio::fail_input(dat.file_name(), dat.record_number() + 1, "end of file before a block header");
  }
}

// All node groups are one statement: their values may be laid out over the lines freely.
// The groups are kept as they come, so a node count larger than the file holds ends in
// the reader's report rather than in memory reserved for it.
void read_nodes(FreeFormReader& dat, BoundaryModel& model) {
  struct NodeGroup {
    std::int64_t number = 0;
    Point3 xyz{};
    bool complete = false;  // a null value left none of its items unread
  };
  std::vector<NodeGroup> groups;
  NodeGroup group;
  // The items point into the single `group`, so the callback copies each finished group out before
  // the next one overwrites it.
  const ReadItem items[] = {&group.number, &group.xyz[0], &group.xyz[1], &group.xyz[2]};
  dat.read_groups_or_fail(items, {0, model.nnode, "nodes"}, [&] {
    // received_all is checked inside the callback, so a null value in one group is remembered even
    // though the items are reused.
    group.complete = dat.received_all({&group.number, &group.xyz[0], &group.xyz[1], &group.xyz[2]});
    groups.push_back(group);
  });
  // A slash ends the statement early: the groups after it are missing.
  if (static_cast<std::int64_t>(groups.size()) != model.nnode) stop_model_error("Incomplete node block");

  // Sized by the groups read, which equal nnode after the check above. Groups may come in any
  // order, so slots are filled by node number, not by position.
  model.node_xyz.assign(groups.size(), Point3{});
  std::vector<bool> defined(groups.size(), false);
  for (const NodeGroup& g : groups) {
    if (!g.complete) stop_model_error("Incomplete node block");
    if (g.number < 1 || g.number > model.nnode) {
      stop_model_error("Node number " + std::to_string(g.number) + " is outside 1 .. nnode");
    }
    // Node numbers are 1-based in the file, so node 5 goes to slot 4. A repeated number overwrites
    // the earlier coordinates and leaves another slot undefined, which the loop below reports.
    const auto slot = static_cast<std::size_t>(g.number - 1);
    model.node_xyz[slot] = g.xyz;
    defined[slot] = true;
  }
  for (std::size_t i = 0; i < defined.size(); ++i) {
    if (!defined[i]) stop_model_error("Node " + std::to_string(i + 1) + " is not defined");
  }
}

// Records are stored as they are read, never by the declared count.
void read_elements(FreeFormReader& dat, BoundaryModel& model) {
  // Cleared first so that the push_backs below leave exactly one entry per element read.
  model.element_nodes.clear();
  model.bc_type.clear();
  model.bc_value_input.clear();
  model.panel_id.clear();
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    std::int64_t number = 0;
    std::array<std::int64_t, 3> nodes{};
    std::int64_t type = 0;
    Complex value;
    // Stays 1 when npanels is 1, because the record then has no panel column.
    std::int64_t panel = 1;
    const BlockPosition position{e, model.nelem, "elements"};
    // The seventh item, the panel number, is read whenever npanels is not 1.
    if (model.npanels != 1) {
      dat.read_or_fail({&number, &nodes[0], &nodes[1], &nodes[2], &type, &value, &panel}, position);
    } else {
      dat.read_or_fail({&number, &nodes[0], &nodes[1], &nodes[2], &type, &value}, position);
    }
    const std::string element = "Element " + std::to_string(e + 1);
    // The element number itself may be null. The three nodes, the type and the value must be
    // present, and so must the panel number when it is read.
    if (!dat.received_all({&nodes[0], &nodes[1], &nodes[2], &type, &value}) ||
        (model.npanels != 1 && !dat.received(&panel))) {
      stop_model_error("Incomplete record of " + element);
    }
    std::array<std::int64_t, 3> indices{};
    for (std::size_t a = 0; a < 3; ++a) {
      if (nodes[a] < 1 || nodes[a] > model.nnode) {
        stop_model_error(element + " refers to a node outside 1 .. nnode");
      }
      // Stored 0-based: references 1..nnode become 0..nnode-1, so they index node_xyz directly.
      indices[a] = nodes[a] - 1;
    }
    if (type < 1 || type > 3) stop_model_error(element + " has a BC type other than 1, 2 or 3");
    if (panel < 1 || panel > model.npanels) stop_model_error(element + " has a panel number outside 1 .. npanels");
    model.element_nodes.push_back(indices);
    model.bc_type.push_back(type);
    model.bc_value_input.push_back(value);
    model.panel_id.push_back(panel);
  }
  // bc_value is sized to match bc_value_input and zeroed, so the values as read stay apart from
  // the working ones.
  model.bc_value.assign(model.bc_value_input.size(), Complex{});
}

void read_field_mesh(FreeFormReader& dat, BoundaryModel& model) {
  // Both lists are cleared even when no field mesh follows, so no earlier points or cells remain.
  model.field_xyz.clear();
  model.cell_nodes.clear();
  if (model.nfield == 0) {
    // Cells are not read without field points, so none exists for the writers.
    model.ncell = 0;
    return;
  }

  // The field points and the cells each follow their own header record.
  skip_block_header(dat);
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    std::int64_t number = 0;
    Point3 x{};
    // The point number is read but not used. Points are stored in file order, so cell references
    // count by position.
    dat.read_or_fail({&number, &x[0], &x[1], &x[2]}, {i, model.nfield, "field points"});
    if (!dat.received_all({&x[0], &x[1], &x[2]})) {
      stop_model_error("Incomplete record of field point " + std::to_string(i + 1));
    }
    model.field_xyz.push_back(x);
  }
  skip_block_header(dat);
  // Cells are read only here, after field points exist; with nfield 0, ncell was set to 0 above.
  for (std::int64_t c = 0; c < model.ncell; ++c) {
    std::int64_t number = 0;
    std::array<std::int64_t, 4> points{};
    dat.read_or_fail({&number, &points[0], &points[1], &points[2], &points[3]}, {c, model.ncell, "field cells"});
    if (!dat.received_all({&points[0], &points[1], &points[2], &points[3]})) {
      stop_model_error("Incomplete record of field cell " + std::to_string(c + 1));
    }
    std::array<std::int64_t, 4> indices{};
    // Each of the four corners must name a point in 1..nfield; corner 7 with nfield 6 stops the
    // run.
    for (std::size_t a = 0; a < 4; ++a) {
      if (points[a] < 1 || points[a] > model.nfield) {
        stop_model_error("Field cell " + std::to_string(c + 1) + " refers to a point outside 1 .. nfield");
      }
      indices[a] = points[a] - 1;
    }
    model.cell_nodes.push_back(indices);
  }
}

}  // namespace

// The fixed order follows the file. The field-mesh reader skips its own headers, and only when
// field points exist.
void read_model_blocks(FreeFormReader& dat, BoundaryModel& model) {
  skip_block_header(dat);
  read_nodes(dat, model);
  skip_block_header(dat);
  read_elements(dat, model);
  read_field_mesh(dat, model);
}

}  // namespace orvanta
