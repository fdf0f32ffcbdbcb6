// Field points on the boundary surface: which points lie on which element, against a
// direct test of every point with every element, and the stop that names the first one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mesh_fixtures/graded_box.h"
#include "solver/bem/element_integrals.h"
#include "solver/control/field_points_on_surface.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

Point3 plus(const Point3& a, const Point3& b, double t = 1.0) {
  return {a[0] + t * b[0], a[1] + t * b[1], a[2] + t * b[2]};
}

// The triangle (0,0,0), (1,0,0), (0,1,0) (width 1/sqrt 2, its height over the
// hypotenuse) and (1,0,0), (1,1,0), (0,1,0) beside it, sharing the hypotenuse.
BoundaryModel unit_square() {
  BoundaryModel model;
  model.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  model.element_nodes = {{0, 1, 2}, {1, 3, 2}};
  model.nelem = 2;
  model.nnode = 4;
  return model;
}

std::vector<std::int64_t> under(BoundaryModel model, const std::vector<Point3>& points) {
  model.field_xyz = points;
  model.nfield = static_cast<std::int64_t>(points.size());
  return elements_under_field_points(model);
}

TEST(FieldPointsOnSurface, PointsOnAndOffOneTriangle) {
  const double tolerance = on_surface_fraction / std::sqrt(2.0);
  struct Case {
    const char* name;
    Point3 point;
    std::int64_t element;  // 0-based, -1 off the surface
  };
  const Case cases[] = {
      {"the centroid", {1.0 / 3, 1.0 / 3, 0}, 0},
      {"inside, just under the tolerance above", {0.2, 0.3, 0.9 * tolerance}, 0},
      {"inside, just over it below", {0.2, 0.3, -1.1 * tolerance}, -1},
      {"a vertex", {0, 0, 0}, 0},
      {"the middle of an edge", {0.5, 0, 0}, 0},
      {"just past a vertex, in the plane", {-0.9 * tolerance, -0.0, 0}, 0},
      {"past a vertex by more, in the plane", {-0.8 * tolerance, -0.8 * tolerance, 0}, -1},
      {"beside an edge, in the plane", {0.5, -1.1 * tolerance, 0}, -1},
      {"beside an edge and above it", {0.5, -0.6 * tolerance, 0.6 * tolerance}, 0},
      {"above an edge by more", {0.5, -0.75 * tolerance, 0.75 * tolerance}, -1},
      {"the shared edge: the first element", {0.5, 0.5, 0}, 0},
      {"inside the second element", {0.7, 0.7, 0.5 * tolerance}, 1},
      {"far above", {0.2, 0.2, 1.0}, -1},
      {"in the plane, outside the square", {2.0, 0.5, 0}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(under(unit_square(), {c.point})[0], c.element) << c.name;
  }
}

// A needle 1e6 long and about 1 wide: its tolerance follows the width, not the length.
TEST(FieldPointsOnSurface, ANeedleIsAsThickAsItsWidth) {
  BoundaryModel needle;
  needle.node_xyz = {{0, 0, 0}, {1e6, 0, 0}, {0, 1, 0}};
  needle.element_nodes = {{0, 1, 2}};
  needle.nelem = 1;
  EXPECT_EQ(under(needle, {{1.0, 0.5, 1e-3}, {1.0, 0.5, 0.9e-5}, {-1e-3, 0.5, 0.0}}),
            (std::vector<std::int64_t>{-1, 0, -1}));
}

// An independent answer: the distance to the plane where the point projects into the
// triangle, else the distance to the nearest edge.
double distance_to_triangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
  const Point3 n = cross(difference(b, a), difference(c, a));
  const double area2 = std::sqrt(dot(n, n));
  const auto side = [&](const Point3& u, const Point3& v) { return dot(cross(difference(v, u), difference(p, u)), n); };
  if (side(a, b) >= 0 && side(b, c) >= 0 && side(c, a) >= 0) return std::abs(dot(difference(p, a), n)) / area2;
  double nearest = INFINITY;
  for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    const Point3 e = difference(v, u);
    const double t = std::clamp(dot(difference(p, u), e) / dot(e, e), 0.0, 1.0);
    const Point3 d = difference(p, plus(u, e, t));
    nearest = std::min(nearest, std::sqrt(dot(d, d)));
  }
  return nearest;
}

std::int64_t first_element_under_directly(const BoundaryModel& model, const Point3& p) {
  for (std::size_t e = 0; e < model.element_nodes.size(); ++e) {
    const auto& t = model.element_nodes[e];
    const Point3 &a = model.node_xyz[t[0]], &b = model.node_xyz[t[1]], &c = model.node_xyz[t[2]];
    const double longest = std::sqrt(std::max(
        {dot(difference(b, a), difference(b, a)), dot(difference(c, b), difference(c, b)),
         dot(difference(a, c), difference(a, c))}));
    const double width = 2.0 * triangle_area(a, b, c) / longest;
    if (distance_to_triangle(p, a, b, c) <= on_surface_fraction * width) return static_cast<std::int64_t>(e);
  }
  return -1;
}

// A turned box whose faces hold elements of very different sizes (1 to 60 squares along
// an edge), with points on the surface, just off it at each side of the tolerance, at
// vertices and anywhere in and around the box: the grids find what the direct test finds.
TEST(FieldPointsOnSurface, GridsAgreeWithTheDirectTestOnAGradedMesh) {
  std::mt19937 rng(27);
  test::GradedBox box;
  box.sides = {2.0, 1.0, 0.5};
  box.divisions = {1, 60, 3, 25, 2, 40};
  box.rotation = test::random_rotation(rng);
  box.centre = {10.0, -3.0, 0.25};
  const test::TriangleMesh mesh = test::make_graded_box(box);
  BoundaryModel model;
  model.node_xyz = mesh.nodes;
  model.element_nodes = mesh.triangles;
  model.nelem = static_cast<std::int64_t>(mesh.triangles.size());

  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> pick(0, mesh.triangles.size() - 1);
  std::vector<Point3> points;
  for (int i = 0; i < 3000; ++i) {
    const auto& t = mesh.triangles[pick(rng)];
    const Point3 &a = mesh.nodes[t[0]], &b = mesh.nodes[t[1]], &c = mesh.nodes[t[2]];
    double s = unit(rng), r = unit(rng);
    if (s + r > 1.0) s = 1.0 - s, r = 1.0 - r;
    const Point3 on = plus(plus(a, difference(b, a), s), difference(c, a), r);
    Point3 n = cross(difference(b, a), difference(c, a));
    const double length = std::sqrt(dot(n, n));
    for (double& x : n) x /= length;
    const double longest = std::max({std::sqrt(dot(difference(b, a), difference(b, a))),
                                     std::sqrt(dot(difference(c, b), difference(c, b))),
                                     std::sqrt(dot(difference(a, c), difference(a, c)))});
    const double width = length / longest;
    const double heights[] = {0.0, 0.5, -0.99, 1.01, -2.0, 1e3};
    points.push_back(plus(on, n, heights[i % 6] * on_surface_fraction * width));
  }
  for (std::size_t i = 0; i < mesh.nodes.size(); i += 7) points.push_back(mesh.nodes[i]);
  for (int i = 0; i < 1000; ++i) {
    points.push_back(box.placed({(unit(rng) - 0.5) * 2.4, (unit(rng) - 0.5) * 1.2, (unit(rng) - 0.5) * 0.6}));
  }

  const std::vector<std::int64_t> found = under(model, points);
  std::int64_t on_surface = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int64_t expected = first_element_under_directly(model, points[i]);
    EXPECT_EQ(found[i], expected) << "point " << i;
    on_surface += expected >= 0;
  }
  // Both sides of the tolerance are met often.
  EXPECT_GT(on_surface, 1500);
  EXPECT_LT(on_surface, static_cast<std::int64_t>(points.size()) - 1500);
}

std::string stop_text(BoundaryModel model, const std::vector<Point3>& points) {
  model.field_xyz = points;
  model.nfield = static_cast<std::int64_t>(points.size());
  try {
    check_field_points_off_surface(model);
  } catch (const textio::RunStop& stop) {
    return stop.text;
  }
  return "no stop";
}

TEST(FieldPointsOnSurface, TheFirstPointOnTheSurfaceStopsTheRun) {
  EXPECT_EQ(stop_text(unit_square(), {{0.5, 0.5, 1.0}, {0.7, 0.7, 0.0}, {0.5, 0.5, 0.0}}),
            " Field point 2 lies on element 2: move it off the surface; Check input.dat file. Program stopped!");
  EXPECT_EQ(stop_text(unit_square(), {{0.5, 0.5, 1e-4}, {-1e-3, 0.5, 0.0}}), "no stop");
  EXPECT_EQ(stop_text(unit_square(), {}), "no stop");
}

}  // namespace
}  // namespace orvanta
