// Edges that make a boundary no closed surface: free edges and edges of three or more
// elements (internal walls, T-joints), the half space's plane closing a body with its
// image, and the lines the run writes about them after the closure verdict.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_fixtures/face_mesh.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/control/boundary_closure.h"
#include "solver/control/boundary_edges.h"
#include "support/air.h"
#include "textio/messages.h"

namespace orvanta {
namespace {

using test::FaceMesh;
using test::TriangleMesh;
using test::box_with_internal_wall;
using test::unit_box;

// The plate [0, 2] x [0, 1] at z = 0 (elements 1 to 4) with `fins` triangles standing on
// its middle line x = 1, fanned round it.
FaceMesh plate_with_fins(int fins) {
  FaceMesh mesh;
  mesh.face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1);
  for (int k = 0; k < fins; ++k) {
    const double angle = std::numbers::pi * (k + 1) / (fins + 1);
    mesh.triangle({1, 0, 0}, {1, 1, 0}, {1 + 0.5 * std::cos(angle), 0.5, 0.5 * std::sin(angle)});
  }
  return mesh;
}

RunParameters space(std::int64_t problem_space, std::int64_t plane) { return test::air(problem_space, plane, 1.0); }

EdgeDefects defects_of(const TriangleMesh& mesh, const RunParameters& run) {
  const BoundaryModel model = test::make_boundary_model(mesh);
  return find_edge_defects(model, run, sorted_element_edges(model));
}

// The lines after the run summary, on the console; output.log holds the same.
std::string written_lines(const TriangleMesh& mesh, const RunParameters& run) {
  std::ostringstream log;
  textio::set_log_stream(&log);
  ::testing::internal::CaptureStdout();
  write_boundary_closure(test::make_boundary_model(mesh), run);
  const std::string console = ::testing::internal::GetCapturedStdout();
  textio::set_log_stream(nullptr);
  EXPECT_EQ(log.str(), console);
  return console;
}

bool has(const std::string& lines, const char* text) { return lines.find(text) != std::string::npos; }

TEST(BoundaryEdges, FreeEdgesAndJunctionsOfEachKindOfBoundary) {
  const RunParameters full = space(full_space, 0);
  const RunParameters floor = space(half_space, 3);  // the plane z = 0
  // Element 10, half of the top face, taken out: its three edges are free.
  TriangleMesh hole = unit_box().mesh();
  hole.triangles.erase(hole.triangles.begin() + 9);
  // A node lies on the plane when its image is at its place by the rule that makes two
  // nodes one place: within a fraction of the narrowest element at the node. A needle 1 mm
  // wide at one foot of the box 1e-7 above the plane narrows that foot's place below 1e-7,
  // so the two bottom edges from it are free, with the needle's own three.
  TriangleMesh needle_foot = FaceMesh(unit_box(0, 1e-7, false))
                                 .triangle({0, 0, 1e-7}, {-1, 0, 1e-7}, {-1, 1e-3, 1e-7})
                                 .mesh();
  TriangleMesh open_hole = unit_box(0, 0, false).mesh();
  open_hole.triangles.erase(open_hole.triangles.begin() + 9);
  struct Case {
    const char* name;
    TriangleMesh mesh;
    RunParameters run;
    std::int64_t free_edges;
    std::int64_t first_free;  // 0-based, -1 for none
    std::int64_t junction_edges;
    std::size_t junction_elements;
  };
  const Case cases[] = {
      {"closed box", unit_box().mesh(), full, 0, -1, 0, 0},
      // Each edge of the wall: two skin elements and one of the wall.
      {"internal wall", box_with_internal_wall().mesh(), full, 0, -1, 4, 10},
      {"T-joint", plate_with_fins(1).mesh(), full, 8, 0, 1, 3},
      {"three fins on one line", plate_with_fins(3).mesh(), full, 12, 0, 1, 5},
      {"open plate", plate_with_fins(0).mesh(), full, 6, 0, 0, 0},
      {"box with a hole", hole, full, 3, 1, 0, 0},
      // Without its bottom the box is closed by its mirror image in the floor.
      {"half-space box on the plane", unit_box(0, 0, false).mesh(), floor, 0, -1, 0, 0},
      {"the same box in the full space", unit_box(0, 0, false).mesh(), full, 4, 0, 0, 0},
      {"the same box 1 mm above the plane", unit_box(0, 1e-3, false).mesh(), floor, 4, 0, 0, 0},
      {"the same box a rounding above the plane", unit_box(0, 1e-12, false).mesh(), floor, 0, -1, 0, 0},
      {"the same box 1e-7 above the plane", unit_box(0, 1e-7, false).mesh(), floor, 0, -1, 0, 0},
      {"the same with a needle at one foot", needle_foot, floor, 5, 0, 0, 0},
      // Its open side on z = 0, but the symmetry plane is x = 0.
      {"the same box with another plane", unit_box(1, 0, false).mesh(), space(half_space, 1), 4, 0, 0, 0},
      {"a half-space box with a hole in its top", open_hole, floor, 3, 1, 0, 0},
      {"the same in the full space", open_hole, full, 7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const EdgeDefects d = defects_of(c.mesh, c.run);
    EXPECT_EQ(d.free_edges, c.free_edges) << c.name;
    EXPECT_EQ(d.first_free_element, c.first_free) << c.name;
    EXPECT_EQ(d.junction_edges, c.junction_edges) << c.name;
    EXPECT_EQ(d.junction_elements.size(), c.junction_elements) << c.name;
    EXPECT_TRUE(std::is_sorted(d.junction_elements.begin(), d.junction_elements.end())) << c.name;

    const std::string lines = written_lines(c.mesh, c.run);
    EXPECT_EQ(has(lines, "  Open boundary: "), c.free_edges > 0) << c.name << "\n" << lines;
    EXPECT_EQ(has(lines, "  Warning: The boundary is not a surface: "), c.junction_edges > 0) << c.name << "\n"
                                                                                              << lines;
    EXPECT_EQ(has(lines, "  The results have no physical meaning until each radiating part is meshed as a closed "
                         "body or an open sheet.\n"),
              c.junction_edges > 0)
        << c.name;
  }
}

TEST(BoundaryEdges, LinesNameTheEdgesAndTheirElements) {
  const RunParameters full = space(full_space, 0);
  // Elements 1 and 4 of the plate and the fin, element 5, share the line x = 1.
  EXPECT_EQ(written_lines(plate_with_fins(1).mesh(), full),
            "  Open boundary: 8 edges belong to one element only (free edges), the first of them on element 1; see "
            "Open surfaces in README.md.\n"
            "  Warning: The boundary is not a surface: 1 edge is shared by three or more elements (internal walls, "
            "T-joints), on elements 1, 4 and 5.\n"
            "  The results have no physical meaning until each radiating part is meshed as a closed body or an open "
            "sheet.\n");
  // Ten elements are named, the rest counted.
  EXPECT_NE(written_lines(plate_with_fins(12).mesh(), full)
                .find("1 edge is shared by three or more elements (internal walls, T-joints), on elements 1, 4, 5, "
                      "6, 7, 8, 9, 10, 11, 12 and 4 more.\n"),
            std::string::npos);
  EXPECT_NE(written_lines(box_with_internal_wall().mesh(), full)
                .find("  Warning: The boundary is not a surface: 4 edges are shared by three or more elements"),
            std::string::npos);
  TriangleMesh lone;  // one triangle
  lone.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  lone.triangles = {{0, 1, 2}};
  EXPECT_EQ(written_lines(lone, full),
            "  Open boundary: 3 edges belong to one element only (free edges), the first of them on element 1; see "
            "Open surfaces in README.md.\n");
  // A tent on the floor, closed by its image, with a fin (element 4) on its edge from the
  // floor to the apex, the fin's foot on the floor: the fin's top edge is the one free edge.
  TriangleMesh tent;
  tent.nodes = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, 1}, {-1, -1, 0}};
  tent.triangles = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {0, 3, 4}};
  EXPECT_EQ(written_lines(tent, space(half_space, 3)),
            "  Open boundary: 1 edge belongs to one element only (a free edge), on element 4; see Open surfaces in "
            "README.md.\n"
            "  Warning: The boundary is not a surface: 1 edge is shared by three or more elements (internal walls, "
            "T-joints), on elements 1, 3 and 4.\n"
            "  The results have no physical meaning until each radiating part is meshed as a closed body or an open "
            "sheet.\n");
}

// The closure verdict comes first: a closed body beside an open one keeps its lines, and
// the open one adds the line on free edges.
TEST(BoundaryEdges, OpenBoundaryLineFollowsTheClosureVerdict) {
  FaceMesh both = unit_box();
  both.face({3, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const std::string lines = written_lines(both.mesh(), space(full_space, 0));
  EXPECT_EQ(lines.substr(0, lines.find("  Closed body")),
            "  The boundary has 2 bodies (sets of elements joined by common edges):\n")
      << lines;
  EXPECT_NE(lines.find("  Open body, elements 13 to 14: check its node order yourself.\n"
                       "  Open boundary: 4 edges belong to one element only (free edges), the first of them on "
                       "element 13; see Open surfaces in README.md.\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(written_lines(unit_box().mesh(), space(full_space, 0)).find("Open boundary"), std::string::npos);
}

}  // namespace
}  // namespace orvanta
