// The FMM solve through the whole run: it agrees with the conventional solve, hands a
// frequency over to the conventional solve when GMRES does not converge, and stops on
// the input.fmm values, tree limits and sources it cannot work with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "e2e/rigid_box_input.h"
#include "solver_run_fixture.h"
#include "support/relative_difference.h"

namespace orvanta::e2e {
namespace {

std::string fmm_input(const std::string& solver_line, const std::string& tree_line = "100000 100000 50 0 10") {
  return "FMM parameters\n" + solver_line + "\n" + tree_line + "\n";
}

const std::string converging = "8 10 10 1.d-8 50000000 300";

Outcome run_project(const std::string& input_dat, const std::string& input_fmm, std::string* result = nullptr) {
  SolverRun run;
  run.write("input.dat", input_dat);
  run.write("input.fmm", input_fmm);
  const Outcome outcome = run.run();
  if (result != nullptr) *result = run.read("output_result.dat");
  return outcome;
}

std::vector<Complex> boundary_pressures(const std::string& result) {
  std::vector<Complex> p;
  for (const auto& row : boundary_rows(result)) p.push_back(row_pressure(row));
  return p;
}

TEST(FmmSolveRun, AgreesWithTheConventionalSolve) {
  std::string by_fmm, dense;
  const Outcome fmm = run_project(sphere_input("Complete 1 2", "100 100 1 0 0", "(1.0, 0.0)", 2), fmm_input(converging), &by_fmm);
  ASSERT_EQ(fmm.status, 0) << fmm.out << fmm.err;
  EXPECT_NE(fmm.out.find("  Computing right-hand-side vector b ...\n  Apply FMM with iterative solver ... residuals are:\n"
                         "   Iteration   1:"),
            std::string::npos)
      << fmm.out;
  EXPECT_NE(fmm.out.find("  Solution converged!\n  CPU time used for solution ="), std::string::npos) << fmm.out;
  ASSERT_EQ(run_project(sphere_input("Complete 3 2", "100 100 1 0 0", "(1.0, 0.0)", 2), fmm_input(converging), &dense)
                .status,
            0);
  const auto a = boundary_pressures(by_fmm);
  const auto b = boundary_pressures(dense);
  ASSERT_EQ(a.size(), 320u);
  ASSERT_EQ(b.size(), 320u);
  // Within 1e-3 as a whole; a single element may deviate a little more.
  double difference = 0.0, size = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference += std::norm(a[i] - b[i]);
    size += std::norm(b[i]);
    EXPECT_LT(std::abs(a[i] - b[i]), 3e-3 * std::abs(b[i])) << i;
  }
  EXPECT_LT(std::sqrt(difference / size), 1e-3);
}

// The input.fmm of the bundled example: leaves of 300, order 16, tolerance 1e-4.
const std::string example_fmm = fmm_input("300 10 16 1.d-4 150000000 300", "100000 50000 50 0 10");

// A rigid unit cube under a plane wave of amplitude 1 from (0.3, 0.2, -1): the face z = 1 in
// 20 x 20 squares of two triangles, the others in 2 x 2, elements ten times as large.
std::string graded_cube_input(int solver_type) {
  test::GradedBox box;
  box.divisions = {2, 2, 2, 2, 2, 20};
  box.centre = {0.5, 0.5, 0.5};
  return rigid_box_input("Graded cube", box, solver_type, "300");
}

// The 80-triangle pulsating sphere in the Burton-Miller form.
std::string coarse_sphere_input(int solver_type) {
  std::string text = sphere_input("Complete " + std::to_string(solver_type) + " 2", "100 100 1 0 0");
  const std::string options = "\n0 3 3 0 One\n";
  return text.replace(text.find(options), options.size(), "\n1 3 3 0 One\n");
}

// Elements far larger than the octree's cells at the example's settings: the coarse sphere
// (its elements span whole cells of level 2) and a graded cube. The FMM solve lands within
// 1e-3 of the conventional one on every element, relative to the largest pressure.
TEST(FmmSolveRun, AgreesWithTheConventionalSolveWhereElementsOutgrowTheirCells) {
  const struct {
    std::string name;
    std::string (*input)(int);
  } cases[] = {{"coarse sphere", coarse_sphere_input}, {"graded cube", graded_cube_input}};
  for (const auto& c : cases) {
    std::string by_fmm, dense;
    const Outcome fmm = run_project(c.input(1), example_fmm, &by_fmm);
    ASSERT_EQ(fmm.status, 0) << c.name << "\n" << fmm.out << fmm.err;
    EXPECT_NE(fmm.out.find("  Solution converged!\n  CPU time used for solution ="), std::string::npos)
        << c.name << "\n" << fmm.out;
    ASSERT_EQ(run_project(c.input(3), example_fmm, &dense).status, 0) << c.name;
    const auto a = boundary_pressures(by_fmm);
    const auto b = boundary_pressures(dense);
    ASSERT_EQ(a.size(), b.size()) << c.name;
    ASSERT_FALSE(a.empty()) << c.name;
    EXPECT_LT(test::max_relative_difference(a, b), 1e-3) << c.name;
  }
}

// At ka 16 the cells of the upper levels are many wavelengths wide and order 16 cannot carry
// their translations: the run says so, takes those pairs to smaller cells (and directly),
// and stays within 1e-3 of the conventional solve, where translating them anyway would
// leave it 1.3e-2 off.
TEST(FmmSolveRun, CellsManyWavelengthsWideGoToSmallerCellsAndSaySo) {
  const std::string frequency = "873 873 1 0 0";
  const std::string input_fmm = fmm_input("20 10 16 1.d-4 150000000 300");
  std::string by_fmm, dense;
  const Outcome fmm = run_project(sphere_input("Complete 1 2", frequency, "(1.0, 0.0)", 3), input_fmm, &by_fmm);
  ASSERT_EQ(fmm.status, 0) << fmm.out << fmm.err;
  EXPECT_NE(fmm.out.find("  Note: expansion_order 16 of input.fmm is too low for the largest cells at this "
                         "frequency: "),
            std::string::npos)
      << fmm.out;
  EXPECT_NE(fmm.out.find("  Solution converged!\n  CPU time used for solution ="), std::string::npos) << fmm.out;
  ASSERT_EQ(run_project(sphere_input("Complete 3 2", frequency, "(1.0, 0.0)", 3), input_fmm, &dense).status, 0);
  const auto a = boundary_pressures(by_fmm);
  const auto b = boundary_pressures(dense);
  ASSERT_EQ(a.size(), 1280u);
  ASSERT_EQ(b.size(), 1280u);
  EXPECT_LT(test::max_relative_difference(a, b), 1e-3);
}

// The bundled example (320 elements, its own input.fmm) at 1,092 Hz, ka 20: order 16 cannot
// carry a single translation between its cells, so the FMM would sum the whole matrix
// directly. The frequency goes to the ACA solve with its warning, and the run lands where
// the conventional solve does.
TEST(FmmSolveRun, MatrixMostlySummedDirectlyGoesToTheAca) {
  const fs::path example = fs::path(ORVANTA_SOURCE_DIR) / "examples" / "pulsating_sphere";
  const auto input_dat = [&](int solver_type) {
    std::string text;
    for (std::string line : lines_of(read_file(example / "input.dat"))) {
      if (line.starts_with("Complete")) line = "Complete " + std::to_string(solver_type) + " 0";
      if (line.starts_with("50 250 5 0 0")) line = "1092 1092 1 0 0";
      text += line + "\n";
    }
    return text;
  };
  const std::string input_fmm = read_file(example / "input.fmm");
  std::string by_fmm, dense;
  const Outcome fmm = run_project(input_dat(1), input_fmm, &by_fmm);
  ASSERT_EQ(fmm.status, 0) << fmm.out << fmm.err;
  const std::string warning = "  Warning: FMM would compute ";
  const std::size_t at = fmm.out.find(warning);
  ASSERT_NE(at, std::string::npos) << "the FMM kept a frequency it sums mostly directly\n" << fmm.out;
  EXPECT_GT(std::stoi(fmm.out.substr(at + warning.size())), 50) << fmm.out;
  EXPECT_NE(fmm.out.find(" % of the matrix directly at this frequency (Will try ACA)!\n\n"
                         "  Computing right-hand-side vector b ...\n"
                         "  Apply ACA with iterative solver ... residuals are:\n",
                         at),
            std::string::npos)
      << fmm.out;
  EXPECT_EQ(fmm.out.find("Apply FMM with iterative solver"), std::string::npos) << fmm.out;
  ASSERT_EQ(run_project(input_dat(3), input_fmm, &dense).status, 0);
  const auto a = boundary_pressures(by_fmm);
  const auto b = boundary_pressures(dense);
  ASSERT_EQ(a.size(), 320u + 96u);  // the elements, then the field points
  ASSERT_EQ(b.size(), a.size());
  EXPECT_LT(test::max_relative_difference(a, b), 1e-3);
}

// At 0.001 Hz, order 40 and a tolerance of 1e-10 ask the smallest cells for translations
// whose Hankel functions leave the number range: the levels take the orders their
// translations carry, the FMM converges (no NaN handing the frequency to the ACA) and
// matches the conventional solve.
TEST(FmmSolveRun, AVeryLowFrequencyAtTheHighestOrdersStaysWithTheFmm) {
  const std::string frequency = "0.001 0.001 1 0 0";
  const std::string input_fmm = fmm_input("8 10 40 1.d-10 50000000 300");
  std::string by_fmm, dense;
  const Outcome fmm = run_project(sphere_input("Complete 1 2", frequency, "(1.0, 0.0)", 2), input_fmm, &by_fmm);
  ASSERT_EQ(fmm.status, 0) << fmm.out << fmm.err;
  EXPECT_EQ(fmm.out.find("Will try ACA"), std::string::npos) << fmm.out;
  EXPECT_NE(fmm.out.find("  Solution converged!\n  CPU time used for solution ="), std::string::npos) << fmm.out;
  ASSERT_EQ(run_project(sphere_input("Complete 3 2", frequency, "(1.0, 0.0)", 2), input_fmm, &dense).status, 0);
  EXPECT_LT(test::max_relative_difference(boundary_pressures(by_fmm), boundary_pressures(dense)), 1e-4);
}

// One iteration does not reach a tolerance of 1e-15 in either iterative solve: the whole
// chain runs, FMM, ACA, then the conventional solve, whose results the run writes.
TEST(FmmSolveRun, UnconvergedFrequencyGoesOnWithAcaThenTheConventionalSolve) {
  std::string chained, dense;
  const std::string input_dat = sphere_input("Complete 1 2", "100 100 1 0 0", "(1.0, 0.0)", 2);
  const Outcome outcome = run_project(input_dat, fmm_input("8 10 10 1.d-15 50000000 1"), &chained);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("   Iteration   1:"), std::string::npos);
  EXPECT_EQ(outcome.out.find("   Iteration   2:"), std::string::npos);
  EXPECT_NE(outcome.out.find("  Warning: Solution did not converge with FMM (Will try ACA)!\n\n"
                             "  Computing right-hand-side vector b ...\n"
                             "  Apply ACA with iterative solver ... residuals are:\n"
                             "   Iteration   1:"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("  Warning: Solution did not converge with ACA (Will try conventional BEM)!\n\n"
                             "  Computing right-hand-side vector b ...\n"
                             "  Apply conventional BEM ... computing coefficient matrix A"),
            std::string::npos)
      << outcome.out;
  ASSERT_EQ(run_project(sphere_input("Complete 3 2", "100 100 1 0 0", "(1.0, 0.0)", 2), fmm_input(converging), &dense)
                .status,
            0);
  EXPECT_EQ(boundary_rows(chained), boundary_rows(dense));
}

// 64 small triangles whose centroids lie on a 4 x 4 x 4 grid, one to a cell of level 2:
// with leaves of one element and max_level 2 the tree has 73 cells and 64 leaves.
std::string lattice_input(const std::string& sources_line = "0 0") {
  std::string nodes, elements;
  int node = 0;
  char buffer[160];
  for (int z = 0; z < 4; ++z) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const double corners[3][3] = {{x - 0.1, y - 0.1, double(z)}, {x + 0.2, y - 0.1, double(z)},
                                      {x - 0.1, y + 0.2, double(z)}};
        for (const auto& c : corners) {
          std::snprintf(buffer, sizeof buffer, "%d %.17g %.17g %.17g\n", ++node, c[0], c[1], c[2]);
          nodes += buffer;
        }
        const int e = node / 3;
        elements += std::to_string(e) + " " + std::to_string(node - 2) + " " + std::to_string(node - 1) + " " +
                    std::to_string(node) + " 2 (1.0, 0.0)\n";
      }
    }
  }
  return "Lattice\nComplete 1 1\nFull 0 0.d0\n64 192 0 0 1\n0 0\n" + sources_line +
         "\n343.0 1.2 2.d-5 1.d-12 0.0\n100 100 1 0 0\n0 3 3 0 One\n$ Nodes:\n" + nodes +
         "$ Elements and Boundary Conditions:\n" + elements + "$ End of the File\n";
}

// The centroid of element 1 of the level-1 sphere of sphere_input, as the solver forms it.
std::string first_centroid() {
  const auto mesh = test::make_icosphere(1.0, 1);
  const auto& t = mesh.triangles[0];
  char buffer[120];
  double c[3];
  for (int a = 0; a < 3; ++a)
    c[a] = (mesh.nodes[t[0]][a] + mesh.nodes[t[1]][a] + mesh.nodes[t[2]][a]) * 0.3333333333333333;
  std::snprintf(buffer, sizeof buffer, "%.17g %.17g %.17g", c[0], c[1], c[2]);
  return buffer;
}

std::string sphere_with_sources(const std::string& sources) {
  std::string text = sphere_input("Complete 1 2", "100 100 1 0 0");
  const std::string counts = "\n0 0\n0 0\n";
  return text.replace(text.find(counts), counts.size(), "\n0 0\n" + sources + "\n");
}

TEST(FmmSolveRun, StopsOnSettingsTreeLimitsAndSourcesAtCollocationPoints) {
  struct Case {
    std::string name;
    std::string input_dat;
    std::string input_fmm;
    int status;
    std::string ending;  // of the console
  };
  const std::string sphere = sphere_input("Complete 1 2", "100 100 1 0 0");
  const std::string lattice_tree = "1 2 10 1.d-8 50000000 300";
  const Case cases[] = {
      {"expansion order 3", sphere, fmm_input("4 10 3 1.d-8 50000000 300"), 1,
       " Error in expansion_order (= 3) for the FMM solver (must be from 4 to 60); Check input.fmm file. Program "
       "stopped!\n"},
      {"expansion order 2^63-1", sphere, fmm_input("4 10 9223372036854775807 1.d-8 50000000 300"), 1,
       " Error in expansion_order (= 9223372036854775807) for the FMM solver (must be from 4 to 60); Check input.fmm "
       "file. Program stopped!\n"},
      {"leaves of 0", sphere, fmm_input("0 10 10 1.d-8 50000000 300"), 1,
       " Error in max_leaf_elements (= 0) for the FMM solver (must be from 1 to 100000); Check input.fmm file. "
       "Program stopped!\n"},
      {"leaves of 1e18", sphere, fmm_input("1000000000000000000 10 10 1.d-8 50000000 300"), 1,
       " Error in max_leaf_elements (= 1000000000000000000) for the FMM solver (must be from 1 to 100000); Check "
       "input.fmm file. Program stopped!\n"},
      {"tolerance 0", sphere, fmm_input("4 10 10 0.0 50000000 300"), 1,
       " Error in tolerance (= 0) for the FMM solver (must be above 0 and below 1); Check input.fmm file. Program "
       "stopped!\n"},
      {"tolerance 1", sphere, fmm_input("4 10 10 1.0 50000000 300"), 1,
       " Error in tolerance (= 1) for the FMM solver (must be above 0 and below 1); Check input.fmm file. Program "
       "stopped!\n"},
      {"no iterations", sphere, fmm_input("4 10 10 1.d-8 50000000 0"), 1,
       " Error in max_iterations (= 0) for the FMM solver (must be at least 1); Check input.fmm file. Program "
       "stopped!\n"},
      {"restart 0", sphere, fmm_input(converging, "100 100 0 0 10"), 1,
       " Error in restart (= 0) for the FMM solver (must be at least 1); Check input.fmm file. Program stopped!\n"},
      {"max_level 1", sphere, fmm_input("4 1 10 1.d-8 50000000 300"), 1,
       " Error in max_level (= 1) for the FMM solver (must be from 2 to 20); Check input.fmm file. Program stopped!\n"},
      {"max_level 21", sphere, fmm_input("4 21 10 1.d-8 50000000 300"), 1,
       " Error in max_level (= 21) for the FMM solver (must be from 2 to 20); Check input.fmm file. Program stopped!\n"},
      {"ncellmx 0", sphere, fmm_input(converging, "0 100 50 0 10"), 1,
       " Error in ncellmx (= 0) for the FMM solver (must be at least 1); Check input.fmm file. Program stopped!\n"},
      {"nleafmx 0", sphere, fmm_input(converging, "100 0 50 0 10"), 1,
       " Error in nleafmx (= 0) for the FMM solver (must be at least 1); Check input.fmm file. Program stopped!\n"},
      {"conventional solve", std::string(sphere).replace(sphere.find("Complete 1"), 10, "Complete 3"),
       fmm_input("0 1 3 0.0 50000000 0", "0 0 0 0 10"), 0, ""},
      {"lattice fits", lattice_input(), fmm_input(lattice_tree, "73 64 50 0 10"), 0, ""},
      {"lattice ncellmx", lattice_input(), fmm_input(lattice_tree, "72 64 50 0 10"), 1,
       " Error in ncellmx (= 72) for the FMM solver (must be at least 73 for the octree of this model); Check "
       "input.fmm file. Program stopped!\n"},
      {"lattice nleafmx", lattice_input(), fmm_input(lattice_tree, "73 63 50 0 10"), 1,
       " Error in nleafmx (= 63) for the FMM solver (must be at least 64 for the octree of this model); Check "
       "input.fmm file. Program stopped!\n"},
      {"monopole", sphere_with_sources("1 0\n(1.0, 0.0) " + first_centroid()), fmm_input(converging), 1,
       " A source is located at a boundary node (r=0). Program stopped!\n"},
      {"dipole", sphere_with_sources("0 1\n(1.0, 0.0) " + first_centroid() + " 0 0 1"), fmm_input(converging), 1,
       " A dipole source is located at a boundary node (r=0). Program stopped!\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_project(c.input_dat, c.input_fmm);
    EXPECT_EQ(outcome.status, c.status) << c.name << "\n" << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(c.ending)) << c.name << "\n" << outcome.out;
    if (c.ending.starts_with(" Error")) {
      EXPECT_EQ(outcome.out.find("Freq. No."), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvanta::e2e
