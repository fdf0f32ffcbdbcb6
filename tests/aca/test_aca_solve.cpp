// The ACA solve against the dense solve of the same model and against spheres' closed
// forms; its messages, the outcome without convergence, and the right-hand side parts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "aca/solve_fixtures.h"
#include "solver/bem/incident_field.h"
#include "solver/bem/quadrature.h"
#include "solver/gmres/gmres.h"
#include "support/memory_reading.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

using test::SolveSetup;

void assign_mixed_conditions(BoundaryModel& model, bool with_impedance) {
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    const Point3& x = model.centroid[e];
    const int kind = with_impedance ? e % 3 : e % 2;
    model.bc_type[e] = kind == 0 ? bc_velocity : kind == 1 ? bc_pressure : bc_impedance;
    model.bc_value[e] = kind == 2 ? Complex(0.4, -0.3) : Complex(1.0 + 0.3 * x[0], 0.2 * x[1] - 0.1 * x[2]);
  }
}

IncidentSources some_sources() {
  IncidentSources s;
  s.nplane = 1;
  s.plane_amplitude = {{1.0, 0.5}};
  s.plane_direction = {{0.3, 0.4, -std::sqrt(0.75)}};
  s.nsource = 1;
  s.monopole_strength = {{0.2, 0.1}};
  s.monopole_position = {{2.0, 0.5, 0.4}};
  s.ndipole = 1;
  s.dipole_strength = {{0.3, -0.2}};
  s.dipole_position = {{-0.5, 2.7, 0.8}};
  s.dipole_direction = {{0.6, 0.0, 0.8}};
  return s;
}

struct ModelCase {
  std::string name;
  std::function<SolveSetup()> make;
};

class AcaSolveAgainstDense : public testing::TestWithParam<ModelCase> {};

TEST_P(AcaSolveAgainstDense, SameSolution) {
  set_triangle_rule(8);
  SolveSetup s = GetParam().make();
  const std::vector<std::int64_t> types = s.model.bc_type;
  const test::AcaRun aca = test::run_aca(s);
  EXPECT_EQ(aca.info.status, 0);
  EXPECT_GT(aca.info.iterations, 0);
  EXPECT_EQ(s.model.bc_type, types);
  EXPECT_LT(test::relative_difference(aca.solution, test::dense_solution(s)), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Models, AcaSolveAgainstDense,
    testing::Values(
        ModelCase{"RigidSphereInAPlaneWave",
                  [] {
                    SolveSetup s = test::pulsating_sphere_case(3, 2.0, true);
                    s.model.bc_value.assign(s.model.nelem, Complex{});
                    s.sources.nplane = 1;
                    s.sources.plane_amplitude = {1.0};
                    s.sources.plane_direction = {{0.0, 0.0, 1.0}};
                    return s;
                  }},
        ModelCase{"HalfSpaceMixedConditionsAndSources",
                  [] {
                    SolveSetup s = test::pulsating_sphere_case(2, 1.5, true);
                    s.model = test::make_boundary_model(test::make_icosphere(1.0, 2, {0.3, 1.6, -0.2}));
                    s.model.box_size = 4.0;
                    assign_mixed_conditions(s.model, false);
                    s.run.problem_space = half_space;
                    s.run.SymPlane = 2;
                    s.run.RHCoef = 0.8;
                    s.sources = some_sources();
                    return s;
                  }},
        ModelCase{"ImpedanceElements",
                  [] {
                    SolveSetup s = test::pulsating_sphere_case(3, 3.0, false);
                    assign_mixed_conditions(s.model, true);
                    s.sources = some_sources();
                    return s;
                  }}),
    [](const testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// The pulsating sphere: the closed form p = rho c v ik/(1 - ik) (a = 1, normals into the
// body) to the mesh's accuracy, the dense solve to the tolerance, and the messages.
TEST(AcaSolve, PulsatingSphere) {
  set_triangle_rule(8);
  SolveSetup s = test::pulsating_sphere_case(3, 1.0, false);
  const test::AcaRun aca = test::run_aca(s);
  const Complex ik = Complex(0.0, 1.0) * s.state.k;
  const Complex exact = 1.2 * 343.0 * ik / (1.0 - ik);
  for (const Complex p : aca.solution) EXPECT_LT(std::abs(p - exact), 0.01 * std::abs(exact));
  EXPECT_LT(test::relative_difference(aca.solution, test::dense_solution(s)), 1e-5);

  const char* lines[] = {"  Computing right-hand-side vector b ...\n",
                         "  Apply ACA with iterative solver ... residuals are:\n", "   Iteration   1:",
                         "  Solution converged!\n", "  CPU time used for solution ="};
  std::size_t at = 0;
  for (const char* line : lines) {
    const std::size_t found = aca.console.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << aca.console;
    at = found;
  }
  EXPECT_EQ(aca.console.find("Warning"), std::string::npos);
  EXPECT_GT(aca.stats.low_rank_blocks, 0);
  EXPECT_GE(aca.stats.largest_rank, 10);
}

// Without convergence: the last iterate in element order, the status of the driver, the
// warning and an empty line, and no CPU time line.
TEST(AcaSolve, NoConvergenceLeavesTheLastIterateAndTheWarning) {
  set_triangle_rule(3);
  SolveSetup s = test::pulsating_sphere_case(2, 1.0, false);
  s.fmm.max_iterations = 1;
  s.fmm.tolerance = 0.0;
  s.fmm.restart = 1000;
  const test::AcaRun aca = test::run_aca(s);
  EXPECT_EQ(aca.info.status, gmres_not_converged);
  EXPECT_EQ(aca.info.iterations, 1);
  EXPECT_EQ(s.fmm.restart, s.model.nelem);  // lowered by the driver, for the rest of the run
  EXPECT_NE(aca.solution[0], Complex{});
  EXPECT_NE(aca.console.find("  Warning: Solution did not converge with ACA (Will try conventional BEM)!\n\n"),
            std::string::npos)
      << aca.console;
  EXPECT_EQ(aca.console.find("CPU time"), std::string::npos);
}

// The stores and the workspace are weighed against the memory left before they are
// allocated: too little stops the run with the solve's message instead of leaving the
// kernel to kill it; enough lets it go through.
TEST(AcaSolve, TooLittleMemoryStopsTheRunBeforeTheStoresAreAllocated) {
  set_triangle_rule(3);
  SolveSetup s = test::pulsating_sphere_case(2, 1.0, false);
  {
    const test::MemoryReading reading(100'000);
    std::vector<Complex> solution(s.model.nelem);
    testing::internal::CaptureStdout();
    EXPECT_THROW(aca_solve(s.model, s.run, s.sources, s.state, s.fmm, solution), textio::RunStop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Error encountered in memory allocation for temp workspace; insufficient RAM space.\n");
  }
  const test::MemoryReading reading(100'000'000);
  EXPECT_EQ(test::run_aca(s).info.status, 0);
}

// Nothing given and no incident field: b = 0, the driver ends at once with convergence and
// the solution stays zero.
TEST(AcaSolve, ZeroRightHandSide) {
  set_triangle_rule(3);
  SolveSetup s = test::pulsating_sphere_case(2, 1.0, false);
  s.model.bc_value.assign(s.model.nelem, Complex{});
  const test::AcaRun aca = test::run_aca(s);
  EXPECT_EQ(aca.info.status, 0);
  for (const Complex u : aca.solution) EXPECT_EQ(u, Complex{});
  EXPECT_NE(aca.console.find("  CPU time used for solution ="), std::string::npos);
}

// The boundary group of input.inc enters like the built-in wave it describes.
TEST(AcaSolve, UserIncidentFieldActsLikeTheBuiltInWave) {
  set_triangle_rule(8);
  SolveSetup wave = test::pulsating_sphere_case(2, 2.0, true);
  wave.model.bc_value.assign(wave.model.nelem, Complex{});
  wave.sources.nplane = 1;
  wave.sources.plane_amplitude = {{0.5, 1.0}};
  wave.sources.plane_direction = {{0.6, 0.0, 0.8}};
  SolveSetup user = wave;
  user.sources = {};
  user.sources.user_incident_flag = 1;
  for (std::int64_t e = 0; e < wave.model.nelem; ++e) {
    const IncidentValue v = plane_wave_field(wave.sources.plane_amplitude[0], wave.sources.plane_direction[0],
                                             wave.state.k, wave.model.centroid[e], wave.model.normal[e]);
    user.sources.user_boundary_p.push_back(v.p);
    user.sources.user_boundary_dpdn.push_back(v.dpdn);
  }
  EXPECT_LT(test::relative_difference(test::run_aca(user).solution, test::run_aca(wave).solution), 1e-12);
}

// Thread counts change sums by rounding only.
TEST(AcaSolve, AnyThreadCountGivesTheSameSolution) {
  set_triangle_rule(3);
  SolveSetup s = test::pulsating_sphere_case(2, 4.0, true);
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const test::AcaRun one = test::run_aca(s);
  omp_set_num_threads(3);
  const test::AcaRun three = test::run_aca(s);
  omp_set_num_threads(before);
  EXPECT_LT(test::relative_difference(three.solution, one.solution), 1e-10);
  EXPECT_EQ(three.info.iterations, one.info.iterations);
  EXPECT_GT(one.stats.low_rank_blocks, 0);
}

}  // namespace
}  // namespace orvanta
