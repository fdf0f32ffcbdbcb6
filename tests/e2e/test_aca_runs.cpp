// The ACA solve through the whole run: the same results as the conventional solve of the
// same project, and the fall back to the conventional solve when GMRES does not converge.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "e2e/rigid_box_input.h"
#include "e2e/solver_run_fixture.h"
#include "solver/aca/cluster_tree.h"
#include "solver/control/element_geometry.h"
#include "support/relative_difference.h"

namespace orvanta::e2e {
namespace {

// The boundary and field tables of output_result.dat as numbers.
std::vector<std::vector<double>> result_numbers(const SolverRun& run) {
  std::vector<std::string> rows;
  for (const std::string& line : lines_of(run.read("output_result.dat"))) {
    if (line.find('(') != std::string::npos) {
      std::string plain = line;
      for (char& ch : plain)
        if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
      rows.push_back(plain);
    }
  }
  return numbers_of(rows);
}

// Over the pressures and velocities (the levels in dB of a velocity near zero are noise);
// tables of another shape differ by infinity.
double largest_difference(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double worst = 0.0, scale = 0.0;
  for (std::size_t r = 0; r < b.size(); ++r) {
    if (a[r].size() != b[r].size()) return std::numeric_limits<double>::infinity();
    if (b[r].size() < 6) continue;
    for (const std::size_t c : {1, 2, 4, 5}) {
      worst = std::max(worst, std::abs(a[r][c] - b[r][c]));
      scale = std::max(scale, std::abs(b[r][c]));
    }
  }
  return worst / scale;
}

Outcome run_project(SolverRun& run, const std::string& job_line, const std::string& fmm) {
  run.write("input.dat", sphere_input(job_line, "54.59 54.59 1 0 0", "(1.0, 0.0)", 2, 1, FieldRing{2.0, 8}));
  run.write("input.fmm", fmm);
  return run.run();
}

TEST(AcaRun, CompleteJobMatchesTheConventionalSolve) {
  SolverRun aca, dense;
  const Outcome with_aca = run_project(aca, "Complete 2 2", "FMM parameters\n10 10 10 1.d-6 1000000 300\n10000 10000 50 0 10\n");
  ASSERT_EQ(with_aca.status, 0) << with_aca.out << with_aca.err;
  ASSERT_EQ(run_project(dense, "Complete 3 2", fmm_file).status, 0);
  for (const char* line : {"  Computing right-hand-side vector b ...", "  Apply ACA with iterative solver ... residuals are:",
                                  "  Solution converged!", "  CPU time used for solution ="}) {
    EXPECT_NE(with_aca.out.find(line), std::string::npos) << line;
    EXPECT_NE(aca.read("output.log").find(line), std::string::npos) << line;
  }
  const auto a = result_numbers(aca);
  const auto b = result_numbers(dense);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 80u);
  EXPECT_LT(largest_difference(a, b), 1e-5);
}

// One iteration never reaches a tolerance of 1e-15: the ACA warning, then the conventional
// solve of the same frequency, whose results the run writes.
TEST(AcaRun, NoConvergenceFallsBackToTheConventionalSolve) {
  SolverRun chain, dense;
  const Outcome outcome =
      run_project(chain, "Complete 2 2", "FMM parameters\n10 10 10 1.d-15 1000000 1\n10000 10000 50 0 10\n");
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  ASSERT_EQ(run_project(dense, "Complete 3 2", fmm_file).status, 0);
  const std::size_t warning =
      outcome.out.find("  Warning: Solution did not converge with ACA (Will try conventional BEM)!\n\n");
  ASSERT_NE(warning, std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("  Apply conventional BEM ... computing coefficient matrix A", warning),
            std::string::npos);
  EXPECT_NE(chain.read("output.log").find("Will try conventional BEM"), std::string::npos);
  EXPECT_LT(largest_difference(result_numbers(chain), result_numbers(dense)), 1e-12);
}

// The cluster tree the ACA solve builds for the sphere of run_project (leaves of 40): its
// nodes as input.dat gives them, to the last digit, and its centroids by the run's own
// geometry. A sphere's centroids scatter alike in every direction, so the principal axis
// of each split, and with it the number of clusters, rests on the rounding of the
// eigenvector routine of the machine's LAPACK; the tree built here by the same routines
// is the one the run builds.
ClusterTree sphere_cluster_tree() {
  const test::TriangleMesh mesh = test::make_icosphere(1.0, 2);
  BoundaryModel model;
  model.nelem = static_cast<std::int64_t>(mesh.triangles.size());
  model.nnode = static_cast<std::int64_t>(mesh.nodes.size());
  model.node_xyz = mesh.nodes;
  model.element_nodes = mesh.triangles;
  compute_element_geometry(model, RunParameters{});
  constexpr std::int64_t no_limit = std::int64_t{1} << 40;
  return aca_build_cluster_tree(model.centroid, 40, no_limit, no_limit);
}

// What the ACA solve takes of input.fmm is checked before the first frequency, as the
// FMM's settings are: ncellmx and nleafmx must hold the clusters and leaves of the model's
// cluster tree, and exactly that many go through.
TEST(AcaRun, RefusedSettingsStopBeforeTheFrequencyLoop) {
  struct Case {
    std::string solver_line;
    std::string tree_line;
    std::string ending;  // of the console, empty for a run that goes through
  };
  const auto refusal = [](const std::string& value, const std::string& rule) {
    return " Error in " + value + " for the ACA solver (" + rule + "); Check input.fmm file. Program stopped!\n";
  };
  const ClusterTree tree = sphere_cluster_tree();
  const std::string clusters = std::to_string(tree.cluster_total());
  const std::string leaves = std::to_string(tree.leaves.size());
  const std::string fewer_clusters = std::to_string(tree.cluster_total() - 1);
  const std::string fewer_leaves = std::to_string(tree.leaves.size() - 1);
  const Case cases[] = {
      {"0 10 10 1.d-6 1000000 300", "10000 10000 50 0 10", refusal("max_leaf_elements (= 0)", "must be from 1 to 100000")},
      {"10 10 61 1.d-6 1000000 300", "10000 10000 50 0 10", refusal("expansion_order (= 61)", "must be at most 60")},
      {"10 10 10 1.5 1000000 300", "10000 10000 50 0 10", refusal("tolerance (= 1.5)", "must be above 0 and below 1")},
      {"10 10 10 1.d-6 1000000 -1", "10000 10000 50 0 10", refusal("max_iterations (= -1)", "must be at least 1")},
      {"10 10 10 1.d-6 1000000 300", "10000 10000 0 0 10", refusal("restart (= 0)", "must be at least 1")},
      {"10 10 10 1.d-6 1000000 300", fewer_clusters + " 10000 50 0 10",
       refusal("ncellmx (= " + fewer_clusters + ")",
               "must be at least " + clusters + " for the cluster tree of this model")},
      {"10 10 10 1.d-6 1000000 300", "10000 " + fewer_leaves + " 50 0 10",
       refusal("nleafmx (= " + fewer_leaves + ")",
               "must be at least " + leaves + " for the cluster tree of this model")},
      // max_level and low orders are the FMM's
      {"10 1 -4 1.d-6 1000000 300", clusters + " " + leaves + " 50 0 10", ""},
  };
  for (const auto& c : cases) {
    SolverRun run;
    const Outcome outcome = run_project(run, "Complete 2 2", "FMM parameters\n" + c.solver_line + "\n" + c.tree_line + "\n");
    EXPECT_EQ(outcome.status, c.ending.empty() ? 0 : 1) << c.solver_line << "\n" << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with(c.ending.empty() ? "=\n" : c.ending)) << outcome.out;
    if (!c.ending.empty()) {
      EXPECT_EQ(outcome.out.find("Freq. No."), std::string::npos) << c.solver_line;
    }
  }
}

// A plate 1 x 1 x 0.02 whose top face is in 48 x 48 squares and the rest in squares of
// 1/2: elements of the coarse faces reach far beyond their centroids, to the small ones of
// the top face. Cluster radii taken to the centroids admit low-rank blocks between them
// and leave the solve 5e-3 off the conventional one; radii that cover the vertices keep it
// within 2e-3.
TEST(AcaRun, GradedPlateMatchesTheConventionalSolve) {
  test::GradedBox plate;
  plate.sides = {1.0, 1.0, 0.02};
  plate.divisions = {2, 2, 2, 2, 2, 48};
  plate.centre = {0.5, 0.5, 0.01};
  const std::string example_fmm = "FMM parameters\n300 10 16 1.d-4 150000000 300\n100000 50000 50 0 10\n";
  SolverRun aca, dense;
  aca.write("input.dat", rigid_box_input("Graded plate", plate, 2, "150"));
  aca.write("input.fmm", example_fmm);
  dense.write("input.dat", rigid_box_input("Graded plate", plate, 3, "150"));
  dense.write("input.fmm", example_fmm);
  const Outcome with_aca = aca.run();
  ASSERT_EQ(with_aca.status, 0) << with_aca.out << with_aca.err;
  EXPECT_NE(with_aca.out.find("  Solution converged!"), std::string::npos) << with_aca.out;
  ASSERT_EQ(dense.run().status, 0);
  const auto pressures = [](const SolverRun& run) {
    std::vector<Complex> p;
    for (const auto& row : boundary_rows(run.read("output_result.dat"))) p.push_back(row_pressure(row));
    return p;
  };
  const std::vector<Complex> a = pressures(aca);
  const std::vector<Complex> b = pressures(dense);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 4000u);
  EXPECT_LT(test::max_relative_difference(a, b), 2e-3);
}

}  // namespace
}  // namespace orvanta::e2e
