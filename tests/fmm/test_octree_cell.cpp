/*
 * Checks the octree's cell indexing: cell_code packs a cell's integer coordinates at a level into
 * one code and cell_coordinates unpacks it. child_coordinates and parent_coordinates move one
 * level down or up, and OctreeCube maps a code to its cell's centre.
 */
#include "solver/fmm/octree_cell.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(OctreeCell, CodesRoundTripUpToTheDeepestLevel) {
  for (const std::int64_t level : {0, 1, 3, 20}) {
    const std::int64_t last = cells_per_side(level) - 1;
    for (const CellCoordinates c : {CellCoordinates{0, 0, 0}, CellCoordinates{last, 0, last},
                                    CellCoordinates{last / 2, last, 1 % (last + 1)}}) {
      EXPECT_EQ(cell_coordinates(cell_code(c, level), level), c) << level;
    }
  }
  // Level 2 has 4 cells per side and x varies fastest: 1 + 4 * (2 + 4 * 3) = 57.
  EXPECT_EQ(cell_code({1, 2, 3}, 2), 1 + 4 * (2 + 4 * 3));
}

TEST(OctreeCell, ChildrenLieInsideTheirParentInOctantOrder) {
  const OctreeCube cube{{-1.0, 2.0, 0.5}, 4.0};
  const CellCoordinates parent{1, 0, 1};
  // Level-1 cells of this side-4 cube are 2 wide, so the centre is corner + 2 * (index + 0.5),
  // giving (-1 + 3, 2 + 1, 0.5 + 3).
  const Point3 pc = cube.centre(cell_code(parent, 1), 1);
  EXPECT_EQ(pc, (Point3{2.0, 3.0, 3.5}));
  for (int o = 0; o < 8; ++o) {
    const CellCoordinates child = child_coordinates(parent, o);
    EXPECT_EQ(parent_coordinates(child), parent);
    const Point3 cc = cube.centre(cell_code(child, 2), 2);
    // Octant bit b of an axis puts the child on the upper side of the parent's centre.
    for (int axis = 0; axis < 3; ++axis) {
      const bool upper = (o >> axis) & 1;
      EXPECT_DOUBLE_EQ(cc[axis] - pc[axis], upper ? 0.5 : -0.5) << o << " " << axis;
    }
  }
}

}  // namespace
}  // namespace orvanta
