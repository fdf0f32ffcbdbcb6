// Centroids, normals and the two bounding cubes, in the full and the half space.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "solver/control/element_geometry.h"
#include "support/element_given_twice.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Two triangles spanning x in [0, 2], y in [0, 1], z in [lo, hi]; none lies in z = 0.
BoundaryModel box_model(double lo, double hi) {
  BoundaryModel model;
  model.node_xyz = {{0, 0, lo}, {2, 0, hi}, {0, 1, hi}, {2, 1, lo}, {9, 9, 9}};  // node 5 unused
  model.element_nodes = {{0, 1, 2}, {1, 3, 2}};
  model.nelem = 2;
  model.nnode = 5;
  return model;
}

RunParameters space(std::int64_t problem_space, std::int64_t sym_plane) {
  RunParameters run;
  run.problem_space = problem_space;
  run.SymPlane = sym_plane;
  return run;
}

void expect_point(const Point3& p, const Point3& q) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], q[a], 1e-12) << "axis " << a;
}

TEST(ElementGeometry, CentroidAndNormalFollowTheVertexOrder) {
  BoundaryModel model;
  model.node_xyz = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {-3, 0, 0}};
  model.element_nodes = {{0, 1, 2}, {0, 3, 2}};
  compute_element_geometry(model, space(full_space, 0));
  expect_point(model.centroid[0], {1, 1, 0});
  expect_point(model.normal[0], {0, 0, 1});
  expect_point(model.normal[1], {0, 0, -1});
  EXPECT_NEAR(model.surface_area, 9.0, 1e-12);  // two triangles of 4.5, whatever their orientation
}

TEST(ElementGeometry, BoundingCubes) {
  struct Case {
    const char* name;
    double lo, hi;
    std::int64_t problem_space;
    Point3 corner;
  };
  const Case cases[] = {
      {"full space", 0.0, 0.5, full_space, {-0.05, -0.55, -0.8}},
      {"half space, cube moved up", 0.0, 0.5, half_space, {-0.05, -0.55, 0.0}},
      {"half space, cube moved down", -0.5, 0.0, half_space, {-0.05, -0.55, -2.1}},
      {"half space, cube clear of the plane", 1.0, 1.5, half_space, {-0.05, -0.55, 1.25 - 1.05}},
  };
  for (const auto& c : cases) {
    auto model = box_model(c.lo, c.hi);
    compute_element_geometry(model, space(c.problem_space, 3));
    EXPECT_NEAR(model.box_size, 2.1, 1e-12) << c.name;
    expect_point(model.box_corner, c.corner);
    // Without field points the field cube starts at the element box and has the same side.
    expect_point(model.field_box_corner, {0.0, 0.0, c.lo});
    EXPECT_NEAR(model.field_box_size, 2.1, 1e-12) << c.name;
  }
}

TEST(ElementGeometry, FieldPointsWidenOnlyTheFieldCube) {
  auto model = box_model(0.0, 0.5);
  model.field_xyz = {{-10, 0, 0}, {0, 0, 20}};
  model.nfield = 2;
  compute_element_geometry(model, space(full_space, 0));
  EXPECT_NEAR(model.box_size, 2.1, 1e-12);
  expect_point(model.field_box_corner, {-10, 0, 0});
  EXPECT_NEAR(model.field_box_size, 21.0, 1e-12);
}

std::string stop_text(BoundaryModel model, const RunParameters& run) {
  try {
    compute_element_geometry(model, run);
  } catch (const textio::RunStop& stop) {
    return stop.text;
  }
  return "no stop";
}

TEST(ElementGeometry, RejectedModels) {
  BoundaryModel degenerate;
  degenerate.node_xyz = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  degenerate.element_nodes = {{0, 1, 2}};
  EXPECT_EQ(stop_text(degenerate, space(full_space, 0)),
            " Element 1 has zero area; Check input.dat file. Program stopped!");
  BoundaryModel in_plane;
  in_plane.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  in_plane.element_nodes = {{0, 1, 2}};
  EXPECT_EQ(stop_text(in_plane, space(half_space, 3)),
            " Element 1 lies in the symmetry plane; Check input.dat file. Program stopped!");
  EXPECT_EQ(stop_text(in_plane, space(half_space, 1)), "no stop");
}

// A model on both sides of the symmetry plane is refused naming the first vertex off the
// plane (in element order) and the first after it on the other side; vertices in the plane
// and nodes that no element uses take no side.
TEST(ElementGeometry, ModelOnBothSidesOfThePlaneNamesANodeOnEach) {
  struct Case {
    const char* name;
    std::vector<std::array<std::int64_t, 3>> elements;
    std::string stop;
  };
  const auto across = [](const char* far, const char* near) {
    return std::string(" The model lies on both sides of the symmetry plane: ") + far + " is across it from " + near +
           "; Check input.dat file. Program stopped!";
  };
  // Nodes 1 and 2 lie in the plane z = 0, 3 and 4 above it, 5 and 6 below, 7 (used by no
  // element in the first cases) far below.
  const Case cases[] = {
      {"one side, an unused node below", {{0, 1, 2}, {1, 3, 2}}, "no stop"},
      {"within one element", {{0, 2, 4}}, across("node 5 of element 1", "node 3 of element 1")},
      {"a later element dips below", {{0, 1, 2}, {1, 3, 2}, {0, 1, 5}},
       across("node 6 of element 3", "node 3 of element 1")},
      {"the first element below, a later one above", {{0, 4, 1}, {1, 4, 5}, {0, 2, 1}},
       across("node 3 of element 3", "node 5 of element 1")},
      {"the far node used by a later element", {{0, 2, 1}, {1, 2, 3}, {0, 1, 6}},
       across("node 7 of element 3", "node 3 of element 1")},
  };
  for (const Case& c : cases) {
    BoundaryModel model;
    model.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 1, -1}, {1, 1, -1}, {5, 5, -9}};
    model.element_nodes = c.elements;
    model.nelem = static_cast<std::int64_t>(c.elements.size());
    EXPECT_EQ(stop_text(model, space(half_space, 3)), c.stop) << c.name;
  }
}

// An element whose three vertices are those of another, in any order and on the same
// nodes or on nodes given twice at the same spot, is refused. One refusal names every
// element that repeats an earlier one, in file order, each with the earliest element it
// repeats, so that deleting the elements named first leaves no element given twice.
TEST(ElementGeometry, ElementGivenTwice) {
  struct Case {
    const char* name;
    std::vector<std::array<std::int64_t, 3>> elements;
    std::string stop;
  };
  const auto twice = [](const std::vector<std::pair<int, int>>& repeats) { return test::given_twice_refusal(repeats); };
  // Nodes 0 to 3 are the corners of a tetrahedron; node 4 is node 0 again.
  const Case cases[] = {
      {"a closed tetrahedron", {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, "no stop"},
      {"sharing two nodes", {{0, 1, 2}, {0, 1, 3}}, "no stop"},
      {"the same order", {{0, 1, 2}, {0, 1, 3}, {0, 1, 2}}, twice({{3, 1}})},
      {"turned round", {{0, 1, 2}, {1, 2, 0}}, twice({{2, 1}})},
      {"reversed, the other normal", {{0, 1, 3}, {0, 1, 2}, {2, 1, 0}}, twice({{3, 2}})},
      {"on a copy of a node", {{0, 1, 2}, {4, 2, 1}}, twice({{2, 1}})},
      {"three times, between another pair: each repeat names the first",
       {{1, 2, 3}, {0, 1, 2}, {3, 2, 1}, {2, 0, 1}, {1, 3, 2}},
       twice({{3, 1}, {4, 2}, {5, 1}})},
      {"two pairs, the later original first", {{0, 1, 3}, {0, 1, 2}, {2, 1, 0}, {3, 1, 0}},
       twice({{3, 2}, {4, 1}})},
      {"every face of the tetrahedron given twice",
       {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}, {0, 3, 2}, {1, 2, 3}, {0, 1, 3}, {0, 2, 1}},
       twice({{5, 4}, {6, 3}, {7, 2}, {8, 1}})},
  };
  for (const Case& c : cases) {
    BoundaryModel model;
    model.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    model.element_nodes = c.elements;
    model.nelem = static_cast<std::int64_t>(c.elements.size());
    EXPECT_EQ(stop_text(model, space(full_space, 0)), c.stop) << c.name;
  }
}

// Element 2 lies on copies of element 1's nodes, moved as a mesh merged from parts or
// exported with its nodes twice moves them. Nodes are one place within 1e-5 of the width
// of the narrowest element that uses them; element 1 (legs of 1 m) is 0.71 m wide.
TEST(ElementGeometry, ElementGivenTwiceOnNodesARoundingApart) {
  struct Case {
    const char* name;
    std::function<Point3(const Point3&)> copy;
    bool narrow_neighbour;  // a third element 0.01 m wide at element 1's first two nodes
    bool given_twice;
  };
  const auto scaled = [](double factor) {
    return [factor](const Point3& p) { return Point3{p[0] * factor, p[1] * factor, p[2] * factor}; };
  };
  const auto moved = [](Point3 offset) {
    return [offset](const Point3& p) { return Point3{p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]}; };
  };
  const Case cases[] = {
      {"scaled by 1 + 1e-15", scaled(1.0 + 1e-15), false, true},
      {"scaled by 1 + 1e-10", scaled(1.0 + 1e-10), false, true},
      {"1e-9 m along the normal", moved({0.0, 0.0, 1e-9}), false, true},
      {"1e-9 m in the plane", moved({1e-9, -1e-9, 0.0}), false, true},
      {"5e-6 m away, within 1e-5 of the width", moved({3e-6, 0.0, 4e-6}), false, true},
      {"1e-5 m away, beyond 1e-5 of the width", moved({0.0, 0.0, 1e-5}), false, false},
      {"a gap of 1 mm", moved({0.0, 0.0, 1e-3}), false, false},
      {"5e-6 m away from nodes of a narrow element", moved({3e-6, 0.0, 4e-6}), true, false},
      {"1e-9 m away from nodes of a narrow element", moved({0.0, 0.0, 1e-9}), true, true},
  };
  const auto twice = " Element 2 has the three vertices of element 1 (an element given twice); Check input.dat file. "
                     "Program stopped!";
  for (const Case& c : cases) {
    BoundaryModel model;
    model.node_xyz = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}};
    for (int n = 0; n < 3; ++n) model.node_xyz.push_back(c.copy(model.node_xyz[n]));
    model.element_nodes = {{0, 1, 2}, {3, 5, 4}};
    if (c.narrow_neighbour) {
      model.node_xyz.push_back({1.5, 0.99, 1});
      model.element_nodes.push_back({1, 0, 6});
    }
    model.nnode = static_cast<std::int64_t>(model.node_xyz.size());
    model.nelem = static_cast<std::int64_t>(model.element_nodes.size());
    EXPECT_EQ(stop_text(model, space(full_space, 0)), c.given_twice ? twice : "no stop") << c.name;
  }
}

TEST(ElementGeometry, FieldPointsBeyondTheSymmetryPlane) {
  struct Case {
    const char* name;
    double lo, hi;  // the model's extent across the plane z = 0
    double z;       // of the second field point
    std::string stop;
  };
  const std::string beyond =
      " Field point 2 lies beyond the symmetry plane, on the side away from the model; Check input.dat file. "
      "Program stopped!";
  const Case cases[] = {
      {"model above, point below", 0.0, 0.5, -1e-9, beyond},
      {"model below, point above", -0.5, 0.0, 1e-9, beyond},
      {"point in the plane", 0.0, 0.5, 0.0, "no stop"},
      {"point on the model's side", -0.5, 0.0, -3.0, "no stop"},
  };
  for (const Case& c : cases) {
    auto model = box_model(c.lo, c.hi);
    model.field_xyz = {{1, 1, c.hi + c.lo}, {1, 1, c.z}};
    model.nfield = 2;
    EXPECT_EQ(stop_text(model, space(half_space, 3)), c.stop) << c.name;
    EXPECT_EQ(stop_text(model, space(full_space, 0)), "no stop") << c.name;
  }
}

}  // namespace
}  // namespace orvanta
