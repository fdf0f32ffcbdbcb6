// Bodies of a boundary, closed and open, which side of each closed one the fluid lies
// on, and the lines the run writes about them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/control/boundary_closure.h"
#include "textio/messages.h"

namespace orvanta {
namespace {

using test::TriangleMesh;

// The cube [0, 2]^3 in twelve triangles, normals into the body.
TriangleMesh cube() {
  TriangleMesh mesh;
  mesh.nodes = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
  // Counter-clockwise seen from outside, then reversed.
  mesh.triangles = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                    {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
  // Swapping the second and third node of each triangle reverses its node order, and the cube
  // returned this way is the one the tests below expect to be classified as exterior.
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  return mesh;
}

// Applies the same swap to every element, so a closed body that is exterior comes back interior
// and the reverse, with the same nodes and element count.
TriangleMesh reversed(TriangleMesh mesh) {
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  return mesh;
}

// Moves every node along x only; the triangles keep their node indices, so a shifted copy has the
// same elements in the same order.
TriangleMesh shifted(TriangleMesh mesh, double dx) {
  for (auto& p : mesh.nodes) p[0] += dx;
  return mesh;
}

// Both meshes in one, the second's nodes numbered after the first's.
TriangleMesh joined(TriangleMesh a, const TriangleMesh& b) {
  // Indices in `b` are 0-based into its own nodes, so each must be raised by the node count of
  // `a`; for two cubes, node 0 of the second becomes node 8. The elements of `b` follow those of
  // `a`, so for two cubes they are 12 to 23.
  const auto offset = static_cast<std::int64_t>(a.nodes.size());
  a.nodes.insert(a.nodes.end(), b.nodes.begin(), b.nodes.end());
  for (auto t : b.triangles) a.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return a;
}

// The same, with the elements of the two taken in turn.
TriangleMesh interleaved(const TriangleMesh& a, const TriangleMesh& b) {
  // `joined` is used only for its renumbered nodes and triangles; the triangle list is then
  // rebuilt alternately from the two halves.
  const TriangleMesh both = joined(a, b);
  TriangleMesh mesh = both;
  mesh.triangles.clear();
  const std::size_t na = a.triangles.size();
  // Takes one element of each in turn while both last, then the rest of the longer one. For two
  // cubes, `a` gets the even positions 0 to 22 and `b` the odd ones 1 to 23, as the interleaved
  // cases below expect.
  for (std::size_t i = 0; i < std::max(na, b.triangles.size()); ++i) {
    if (i < na) mesh.triangles.push_back(both.triangles[i]);
    if (i < b.triangles.size()) mesh.triangles.push_back(both.triangles[na + i]);
  }
  return mesh;
}

// One triangle alone, at x.
TriangleMesh triangle_at(double x) {
  // Its nodes are its own, so after joining it shares no edge with anything and forms an open body
  // of one element.
  TriangleMesh mesh;
  mesh.nodes = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
  mesh.triangles = {{0, 1, 2}};
  return mesh;
}

std::vector<BodyClosure> bodies_of(const TriangleMesh& mesh) {
  return classify_bodies(test::make_boundary_model(mesh));
}

// Records a failure under `name` unless exactly one body is found, and returns a default
// BodyClosure when there is none, so the caller's checks fail instead of reading an empty vector.
BodyClosure only_body(const TriangleMesh& mesh, const char* name) {
  const auto bodies = bodies_of(mesh);
  EXPECT_EQ(bodies.size(), 1u) << name;
  return bodies.empty() ? BodyClosure{} : bodies.front();
}

// The volume of an icosphere mesh: the tetrahedra from its centre to its faces.
double polyhedron_volume(const TriangleMesh& mesh, const Point3& centre) {
  // Each face with the centre forms a tetrahedron whose triple product a·(b×c) is six times its
  // signed volume. Over a closed mesh these sum to the enclosed volume whatever the centre is.
  double sum = 0.0;
  for (const auto& t : mesh.triangles) {
    Point3 a = mesh.nodes[t[0]], b = mesh.nodes[t[1]], c = mesh.nodes[t[2]];
    // Moving the vertices to the centre first keeps the products small for a body far from the
    // origin, where raw coordinates near 1e6 would lose its volume to rounding.
    for (int d = 0; d < 3; ++d) a[d] -= centre[d], b[d] -= centre[d], c[d] -= centre[d];
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  // The absolute value makes the result the same for a mesh and its reversed copy, so one expected
  // volume serves both orders.
  return std::abs(sum) / 6.0;
}

TEST(BoundaryClosure, ClosedBodiesTellTheFluidSide) {
  const Point3 far = {1e6, -2e6, 3e5};
  const TriangleMesh sphere = test::make_icosphere(1.0, 2);
  const TriangleMesh far_sphere = test::make_icosphere(0.5, 1, far);
  struct Case {
    const char* name;
    TriangleMesh mesh;
    BoundaryShape shape;
    double volume;
  };
  const Case cases[] = {
      {"cube", cube(), BoundaryShape::exterior, 8.0},
      {"cube reversed", reversed(cube()), BoundaryShape::interior, 8.0},
      {"sphere", sphere, BoundaryShape::exterior, polyhedron_volume(sphere, {0, 0, 0})},
      {"sphere reversed", reversed(sphere), BoundaryShape::interior, polyhedron_volume(sphere, {0, 0, 0})},
      // Far from the origin the products of coordinates would swallow a small body.
      {"small sphere far out", far_sphere, BoundaryShape::exterior, polyhedron_volume(far_sphere, far)},
  };
  for (const Case& c : cases) {
    const BodyClosure body = only_body(c.mesh, c.name);
    EXPECT_EQ(body.shape, c.shape) << c.name;
    // The tolerance is relative, one part in 1e9 of the expected volume.
    EXPECT_NEAR(body.enclosed_volume, c.volume, 1e-9 * c.volume) << c.name;
    // A single body must hold every element of the mesh.
    EXPECT_EQ(body.element_count, static_cast<std::int64_t>(c.mesh.triangles.size())) << c.name;
  }
  // The bundled example's mesh is this sphere: 4.05 against 4.19 of the round one.
  EXPECT_NEAR(polyhedron_volume(sphere, {0, 0, 0}), 4.047, 1e-3);
}

TEST(BoundaryClosure, OpenBoundariesGetNoSide) {
  const TriangleMesh sphere = test::make_icosphere(1.0, 1);
  TriangleMesh hole = sphere;
  // Dropping one triangle leaves its three edges with only one element each.
  hole.triangles.pop_back();
  // The upper half, as a half-space model cut by the plane z = 0 would be.
  TriangleMesh dome = sphere;
  // Drops every triangle whose centroid lies below z = 0, which leaves a free rim along the cut.
  std::erase_if(dome.triangles, [&](const auto& t) {
    return sphere.nodes[t[0]][2] + sphere.nodes[t[1]][2] + sphere.nodes[t[2]][2] < 0.0;
  });
  TriangleMesh fin = cube();  // a third triangle on the edge of nodes 0 and 1
  fin.nodes.push_back({1, -1, -1});
  // The new node 8 with nodes 0 and 1 makes the cube edge 0–1 shared by three elements.
  fin.triangles.push_back({0, 1, 8});
  TriangleMesh sheet;  // one triangle covered twice: closed, but it encloses nothing
  sheet.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Each edge lies in exactly two elements, but the two faces cancel and enclose no volume, so the
  // expected verdict is still open.
  sheet.triangles = {{0, 1, 2}, {0, 2, 1}};
  TriangleMesh seam = cube();  // node 0 twice at the same place: its edges do not meet
  seam.nodes.push_back(seam.nodes[0]);
  // Triangle 0 now uses node 8 instead of node 0, so its edges are keyed by a different index even
  // though the position is the same.
  seam.triangles[0][0] = 8;
  const std::pair<const char*, TriangleMesh> cases[] = {
      {"sphere with a hole", hole}, {"dome", dome}, {"edge of three elements", fin},
      {"sheet covered twice", sheet}, {"coincident nodes", seam}};
  for (const auto& [name, mesh] : cases) EXPECT_EQ(only_body(mesh, name).shape, BoundaryShape::open) << name;
  // A model with no elements yields no bodies at all.
  EXPECT_TRUE(classify_bodies(BoundaryModel{}).empty());
}

TEST(BoundaryClosure, ElementOrderedTheOtherWayIsNamed) {
  TriangleMesh mesh = cube();
  // Reverses only element 4 (0-based), so it runs its shared edges the same way as its neighbours.
  std::swap(mesh.triangles[4][1], mesh.triangles[4][2]);
  const BodyClosure body = only_body(mesh, "cube");
  EXPECT_EQ(body.shape, BoundaryShape::mixed_order);
  // The pair holds the misordered element and one neighbour; which of the two is element 4 is not
  // fixed, so either position is accepted.
  EXPECT_TRUE(body.misordered_pair[0] == 4 || body.misordered_pair[1] == 4)
      << body.misordered_pair[0] << " " << body.misordered_pair[1];
}

TEST(BoundaryClosure, EachBodyTellsItsOwnSide) {
  using enum BoundaryShape;
  const TriangleMesh unit = test::make_icosphere(1.0, 1);  // 80 elements
  const TriangleMesh small = test::make_icosphere(0.5, 1, {3.0, 0.0, 0.0});
  const TriangleMesh equal = test::make_icosphere(1.0, 1, {3.0, 0.0, 0.0});
  const TriangleMesh outer = test::make_icosphere(2.0, 1);
  const double v_unit = polyhedron_volume(unit, {0, 0, 0});
  const double v_small = polyhedron_volume(small, {3, 0, 0});
  const double v_outer = polyhedron_volume(outer, {0, 0, 0});
  const Point3 far = {1e6, -2e6, 3e5};
  const TriangleMesh far_sphere = test::make_icosphere(0.5, 1, far);
  TriangleMesh hole = shifted(unit, 5.0);
  // The 79 elements of the holed sphere come first, so the cube joined after it holds elements 79
  // to 90.
  hole.triangles.pop_back();
  // Two cubes with node 6 of the first, (2, 2, 2), as the corner 0 of the second: one
  // node in common but no edge.
  TriangleMesh corner = joined(cube(), cube());
  // Drops the second cube's own nodes; seven shifted copies of nodes 1 to 7 then go at indices 8
  // to 14.
  corner.nodes.resize(8);
  for (std::size_t i = 1; i < 8; ++i) {
    const Point3 p = corner.nodes[i];
    corner.nodes.push_back({p[0] + 2, p[1] + 2, p[2] + 2});
  }
  // The second cube's triangles refer to nodes 8 to 15. Its node 0 (index 8) maps to node 6, which
  // is (2, 2, 2). Any other index 8 + k maps to 7 + k, the shifted copy of node k; for example
  // index 9 becomes 8, the copy of node 1.
  for (std::size_t e = 12; e < 24; ++e)
    for (auto& n : corner.triangles[e]) n = n == 8 ? 6 : n - 1;

  struct Body {
    BoundaryShape shape;
    double volume;
    // `first` and `last` are 0-based element indices; `count` is the number of elements in the
    // body.
    std::int64_t first, last, count;
  };
  struct Case {
    const char* name;
    TriangleMesh mesh;
    std::vector<Body> bodies;
  };
  const Case cases[] = {
      {"apart, both right", joined(unit, small), {{exterior, v_unit, 0, 79, 80}, {exterior, v_small, 80, 159, 80}}},
      {"apart, small reversed",
       joined(unit, reversed(small)),
       {{exterior, v_unit, 0, 79, 80}, {interior, v_small, 80, 159, 80}}},
      {"apart, big reversed",
       joined(reversed(unit), small),
       {{interior, v_unit, 0, 79, 80}, {exterior, v_small, 80, 159, 80}}},
      {"apart, both reversed",
       joined(reversed(unit), reversed(small)),
       {{interior, v_unit, 0, 79, 80}, {interior, v_small, 80, 159, 80}}},
      // Equal volumes of opposite sign summed to nothing over the whole model.
      {"equal, one reversed",
       joined(unit, reversed(equal)),
       {{exterior, v_unit, 0, 79, 80}, {interior, v_unit, 80, 159, 80}}},
      // The fluid outside each: the side of each body, whatever the other encloses.
      {"nested, fluid outside each",
       joined(outer, unit),
       {{exterior, v_outer, 0, 79, 80}, {exterior, v_unit, 80, 159, 80}}},
      {"nested, fluid between", joined(reversed(outer), unit),
       {{interior, v_outer, 0, 79, 80}, {exterior, v_unit, 80, 159, 80}}},
      {"open body beside a closed one", joined(hole, cube()),
       {{open, 0.0, 0, 78, 79}, {exterior, 8.0, 79, 90, 12}}},
      {"far apart", joined(cube(), far_sphere),
       {{exterior, 8.0, 0, 11, 12}, {exterior, polyhedron_volume(far_sphere, far), 12, 91, 80}}},
      {"one corner node in common", corner, {{exterior, 8.0, 0, 11, 12}, {exterior, 8.0, 12, 23, 12}}},
      {"elements taken in turn", interleaved(cube(), reversed(shifted(cube(), 3.0))),
       {{exterior, 8.0, 0, 22, 12}, {interior, 8.0, 1, 23, 12}}},
  };
  for (const Case& c : cases) {
    const auto bodies = bodies_of(c.mesh);
    // ASSERT ends the whole test on a count mismatch, so the loop below never indexes past the
    // found bodies.
    ASSERT_EQ(bodies.size(), c.bodies.size()) << c.name;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
      const Body& want = c.bodies[b];
      EXPECT_EQ(bodies[b].shape, want.shape) << c.name << ", body " << b;
      EXPECT_NEAR(bodies[b].enclosed_volume, want.volume, 1e-9 * want.volume) << c.name << ", body " << b;
      EXPECT_EQ(bodies[b].first_element, want.first) << c.name << ", body " << b;
      EXPECT_EQ(bodies[b].last_element, want.last) << c.name << ", body " << b;
      EXPECT_EQ(bodies[b].element_count, want.count) << c.name << ", body " << b;
    }
  }
}

// The lines on the console, which output.log repeats.
std::string written_lines(const TriangleMesh& mesh) {
  std::ostringstream log;
  // The output is caught both on the console and in the log stream so the two can be compared.
  textio::set_log_stream(&log);
  ::testing::internal::CaptureStdout();
  write_boundary_closure(test::make_boundary_model(mesh), RunParameters{});
  const std::string console = ::testing::internal::GetCapturedStdout();
  // Detaches the log stream before `log` goes out of scope, so later writes do not reach a
  // destroyed stream.
  textio::set_log_stream(nullptr);
  EXPECT_EQ(log.str(), console);
  return console;
}

TEST(BoundaryClosure, OneBodyGetsOneVerdict) {
  // The volume is printed in D-exponent form: 0.8000D+01 is 8, the cube's volume.
  EXPECT_EQ(written_lines(cube()), "  Closed boundary: exterior problem (fluid outside); enclosed volume 0.8000D+01\n");
  EXPECT_EQ(written_lines(reversed(cube())),
            "  Closed boundary: interior problem (fluid inside); enclosed volume 0.8000D+01\n"
            "  A body meant to radiate or scatter into the space around it needs the node order of every element "
            "reversed.\n");
  TriangleMesh mixed = cube();
  std::swap(mixed.triangles[0][1], mixed.triangles[0][2]);
  // Only the start of the line is checked: element 1 in 1-based numbering is named, and the
  // neighbour it is paired with may vary.
  EXPECT_NE(written_lines(mixed).find("  Closed boundary whose elements are not all ordered alike: elements 1 and "),
            std::string::npos);
  // An open boundary gets no verdict, only the line on its free edges.
  TriangleMesh open = cube();
  // Removing the last element leaves three free edges; the message numbers elements from 1.
  open.triangles.pop_back();
  EXPECT_EQ(written_lines(open),
            "  Open boundary: 3 edges belong to one element only (free edges), the first of them on element 3; see "
            "Open surfaces in README.md.\n");
}

TEST(BoundaryClosure, SeveralBodiesGetAVerdictEach) {
  const std::string two_bodies = "  The boundary has 2 bodies (sets of elements joined by common edges):\n";
  // With joined meshes each body's elements are contiguous, so they are named as ranges, and only
  // the reversed second cube gets the advice line.
  EXPECT_EQ(written_lines(joined(cube(), reversed(shifted(cube(), 3.0)))),
            two_bodies +
                "  Closed body, elements 1 to 12: fluid outside it; enclosed volume 0.8000D+01\n"
                "  Closed body, elements 13 to 24: fluid inside it; enclosed volume 0.8000D+01\n"
                "  A body meant to radiate or scatter into the space around it needs the node order of elements 13 "
                "to 24 reversed.\n");
  // Interleaved elements are not contiguous, so each body is named by its count and its first
  // element: element 1 for the first body and element 2 for the second.
  EXPECT_EQ(written_lines(interleaved(reversed(cube()), shifted(cube(), 3.0))),
            two_bodies +
                "  Closed body, the 12 elements joined to element 1: fluid inside it; enclosed volume 0.8000D+01\n"
                "  A body meant to radiate or scatter into the space around it needs the node order of the 12 "
                "elements joined to element 1 reversed.\n"
                "  Closed body, the 12 elements joined to element 2: fluid outside it; enclosed volume 0.8000D+01\n");

  TriangleMesh mixed = shifted(cube(), 3.0);
  std::swap(mixed.triangles[0][1], mixed.triangles[0][2]);
  // The lone triangle is element 1, the misordered cube is elements 2 to 13 (its reversed element
  // 0 is element 2), and the last cube is elements 14 to 25.
  const std::string with_open = written_lines(joined(joined(triangle_at(-3.0), mixed), cube()));
  // The text is cut at "elements 2 and " because the element named next to it may vary.
  EXPECT_EQ(with_open.substr(0, with_open.find("elements 2 and ")),
            "  The boundary has 3 bodies (sets of elements joined by common edges):\n"
            "  Open body, element 1: check its node order yourself.\n"
            "  Closed body, elements 2 to 13, whose elements are not all ordered alike: ")
      << with_open;
  EXPECT_NE(with_open.find(" run their common edge the same way round.\n"
                           "  Closed body, elements 14 to 25: fluid outside it; enclosed volume 0.8000D+01\n"),
            std::string::npos)
      << with_open;

  // Elements whose nodes were never merged: each one a body of its own.
  TriangleMesh scattered = cube();
  // Twelve lone triangles after the cube make 13 bodies: the cube as elements 1 to 12, then one
  // open body for each of elements 13 to 24.
  for (int i = 0; i < 12; ++i) scattered = joined(scattered, triangle_at(-3.0 - 2.0 * i));
  const std::string lines = written_lines(scattered);
  EXPECT_NE(lines.find("  The boundary has 13 bodies"), std::string::npos) << lines;
  // Open bodies are named one by one for elements 13 to 22, ten of them, and the last two are only
  // counted.
  EXPECT_NE(lines.find("  Open body, element 22: check its node order yourself.\n"
                       "  2 further open bodies (2 elements): check their node order yourself.\n"),
            std::string::npos)
      << lines;
  // Element 23 falls in the counted remainder, so it must not be named.
  EXPECT_EQ(lines.find("element 23:"), std::string::npos) << lines;

  // No closed body: no verdict, as for one open body; only the line on free edges.
  EXPECT_EQ(written_lines(joined(triangle_at(0.0), triangle_at(3.0))),
            "  Open boundary: 6 edges belong to one element only (free edges), the first of them on element 1; see "
            "Open surfaces in README.md.\n");
}

}  // namespace
}  // namespace orvanta
