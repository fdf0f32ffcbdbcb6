// The model blocks of input.dat: node slots, element records, field points and cells, and
// the checks of references, types and panels.
#include <gtest/gtest.h>

#include <sstream>

#include "solver/control/model_blocks_reader.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Sets the declared counts that the reader takes as given. It reads exactly that many records of
// each block and fills the arrays to those sizes.
BoundaryModel counts(std::int64_t nelem, std::int64_t nnode, std::int64_t nfield, std::int64_t ncell,
                     std::int64_t npanels) {
  BoundaryModel model;
  model.nelem = nelem;
  model.nnode = nnode;
  model.nfield = nfield;
  model.ncell = ncell;
  model.npanels = npanels;
  return model;
}

// The reader works on a copy of the model and returns it. The name "input.dat" is the file that
// the stop texts tell the user to check.
BoundaryModel read_blocks(const std::string& text, BoundaryModel model) {
  std::istringstream in(text);
  textio::FreeFormReader reader(in, "input.dat");
  read_model_blocks(reader, model);
  return model;
}

// One element on nodes 1, 2 and 3 with BC type 2 and value (1, 0). It serves as the tail shared by
// the node tests.
const std::string elements = "$ Elements and Boundary Conditions:\n1 1 2 3 2 (1.0, 0.0)\n";

// Nodes are placed by their number, not by their order in the file. Several records on one line,
// one value per line, commas and tabs all read alike. Text after the last of the nnode records is
// not read.
TEST(ModelBlocksReader, NodeLayoutsReadAlike) {
  const std::string layouts[] = {
      "$ Nodes:\n1 0 0 0\n2 1 0 0\n3 0 1 0\n",
      "$ Nodes:\n2 1 0 0\n3 0 1 0\n1 0 0 0\n",
      "$ Nodes:\n1 0 0 0 2 1 0 0\n3 0 1 0\n",
      "$ Nodes:\n1\n0\n0\n0\n2, 1, 0, 0\n3\t0\t1\t0   trailing text after the last node\n",
  };
  for (const auto& nodes : layouts) {
    const auto model = read_blocks(nodes + elements, counts(1, 3, 0, 0, 1));
    EXPECT_EQ(model.node_xyz, (std::vector<Point3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})) << nodes;
  }
}

// Node numbers become 0-based indices, while the element numbers 101 and 102 index nothing. The
// Fortran D exponent is read. The trailing "! impedance" is not taken as a value.
TEST(ModelBlocksReader, ElementRecords) {
  const std::string nodes = "$ Nodes:\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 1 1 0\n";
  auto model = read_blocks(nodes +
                               "$ Elements\n101 1 2 3 2 (0.100000000000000D+01   0.000000000000000D+00) 5 comment\n"
                               "102 2 4 3 3 (400.0, -2.0)  ! impedance\n",
                           counts(2, 4, 0, 0, 1));
  EXPECT_EQ(model.element_nodes[0], (std::array<std::int64_t, 3>{0, 1, 2}));
  EXPECT_EQ(model.element_nodes[1], (std::array<std::int64_t, 3>{1, 3, 2}));
  EXPECT_EQ(model.bc_type, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(model.bc_value_input[0], Complex(1.0, 0.0));
  EXPECT_EQ(model.bc_value_input[1], Complex(400.0, -2.0));
  EXPECT_EQ(model.panel_id, (std::vector<std::int64_t>{1, 1}));  // the 5 is ignored with one panel

  // With two panels, the number after the BC value is the element's panel, kept 1-based.
  model = read_blocks(nodes + "$ Elements\n1 1 2 3 2 (1.0, 0.0) 2\n2 2 4 3 2 (1.0, 0.0) 1\n",
                      counts(2, 4, 0, 0, 2));
  EXPECT_EQ(model.panel_id, (std::vector<std::int64_t>{2, 1}));
}

// Five field points are read. The cell's node numbers 1..4 become indices 0..3.
TEST(ModelBlocksReader, FieldPointsAndCells) {
  const std::string text = "$ Nodes:\n1 0 0 0\n2 1 0 0\n3 0 1 0\n" + elements +
                           "$ Field Points\n11 0 0 5\n12 1 0 5\n13 1 1 5\n14 0 1 5\n15 9 9 9\n"
                           "$ Field Cells\n7 1 2 3 4\n";
  const auto model = read_blocks(text, counts(1, 3, 5, 1, 1));
  ASSERT_EQ(model.field_xyz.size(), 5u);
  EXPECT_EQ(model.field_xyz[4], (Point3{9, 9, 9}));
  EXPECT_EQ(model.cell_nodes[0], (std::array<std::int64_t, 4>{0, 1, 2, 3}));

  // Field points without cells still need the cell header; without field points the
  // file may end after the elements.
  const auto no_cells = read_blocks("$ Nodes:\n1 0 0 0\n2 1 0 0\n3 0 1 0\n" + elements +
                                        "$ Field Points\n1 0 0 5\n2 1 0 5\n3 1 1 5\n$ Field Cells\n",
                                    counts(1, 3, 3, 0, 1));
  EXPECT_EQ(no_cells.field_xyz.size(), 3u);
  EXPECT_TRUE(no_cells.cell_nodes.empty());
  // With nfield 0, the cell count of 4 is set to 0 and no cell header is needed.
  const auto no_points = read_blocks("$ Nodes:\n1 0 0 0\n2 1 0 0\n3 0 1 0\n" + elements, counts(1, 3, 0, 4, 1));
  EXPECT_EQ(no_points.ncell, 0);
  EXPECT_TRUE(no_points.cell_nodes.empty());
}

// Each case holds the text, its counts, and the exact stop. Node 4 exceeds nnode 3. A repeated
// node 2 leaves node 3 undefined. The most negative 64-bit number is still reported as read. An
// empty value between commas leaves the node block incomplete. A slash ends a record before its
// last required field, and with two panels the panel number is required.
TEST(ModelBlocksReader, RejectedRecords) {
  const std::string nodes = "$ Nodes:\n1 0 0 0\n2 1 0 0\n3 0 1 0\n";
  struct Case {
    std::string text;
    BoundaryModel model;
    const char* message;
  };
  const Case cases[] = {
      {"$ Nodes:\n1 0 0 0\n2 1 0 0\n4 0 1 0\n" + elements, counts(1, 3, 0, 0, 1),
       " Node number 4 is outside 1 .. nnode; Check input.dat file. Program stopped!"},
      {"$ Nodes:\n1 0 0 0\n2 1 0 0\n2 0 1 0\n" + elements, counts(1, 3, 0, 0, 1),
       " Node 3 is not defined; Check input.dat file. Program stopped!"},
      {nodes + "$ Elements\n1 1 2 7 2 (1.0, 0.0)\n", counts(1, 3, 0, 0, 1),
       " Element 1 refers to a node outside 1 .. nnode; Check input.dat file. Program stopped!"},
      {nodes + "$ Elements\n1 1 2 3 4 (1.0, 0.0)\n", counts(1, 3, 0, 0, 1),
       " Element 1 has a BC type other than 1, 2 or 3; Check input.dat file. Program stopped!"},
      {nodes + "$ Elements\n1 1 2 3 2 (1.0, 0.0) 3\n", counts(1, 3, 0, 0, 2),
       " Element 1 has a panel number outside 1 .. npanels; Check input.dat file. Program stopped!"},
      {"$ Nodes:\n1 0 0 0\n2 1 0 0\n-9223372036854775808 0 1 0\n" + elements, counts(1, 3, 0, 0, 1),
       " Node number -9223372036854775808 is outside 1 .. nnode; Check input.dat file. Program stopped!"},
      {"$ Nodes:\n1 0 0 0\n2 1,,0\n3 0 1 0\n" + elements, counts(1, 3, 0, 0, 1),
       " Incomplete node block; Check input.dat file. Program stopped!"},
      {nodes + "$ Elements\n1 1 2 3 2 /\n", counts(1, 3, 0, 0, 1),
       " Incomplete record of Element 1; Check input.dat file. Program stopped!"},
      {nodes + "$ Elements\n1 1 2 /\n", counts(1, 3, 0, 0, 1),
       " Incomplete record of Element 1; Check input.dat file. Program stopped!"},
      {nodes + "$ Elements\n1 1 2 3 2 (1.0, 0.0) /\n", counts(1, 3, 0, 0, 2),
       " Incomplete record of Element 1; Check input.dat file. Program stopped!"},
      {nodes + elements + "$ Field Points\n1 0 0 5\n$ Field Cells\n1 1 1 /\n", counts(1, 3, 1, 1, 1),
       " Incomplete record of field cell 1; Check input.dat file. Program stopped!"},
      {nodes + elements + "$ Field Points\n1 0 0 5\n$ Field Cells\n1 1 1 1 2\n", counts(1, 3, 1, 1, 1),
       " Field cell 1 refers to a point outside 1 .. nfield; Check input.dat file. Program stopped!"},
  };
  // Every case must stop with a RunStop whose text matches exactly. A read that returns records a
  // failure naming the expected message.
  for (const auto& c : cases) {
    try {
      read_blocks(c.text, c.model);
      ADD_FAILURE() << "no stop for " << c.message;
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, c.message);
    }
  }
}

// Unlike the checked records above, stray text between node records throws InputFailure rather
// than a RunStop. So does a node block that ends after 2 of its 3 nodes.
TEST(ModelBlocksReader, TextBetweenNodesIsAConversionFailure) {
  EXPECT_THROW(read_blocks("$ Nodes:\n1 0 0 0 first node\n2 1 0 0\n3 0 1 0\n" + elements, counts(1, 3, 0, 0, 1)),
               textio::InputFailure);
  EXPECT_THROW(read_blocks("$ Nodes:\n1 0 0 0\n2 1 0 0\n", counts(1, 3, 0, 0, 1)), textio::InputFailure);
}

}  // namespace
}  // namespace orvanta
