#include "solver/control/model_blocks_reader.h"

#include <string>
#include <vector>

#include "solver/control/unset_values.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

using textio::FreeFormReader;
using textio::ReadItem;

std::size_t size_of(std::int64_t count) { return static_cast<std::size_t>(count > 0 ? count : 0); }

[[noreturn]] void stop_model_error(const std::string& text) {
  textio::stop_run(" " + text + "; Check input.dat file. Program stopped!");
}

void skip_block_header(FreeFormReader& dat) {
  if (!dat.skip_record()) {
    textio::fail_input(dat.file_name(), dat.record_number() + 1, "end of file before a block header");
  }
}

// All node groups are one statement: their values may be laid out over the lines freely.
void read_nodes(FreeFormReader& dat, BoundaryModel& model) {
  const std::size_t n = size_of(model.nnode);
  std::vector<std::int64_t> numbers(n, unset_integer);
  std::vector<Point3> xyz(n, unset_point());
  std::vector<ReadItem> items;
  items.reserve(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    items.emplace_back(&numbers[i]);
    for (double& c : xyz[i]) items.emplace_back(&c);
  }
  dat.read_or_fail(std::span<const ReadItem>(items));

  model.node_xyz.assign(n, Point3{});
  std::vector<bool> defined(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (is_unset(numbers[i]) || is_unset(xyz[i])) stop_model_error("Incomplete node block");
    if (numbers[i] < 1 || numbers[i] > model.nnode) {
      stop_model_error("Node number " + std::to_string(numbers[i]) + " is outside 1 .. nnode");
    }
    const auto slot = static_cast<std::size_t>(numbers[i] - 1);
    model.node_xyz[slot] = xyz[i];
    defined[slot] = true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!defined[i]) stop_model_error("Node " + std::to_string(i + 1) + " is not defined");
  }
}

void read_elements(FreeFormReader& dat, BoundaryModel& model) {
  const std::size_t n = size_of(model.nelem);
  model.element_nodes.assign(n, {});
  model.bc_type.assign(n, 0);
  model.bc_value_input.assign(n, Complex{});
  model.bc_value.assign(n, Complex{});
  model.panel_id.assign(n, 1);
  for (std::size_t e = 0; e < n; ++e) {
    std::int64_t number = 0;
    std::array<std::int64_t, 3> nodes{unset_integer, unset_integer, unset_integer};
    std::int64_t type = unset_integer;
    Complex value{unset_real, unset_real};
    std::int64_t panel = model.npanels != 1 ? unset_integer : 1;
    if (model.npanels != 1) {
      dat.read_or_fail({&number, &nodes[0], &nodes[1], &nodes[2], &type, &value, &panel});
    } else {
      dat.read_or_fail({&number, &nodes[0], &nodes[1], &nodes[2], &type, &value});
    }
    const std::string element = "Element " + std::to_string(e + 1);
    if (is_unset(type) || is_unset(panel) || is_unset(value)) {
      stop_model_error("Incomplete record of " + element);
    }
    for (std::size_t a = 0; a < 3; ++a) {
      if (nodes[a] < 1 || nodes[a] > model.nnode) {
        stop_model_error(element + " refers to a node outside 1 .. nnode");
      }
      model.element_nodes[e][a] = nodes[a] - 1;
    }
    if (type < 1 || type > 3) stop_model_error(element + " has a BC type other than 1, 2 or 3");
    if (panel < 1 || panel > model.npanels) stop_model_error(element + " has a panel number outside 1 .. npanels");
    model.bc_type[e] = type;
    model.bc_value_input[e] = value;
    model.panel_id[e] = panel;
  }
}

void read_field_mesh(FreeFormReader& dat, BoundaryModel& model) {
  const std::size_t np = model.nfield != 0 ? size_of(model.nfield) : 0;
  const std::size_t nc = model.nfield != 0 ? size_of(model.ncell) : 0;
  model.field_xyz.assign(np, Point3{});
  model.cell_nodes.assign(nc, {});
  if (model.nfield == 0) {
    // Cells are not read without field points, so none exists for the writers.
    model.ncell = 0;
    return;
  }

  skip_block_header(dat);
  for (std::size_t i = 0; i < np; ++i) {
    std::int64_t number = 0;
    Point3 x = unset_point();
    dat.read_or_fail({&number, &x[0], &x[1], &x[2]});
    if (is_unset(x)) stop_model_error("Incomplete record of field point " + std::to_string(i + 1));
    model.field_xyz[i] = x;
  }
  skip_block_header(dat);
  for (std::size_t c = 0; c < nc; ++c) {
    std::int64_t number = 0;
    std::array<std::int64_t, 4> points{unset_integer, unset_integer, unset_integer, unset_integer};
    dat.read_or_fail({&number, &points[0], &points[1], &points[2], &points[3]});
    for (std::size_t a = 0; a < 4; ++a) {
      if (points[a] < 1 || points[a] > model.nfield) {
        stop_model_error("Field cell " + std::to_string(c + 1) + " refers to a point outside 1 .. nfield");
      }
      model.cell_nodes[c][a] = points[a] - 1;
    }
  }
}

}  // namespace

void read_model_blocks(FreeFormReader& dat, BoundaryModel& model) {
  skip_block_header(dat);
  read_nodes(dat, model);
  skip_block_header(dat);
  read_elements(dat, model);
  read_field_mesh(dat, model);
}

}  // namespace orvanta
