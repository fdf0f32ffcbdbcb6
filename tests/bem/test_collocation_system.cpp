// The collocation system by hand: entries by boundary-condition type, one-element solves,
// the known-value right-hand side, and the stops of the conventional solve.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/conventional_solve.h"
#include "solver/common/available_memory.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/quadrature.h"
#include "solver/bem/rhs_assembly.h"
#include "solver/common/lapack.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

const Complex k{1.3, 0.01};

BoundaryModel one_triangle(std::int64_t type, Complex value) {
  test::TriangleMesh mesh{{{0.0, 0.0, 0.0}, {0.4, 0.05, 0.0}, {0.1, 0.3, 0.02}}, {{0, 1, 2}}};
  BoundaryModel model = test::make_boundary_model(mesh);
  model.bc_type = {type};
  model.bc_value = {value};
  return model;
}

SelfElement self_of(const BoundaryModel& model) { return self_element(source_triangle(model, 0), model.centroid[0]); }

std::vector<Complex> run_solve(const BoundaryModel& model, const FrequencyState& state, const IncidentSources& sources,
                               std::string* console = nullptr, const RunParameters& run = {}) {
  std::vector<Complex> u(model.nelem);
  testing::internal::CaptureStdout();
  cbem_solve(model, run, sources, state, u);
  const std::string out = testing::internal::GetCapturedStdout();
  if (console) *console = out;
  return u;
}

TEST(CollocationSystem, OneElementByHand) {
  set_triangle_rule(8);
  const Complex z(0.7, -0.2);
  const Complex beta(0.0, -0.4);
  Complex gs;
  Complex hs;
  {
    const BoundaryModel m = one_triangle(bc_velocity, z);
    integrate_self_element_single_layer(k, self_of(m), gs);
    integrate_self_element_hypersingular(k, self_of(m), hs);
  }
  FrequencyState plain;
  plain.k = k;
  FrequencyState coupled = plain;
  coupled.hbie_coupling = beta;

  // Given velocity, conventional equation: p/2 = Gs q.
  std::string console;
  const auto p = run_solve(one_triangle(bc_velocity, z), plain, {}, &console);
  EXPECT_LT(std::abs(p[0] - 2.0 * gs * z), 1e-14);
  const char* lines[] = {
      "  Computing right-hand-side vector b ...\n", "  Apply conventional BEM ... computing coefficient matrix A\n",
      "  Solving Ax = b with direct solver\n", "  Solution is done!\n", "  CPU time used for solution ="};
  std::size_t at = 0;
  for (const char* line : lines) {
    const std::size_t found = console.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }

  // Given velocity with HBIE: (1/2 + beta Hs) p = (Gs - beta/2) q.
  const auto p2 = run_solve(one_triangle(bc_velocity, z), coupled, {});
  EXPECT_LT(std::abs(p2[0] - (gs - 0.5 * beta) * z / (0.5 + beta * hs)), 1e-13);

  // Given pressure with HBIE: (beta/2 - Gs) q = -(1/2 + beta Hs) p.
  const auto q = run_solve(one_triangle(bc_pressure, z), coupled, {});
  EXPECT_LT(std::abs(q[0] - (-(0.5 + beta * hs) * z) / (0.5 * beta - gs)), 1e-13);

  // Impedance p = z q adds nothing to b by itself; in a unit plane wave along the normal:
  // (z/2 - Gs + beta (z Hs + 1/2)) q = exp(ik d.x) (1 + beta ik d.n).
  IncidentSources wave;
  wave.nplane = 1;
  wave.plane_amplitude = {1.0};
  const BoundaryModel m = one_triangle(bc_impedance, z);
  wave.plane_direction = {m.normal[0]};
  const auto qz = run_solve(m, coupled, wave);
  const Complex ik = Complex(0, 1) * k;
  const Complex rhs = std::exp(ik * dot(m.normal[0], m.centroid[0])) * (1.0 + beta * ik);
  EXPECT_LT(std::abs(qz[0] - rhs / (0.5 * z - gs + beta * (z * hs + 0.5))), 1e-13);
  EXPECT_EQ(run_solve(m, coupled, {})[0], Complex{});
}

TEST(CollocationSystem, OffDiagonalEntriesByType) {
  set_triangle_rule(3);
  test::TriangleMesh mesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0.5}, {2, 1, 0.2}, {1.5, 0.5, 1.2}},
                          {{0, 1, 2}, {3, 4, 5}}};
  BoundaryModel model = test::make_boundary_model(mesh);
  const Complex z(0.3, 0.9);
  for (const Complex beta : {Complex{}, Complex(0.2, -0.5)}) {
    BurtonMillerEquation eq;
    eq.k = k;
    eq.cbie_weight = 0.8;
    eq.hbie_coupling = beta;
    const ElementKernelIntegrals in =
        integrate_element_kernels_full_space(collocation_target(model, 0), source_triangle(model, 1), k);
    const Complex expected[] = {
        -(0.8 * in.single_layer + beta * in.adjoint), 0.8 * in.double_layer + beta * in.hypersingular,
        0.8 * (z * in.double_layer - in.single_layer) + beta * (z * in.hypersingular - in.adjoint)};
    for (std::int64_t type = 1; type <= 3; ++type) {
      model.bc_type[1] = type;
      model.bc_value[1] = z;
      EXPECT_LT(std::abs(collocation_matrix_entry(model, eq, 0, 1) - expected[type - 1]), 1e-15) << type;
    }
    model.bc_type[1] = 4;
    EXPECT_EQ(collocation_matrix_entry(model, eq, 0, 1), Complex{});
  }
}

TEST(CollocationSystem, KnownValuesAndHalfSpaceWithoutReflection) {
  set_triangle_rule(3);
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(0.5, 1, {0.0, 0.0, 1.0}));
  BurtonMillerEquation eq;
  eq.k = k;
  eq.hbie_coupling = {0.0, -0.2};
  const std::int64_t n = model.nelem;

  // Given normal derivatives move across with the entries of pressure columns.
  std::vector<Complex> z(n);
  for (std::int64_t e = 0; e < n; ++e) z[e] = Complex(1.0 + 0.01 * e, e % 5 == 0 ? 0.0 : 0.3);
  model.bc_type.assign(n, bc_pressure);
  model.bc_value = z;
  std::vector<Complex> a(n * n);
  cbem_fill_matrix(model, eq, a);
  model.bc_type.assign(n, bc_velocity);
  model.bc_value[3] = 0.0;          // a zero value adds nothing
  model.bc_type[4] = bc_impedance;  // nor does an impedance element
  std::vector<Complex> b(n);
  add_known_values_to_rhs(model, eq, b);
  for (std::int64_t i = 0; i < n; ++i) {
    Complex expected;
    for (std::int64_t j = 0; j < n; ++j) {
      if (j != 3 && j != 4) expected -= a[j * n + i] * z[j];
    }
    EXPECT_LT(std::abs(b[i] - expected), 1e-13 * (1.0 + std::abs(expected)));
  }

  // RHCoef = 0: the half-space matrix is the full-space one, diagonal included.
  BurtonMillerEquation half = eq;
  half.half_space = true;
  half.plane = {2, 0.0};
  std::vector<Complex> a_full(n * n), a_half(n * n);
  cbem_fill_matrix(model, eq, a_full);
  cbem_fill_matrix(model, half, a_half);
  for (std::int64_t e = 0; e < n * n; ++e) EXPECT_EQ(a_half[e], a_full[e]);
}

TEST(CollocationSystem, SameMatrixAndRightHandSideOnAnyThreadCount) {
  set_triangle_rule(3);
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 1));
  for (std::int64_t e = 0; e < model.nelem; ++e) model.bc_value[e] = Complex(1.0, 0.1 * e);
  IncidentSources sources;
  sources.nsource = 2;
  sources.monopole_strength = {1.0, {0.0, 2.0}};
  sources.monopole_position = {{0.1, 0.2, 3.0}, {-2.0, 0.0, 0.5}};
  BurtonMillerEquation eq;
  eq.k = k;
  eq.hbie_coupling = {0.0, -0.3};
  const std::int64_t n = model.nelem;
  const int threads_before = omp_get_max_threads();
  std::vector<Complex> a1(n * n), a3(n * n), b1(n), b3(n);
  omp_set_num_threads(1);
  cbem_fill_matrix(model, eq, a1);
  assemble_rhs(model, eq, sources, false, b1);
  omp_set_num_threads(3);
  cbem_fill_matrix(model, eq, a3);
  assemble_rhs(model, eq, sources, false, b3);
  omp_set_num_threads(threads_before);
  EXPECT_EQ(a1, a3);
  EXPECT_EQ(b1, b3);
}

// The fill forms the known-value terms from the integrals of its own entries: b must be
// what the separate pass gives, summed in the same order, and the matrix what the column
// fill gives, on any thread count; the solve then equals the one of the two separate
// passes to rounding. Full and half space, with and without the hypersingular equation.
struct FillCase {
  const char* name;
  bool half_space;
  Complex beta;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillWithKnownValues : public testing::TestWithParam<FillCase> {};

TEST_P(FillWithKnownValues, EqualsTheSeparatePasses) {
  set_triangle_rule(3);
  const FillCase& c = GetParam();
  // Every kind of element: given pressures and velocities (some zero) and impedances.
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(0.5, 2, {0.0, 0.0, 0.6}));
  const std::int64_t n = model.nelem;
  for (std::int64_t e = 0; e < n; ++e) {
    model.bc_type[e] = 1 + e % 3;
    model.bc_value[e] = e % 7 == 0 ? Complex{} : Complex(1.0 + 0.01 * e, 0.2 - 0.003 * e);
  }
  BurtonMillerEquation eq;
  eq.k = k;
  eq.hbie_coupling = c.beta;
  eq.half_space = c.half_space;
  eq.plane = {2, -0.7};

  std::vector<Complex> columns(n * n), known(n);
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  for (std::int64_t j = 0; j < n; ++j) {
    fill_collocation_column(model, eq, triangles, j, std::span<Complex>(columns).subspan(j * n, n));
  }
  add_known_values_to_rhs(model, eq, known);

  const int threads_before = omp_get_max_threads();
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    std::vector<Complex> a(n * n), b(n);
    cbem_fill_matrix_and_known_values(model, eq, a, b);
    EXPECT_EQ(a, columns);
    EXPECT_EQ(b, known);
  }
  omp_set_num_threads(threads_before);

  // The solve with a monopole as well: incident terms and known values in one b.
  FrequencyState state;
  state.k = k;
  state.hbie_coupling = c.beta;
  RunParameters run;
  run.problem_space = c.half_space ? half_space : full_space;
  run.SymPlane = 3;
  run.RHCoef = -0.7;
  IncidentSources sources;
  sources.nsource = 1;
  sources.monopole_strength = {Complex(0.5, 2.0)};
  sources.monopole_position = {{0.3, -0.2, 1.9}};
  std::vector<Complex> expected(n);
  assemble_rhs(model, eq, sources, false, expected);
  std::vector<lapack::lapack_int> pivots(n);
  const lapack::lapack_int nrhs = 1;
  lapack::lapack_int info = 0;
  zgesv_(&n, &nrhs, columns.data(), &n, pivots.data(), expected.data(), &n, &info);
  ASSERT_EQ(info, 0);
  const std::vector<Complex> solved = run_solve(model, state, sources, nullptr, run);
  double scale = 0.0;
  for (const Complex x : expected) scale = std::max(scale, std::abs(x));
  for (std::int64_t i = 0; i < n; ++i) EXPECT_LT(std::abs(solved[i] - expected[i]), 1e-12 * scale) << i;
}

INSTANTIATE_TEST_SUITE_P(CollocationSystem, FillWithKnownValues,
                         testing::Values(FillCase{"FullSpace", false, {}},
                                         FillCase{"FullSpaceHbie", false, {0.0, -0.3}},
                                         FillCase{"HalfSpace", true, {}},
                                         FillCase{"HalfSpaceHbie", true, {0.1, -0.3}}),
                         [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(CollocationSystem, SingularMatrixAndMissingMemoryStop) {
  set_triangle_rule(3);
  // No equation at all (both weights 0): every entry is 0 and the factorisation fails.
  FrequencyState none;
  none.k = k;
  none.cbie_weight = 0.0;
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 0));
  std::vector<Complex> u(model.nelem);
  RunParameters run;
  testing::internal::CaptureStdout();
  try {
    cbem_solve(model, run, {}, none, u);
    ADD_FAILURE() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, "  Program stopped.");
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find(" Solution cannot be obtained (matrix may be singular!)"),
            std::string::npos);

  // A matrix larger than the machine: the stop comes before any allocation.
  BoundaryModel huge;
  huge.nelem = 2'000'000;  // 64 TB of matrix
  huge.bc_type.assign(huge.nelem, bc_velocity);
  huge.bc_value.assign(huge.nelem, Complex{});
  ASSERT_GT(cbem_matrix_bytes(huge.nelem), available_memory_bytes());
  std::vector<Complex> big(huge.nelem);
  testing::internal::CaptureStdout();
  try {
    cbem_solve(huge, run, {}, none, big);
    ADD_FAILURE() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, "  Program stopped.");
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find("  Insufficient memory to allocate space for matrix A!"),
            std::string::npos);
}

}  // namespace
}  // namespace orvanta
