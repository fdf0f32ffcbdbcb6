// Closed and open boundaries, which side of a closed one the fluid lies on, and the line
// the run writes about it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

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
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  return mesh;
}

TriangleMesh reversed(TriangleMesh mesh) {
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  return mesh;
}

// Both meshes in one, the second's nodes numbered after the first's.
TriangleMesh joined(TriangleMesh a, const TriangleMesh& b) {
  const auto offset = static_cast<std::int64_t>(a.nodes.size());
  a.nodes.insert(a.nodes.end(), b.nodes.begin(), b.nodes.end());
  for (auto t : b.triangles) a.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return a;
}

BoundaryClosure classify(const TriangleMesh& mesh) { return classify_boundary(test::make_boundary_model(mesh)); }

// The volume of an icosphere mesh: the tetrahedra from its centre to its faces.
double polyhedron_volume(const TriangleMesh& mesh, const Point3& centre) {
  double sum = 0.0;
  for (const auto& t : mesh.triangles) {
    Point3 a = mesh.nodes[t[0]], b = mesh.nodes[t[1]], c = mesh.nodes[t[2]];
    for (int d = 0; d < 3; ++d) a[d] -= centre[d], b[d] -= centre[d], c[d] -= centre[d];
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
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
      {"two bodies", joined(cube(), far_sphere), BoundaryShape::exterior, 8.0 + polyhedron_volume(far_sphere, far)},
  };
  for (const Case& c : cases) {
    const BoundaryClosure closure = classify(c.mesh);
    EXPECT_EQ(closure.shape, c.shape) << c.name;
    EXPECT_NEAR(closure.enclosed_volume, c.volume, 1e-9 * c.volume) << c.name;
  }
  // The bundled example's mesh is this sphere: 4.05 against 4.19 of the round one.
  EXPECT_NEAR(polyhedron_volume(sphere, {0, 0, 0}), 4.047, 1e-3);
}

TEST(BoundaryClosure, OpenBoundariesGetNoSide) {
  const TriangleMesh sphere = test::make_icosphere(1.0, 1);
  TriangleMesh hole = sphere;
  hole.triangles.pop_back();
  // The upper half, as a half-space model cut by the plane z = 0 would be.
  TriangleMesh dome = sphere;
  std::erase_if(dome.triangles, [&](const auto& t) {
    return sphere.nodes[t[0]][2] + sphere.nodes[t[1]][2] + sphere.nodes[t[2]][2] < 0.0;
  });
  TriangleMesh fin = cube();  // a third triangle on the edge of nodes 0 and 1
  fin.nodes.push_back({1, -1, -1});
  fin.triangles.push_back({0, 1, 8});
  TriangleMesh sheet;  // one triangle covered twice: closed, but it encloses nothing
  sheet.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  sheet.triangles = {{0, 1, 2}, {0, 2, 1}};
  TriangleMesh seam = cube();  // node 0 twice at the same place: its edges do not meet
  seam.nodes.push_back(seam.nodes[0]);
  seam.triangles[0][0] = 8;
  const std::pair<const char*, TriangleMesh> cases[] = {
      {"sphere with a hole", hole}, {"dome", dome}, {"edge of three elements", fin},
      {"sheet covered twice", sheet}, {"coincident nodes", seam}};
  for (const auto& [name, mesh] : cases) EXPECT_EQ(classify(mesh).shape, BoundaryShape::open) << name;
}

TEST(BoundaryClosure, ElementOrderedTheOtherWayIsNamed) {
  TriangleMesh mesh = cube();
  std::swap(mesh.triangles[4][1], mesh.triangles[4][2]);
  const BoundaryClosure closure = classify(mesh);
  EXPECT_EQ(closure.shape, BoundaryShape::mixed_order);
  EXPECT_TRUE(closure.misordered_pair[0] == 4 || closure.misordered_pair[1] == 4)
      << closure.misordered_pair[0] << " " << closure.misordered_pair[1];
}

// The lines on the console, which output.log repeats.
std::string written_lines(const TriangleMesh& mesh) {
  std::ostringstream log;
  textio::set_log_stream(&log);
  ::testing::internal::CaptureStdout();
  write_boundary_closure(test::make_boundary_model(mesh));
  const std::string console = ::testing::internal::GetCapturedStdout();
  textio::set_log_stream(nullptr);
  EXPECT_EQ(log.str(), console);
  return console;
}

TEST(BoundaryClosure, LineAfterTheModelSummary) {
  EXPECT_EQ(written_lines(cube()), "  Closed boundary: exterior problem (fluid outside); enclosed volume 0.8000D+01\n");
  EXPECT_EQ(written_lines(reversed(cube())),
            "  Closed boundary: interior problem (fluid inside); enclosed volume 0.8000D+01\n"
            "  A body meant to radiate or scatter into the space around it needs the node order of every element "
            "reversed.\n");
  TriangleMesh mixed = cube();
  std::swap(mixed.triangles[0][1], mixed.triangles[0][2]);
  EXPECT_NE(written_lines(mixed).find("  Closed boundary whose elements are not all ordered alike: elements 1 and "),
            std::string::npos);
  TriangleMesh open = cube();
  open.triangles.pop_back();
  EXPECT_EQ(written_lines(open), "");
}

}  // namespace
}  // namespace orvanta
