// What a run says of a boundary that is no closed surface, and of elements given twice:
// edges of three or more elements (internal walls, T-joints) draw a warning and free
// edges a line, on the console and in output.log, while the run goes on and the result
// file takes neither; one refusal names every element given twice, so that the run after
// deleting them starts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mesh_fixtures/face_mesh.h"
#include "solver_run_fixture.h"
#include "support/element_given_twice.h"

namespace orvanta::e2e {
namespace {

// A complete conventional solve at 100 Hz, every element moving with 1 m/s.
std::string project_input(const test::TriangleMesh& mesh, const std::string& space_line) {
  std::string text = "Faces\nComplete 3 1\n" + space_line + "\n" + std::to_string(mesh.triangles.size()) + " " +
                     std::to_string(mesh.nodes.size()) +
                     " 0 0 1\n0 0\n0 0\n343.0 1.2 2.d-5 1.d-12 0.0\n100 100 1 0 0\n0 3 3 0 One\n" +
                     node_records(mesh) + "$ Elements and Boundary Conditions:\n";
  for (std::size_t e = 0; e < mesh.triangles.size(); ++e) text += element_record(mesh, e, "2 (1.0, 0.0)") + "\n";
  return text + "$ End of the File\n";
}

// The plate [0, 2] x [0, 1] at z = 0 with the square fin x = 1 standing on it.
test::TriangleMesh t_joint() {
  test::FaceMesh mesh;
  mesh.face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1).face({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return mesh.mesh();
}

TEST(BoundarySurfaceRun, NoSurfaceAndOpenBoundaryLinesLeaveTheRunAndItsResults) {
  const std::string wall_warning = "  Warning: The boundary is not a surface: ";
  const std::string no_meaning =
      "  The results have no physical meaning until each radiating part is meshed as a closed body or an open "
      "sheet.\n";
  const std::string open_line = "  Open boundary: ";
  struct Case {
    const char* name;
    test::TriangleMesh mesh;
    const char* space_line;
    bool open;
    bool no_surface;
  };
  const Case cases[] = {
      {"closed box", test::unit_box().mesh(), "Full 0 0.d0", false, false},
      {"box with an internal wall", test::box_with_internal_wall().mesh(), "Full 0 0.d0", false, true},
      {"T-joint", t_joint(), "Full 0 0.d0", true, true},
      {"box without its bottom", test::unit_box(0, 0, false).mesh(), "Full 0 0.d0", true, false},
      {"the same on the floor of a half space", test::unit_box(0, 0, false).mesh(), "Half 3 1.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolverRun run;
    run.write("input.dat", project_input(c.mesh, c.space_line));
    run.write("input.fmm", fmm_file);
    const Outcome outcome = run.run();
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    const std::string log = run.read("output.log");
    const std::string result = run.read("output_result.dat");
    for (const std::string* text : {&outcome.out, &log}) {
      EXPECT_EQ(text->find(open_line) != std::string::npos, c.open) << *text;
      EXPECT_EQ(text->find(wall_warning) != std::string::npos, c.no_surface) << *text;
      EXPECT_EQ(text->find(no_meaning) != std::string::npos, c.no_surface) << *text;
      // After the run summary, before the first frequency.
      if (c.open || c.no_surface) {
        const auto line = text->find(c.open ? open_line : wall_warning);
        EXPECT_LT(text->find("Number of CPU threads to be used"), line);
        EXPECT_GT(text->find("Freq. No."), line);
      }
    }
    EXPECT_EQ(result.find("Open boundary"), std::string::npos);
    EXPECT_EQ(result.find("not a surface"), std::string::npos);
    EXPECT_NE(result.find("Sound power"), std::string::npos);
  }
}

// The element numbers that the refusal names first on its lines.
std::set<int> named_elements(const std::string& out) {
  std::set<int> named;
  for (const std::string& line : lines_of(out)) {
    if (line.starts_with(" Element ") && line.find("(an element given twice)") != std::string::npos)
      named.insert(std::stoi(line.substr(9)));
  }
  return named;
}

// `text` without the element records at the positions `named`, its count line mended.
std::string without_elements(std::string text, const std::set<int>& named, int nelem) {
  const std::string heading = "$ Elements and Boundary Conditions:\n";
  std::size_t at = text.find(heading) + heading.size();
  for (int e = 1; e <= nelem; ++e) {
    const std::size_t end = text.find('\n', at) + 1;
    if (named.count(e)) {
      text.erase(at, end - at);
    } else {
      at = end;
    }
  }
  const std::string counts = "\n" + std::to_string(nelem) + " ";
  return text.replace(text.find(counts), counts.size(), "\n" + std::to_string(nelem - named.size()) + " ");
}

TEST(BoundarySurfaceRun, OneRefusalNamesEveryElementGivenTwice) {
  // Elements 5, 40 and 77 of the 80-element sphere again as 81 to 83, each turned round,
  // and element 5 a third time as 84.
  const auto mesh = test::make_icosphere(1.0, 1);
  std::string text = sphere_input("Complete 3 1", "100 100 1 0 0");
  text.replace(text.find("\n80 42 "), 7, "\n84 42 ");
  std::string records;
  int number = 81;
  for (const int repeated : {5, 40, 77, 5}) {
    const auto& t = mesh.triangles[repeated - 1];
    records += std::to_string(number++) + " " + std::to_string(t[1] + 1) + " " + std::to_string(t[2] + 1) + " " +
               std::to_string(t[0] + 1) + " 2 (1.0, 0.0)\n";
  }
  text.insert(text.find("$ End of the File"), records);

  SolverRun run;
  run.write("input.dat", text);
  run.write("input.fmm", fmm_file);
  const Outcome refused = run.run();
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.ends_with(test::given_twice_refusal({{81, 5}, {82, 40}, {83, 77}, {84, 5}}) + "\n"))
      << refused.out;

  // Deleting the elements named first on the lines mends the model in one go.
  const std::set<int> named = named_elements(refused.out);
  EXPECT_EQ(named, (std::set<int>{81, 82, 83, 84}));
  run.write("input.dat", without_elements(text, named, 84));
  const Outcome solved = run.run();
  EXPECT_EQ(solved.status, 0) << solved.out << solved.err;
  EXPECT_NE(solved.out.find("Closed boundary: exterior problem"), std::string::npos) << solved.out;
}

}  // namespace
}  // namespace orvanta::e2e
