// The FMM solve of one frequency against the dense solve of the same model (leaves of 6
// elements, so that 320 elements make three levels) and against the closed form of a
// pulsating sphere; the right-hand side with every kind of incident
// field; the half space without reflection; the near-field budget; the memory count.
#include "solver/fmm/fmm_solve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fmm_test_models.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/fmm_passes.h"
#include "solver/fmm/leaf_preconditioner.h"
#include "solver/fmm/near_field.h"
#include "solver/gmres/gmres_workspace.h"
#include "support/relative_difference.h"
#include "support/solve_setup.h"
#include "solver/common/available_memory.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

using test::dense_solution;
using test::FmmCase;
using test::relative_difference;
using test::SolveSetup;

FmmParameters solve_parameters(std::int64_t max_leaf = 8) {
  FmmParameters fmm;
  fmm.max_leaf_elements = max_leaf;
  fmm.max_level = 10;
  fmm.expansion_order = 10;
  fmm.tolerance = 1e-8;
  fmm.nstk = 50'000'000;
  fmm.max_iterations = 300;
  fmm.ncellmx = 100000;
  fmm.nleafmx = 100000;
  fmm.restart = 50;
  return fmm;
}

SolveSetup setup(const FmmCase& c, int level, double ka) {
  const test::FmmModel m = test::sphere_model(c, level, ka);
  SolveSetup s{m.model, {}, {}, {}, solve_parameters(c.max_leaf_elements)};
  s.run.problem_space = c.half_space ? half_space : full_space;
  if (c.half_space) {
    s.run.SymPlane = m.eq.plane.axis + 1;
    s.run.RHCoef = m.eq.plane.coefficient;
  }
  s.state.k = m.eq.k;
  s.state.cbie_weight = m.eq.cbie_weight;
  s.state.hbie_coupling = m.eq.hbie_coupling;
  return s;
}

// Scattering: every kind of incident field at once, the input.inc group included.
void add_incident_fields(SolveSetup& s) {
  s.sources.nplane = 1;
  s.sources.plane_amplitude = {Complex(1.0, 0.5)};
  s.sources.plane_direction = {{0.6, 0.0, -0.8}};
  s.sources.nsource = 1;
  s.sources.monopole_strength = {Complex(0.3, -0.1)};
  s.sources.monopole_position = {{0.2, 2.5, 1.1}};
  s.sources.ndipole = 1;
  s.sources.dipole_strength = {Complex(-0.2, 0.4)};
  s.sources.dipole_position = {{-2.0, 0.3, 1.5}};
  s.sources.dipole_direction = {{0.0, 0.6, 0.8}};
  s.run.user_incident_flag = 1;
  s.sources.user_incident_flag = 1;
  for (std::int64_t e = 0; e < s.model.nelem; ++e) {
    s.sources.user_boundary_p.push_back(Complex(0.1 * std::cos(e), 0.05));
    s.sources.user_boundary_dpdn.push_back(Complex(0.0, 0.02 * std::sin(e)));
  }
}

std::vector<Complex> fmm_solution(SolveSetup& s, std::string* console = nullptr, FmmSolveReport* report = nullptr) {
  std::vector<Complex> u(s.model.nelem);
  std::int64_t nstk_work = s.fmm.nstk;
  testing::internal::CaptureStdout();
  const GmresInfo info = fmm_solve(s.model, s.run, s.sources, s.state, s.fmm, nstk_work, u, report);
  const std::string out = testing::internal::GetCapturedStdout();
  if (console != nullptr) *console = out;
  EXPECT_EQ(info.status, 0) << out;
  return u;
}

struct AgainstDenseCase {
  FmmCase model;
  bool scattering = false;
};

class FmmSolveAgainstDense : public ::testing::TestWithParam<AgainstDenseCase> {};

TEST_P(FmmSolveAgainstDense, SolutionWithin1e3) {
  set_triangle_rule(3);
  SolveSetup s = setup(GetParam().model, 2, 2.0);
  if (GetParam().scattering) add_incident_fields(s);
  const std::vector<Complex> dense = dense_solution(s);
  FmmSolveReport report;
  EXPECT_LT(relative_difference(fmm_solution(s, nullptr, &report), dense), 1e-3);
  EXPECT_EQ(report.levels, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, FmmSolveAgainstDense,
    ::testing::Values(AgainstDenseCase{{"full_velocity", false, false, 2, 6}}, AgainstDenseCase{{"full_mixed_hbie", false, true, 0, 6}},
                      AgainstDenseCase{{"half_mixed", true, false, 0, 6}},
                      AgainstDenseCase{{"full_scattering_hbie", false, true, 2, 6}, true},
                      AgainstDenseCase{{"half_scattering_mixed_hbie", true, true, 0, 6}, true}),
    [](const auto& info) { return info.param.model.name; });

TEST(FmmSolve, PulsatingSphereMatchesClosedForm) {
  set_triangle_rule(8);
  constexpr double rho = 1.2, c = 343.0, ka = 1.0;
  SolveSetup s = setup({"pulsating", false, false, 2}, 3, ka);
  s.state.k = ka;
  s.state.omega = ka * c;
  const Complex q = Complex(0.0, 1.0) * s.state.omega * rho;  // v = 1 along the inward normals
  s.model.bc_value.assign(s.model.nelem, q);
  std::string console;
  const std::vector<Complex> p = fmm_solution(s, &console);
  const Complex ik(0.0, ka);
  const Complex exact = rho * c * ik / (1.0 - ik);
  double worst = 0.0;
  for (const Complex value : p) worst = std::max(worst, std::abs(value - exact) / std::abs(exact));
  EXPECT_LT(worst, 0.01);
  EXPECT_NE(console.find(" Computing right-hand-side vector b ..."), std::string::npos);
  EXPECT_NE(console.find(" Apply FMM with iterative solver ... residuals are:"), std::string::npos);
  EXPECT_NE(console.find("  CPU time used for solution ="), std::string::npos);
}

TEST(FmmSolve, HalfSpaceWithoutReflectionIsTheFullSpace) {
  set_triangle_rule(3);
  SolveSetup full = setup({"full", false, true, 0}, 2, 1.5);
  SolveSetup half = full;
  half.run.problem_space = half_space;
  half.run.SymPlane = 3;
  half.run.RHCoef = 0.0;
  add_incident_fields(full);
  add_incident_fields(half);
  const std::vector<Complex> a = fmm_solution(full);
  const std::vector<Complex> b = fmm_solution(half);
  EXPECT_LT(relative_difference(b, a), 1e-13);
}

TEST(FmmSolve, NearFieldBudgetLeftAfterTheWorkArrays) {
  set_triangle_rule(3);
  SolveSetup s = setup({"full", false, false, 2}, 2, 1.0);
  std::vector<Complex> u(s.model.nelem);
  for (const std::int64_t nstk : {std::int64_t{0}, std::int64_t{1000}, std::int64_t{50'000'000}}) {
    std::int64_t nstk_work = nstk;
    FmmSolveReport report;
    testing::internal::CaptureStdout();
    fmm_solve(s.model, s.run, s.sources, s.state, s.fmm, nstk_work, u, &report);
    testing::internal::GetCapturedStdout();
    if (nstk <= 1000) {
      EXPECT_EQ(nstk_work, 1);
      EXPECT_LE(report.store_words, 1);
    } else {
      EXPECT_GT(nstk_work, report.store_words);
      EXPECT_GT(report.store_words, 0);
    }
  }
}

TEST(FmmSolve, StoreBeyondTheMachinesMemoryIsNotKept) {
  set_triangle_rule(3);
  const test::FmmModel m = test::sphere_model({"full", false, false, 2}, 2, 1.0);
  const FmmSystem system = test::sphere_system(m, 8, 8);
  std::int64_t budget = 1'000'000;
  testing::internal::CaptureStdout();
  const NearFieldStore kept = allocate_near_field_store(system, budget, 1'000'000'000);
  const NearFieldStore refused = allocate_near_field_store(system, budget, 1000);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GT(kept.words.size(), 100u);
  EXPECT_EQ(budget, 1);
  EXPECT_LE(refused.words.size(), 1u);
  EXPECT_EQ(out, "  Value of nstk too large, matrix coefficients not stored (Reduce nstk value)\n");
}

// Everything the solve allocates is counted against the memory the machine has before it
// is allocated: with room for the essential arrays alone the element moments are not kept
// and the solution is the same; with less than those the solve stops with its message.
TEST(FmmSolve, MemoryIsCountedBeforeTheArraysAreAllocated) {
  set_triangle_rule(3);
  SolveSetup s = setup({"full", false, false, 2}, 3, 1.0);
  s.fmm.tolerance = 1e-4;
  s.fmm.nstk = 0;  // no store: what is left is the moments' alone
  FmmSolveReport plenty;
  const std::vector<Complex> with_moments = fmm_solution(s, nullptr, &plenty);
  ASSERT_GT(plenty.kept_moment_bytes, 0);
  const auto tight = static_cast<std::uint64_t>(plenty.essential_bytes + plenty.kept_moment_bytes / 2);
  set_available_memory_reading([&] { return tight; });
  FmmSolveReport squeezed;
  const std::vector<Complex> without_moments = fmm_solution(s, nullptr, &squeezed);
  set_available_memory_reading({});
  EXPECT_EQ(squeezed.kept_moment_bytes, 0);
  EXPECT_LT(relative_difference(without_moments, with_moments), 1e-5);

  set_available_memory_reading([] { return std::uint64_t{1000}; });
  std::vector<Complex> u(s.model.nelem);
  std::int64_t nstk_work = s.fmm.nstk;
  testing::internal::CaptureStdout();
  try {
    fmm_solve(s.model, s.run, s.sources, s.state, s.fmm, nstk_work, u);
    ADD_FAILURE() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, "  Program stopped.");
  }
  const std::string out = testing::internal::GetCapturedStdout();
  set_available_memory_reading({});
  EXPECT_NE(out.find(" Error encountered in allocating memory!"), std::string::npos) << out;
}

template <typename T>
std::uint64_t bytes_of(const std::vector<T>& values) {
  return values.size() * sizeof(T);
}

// Bytes of what the solve allocates before it iterates, measured on arrays built here the
// way the solve builds them, not taken from its own count: the translation operator set,
// and the rest (GMRES workspace, leaf blocks and pivots, expansions, each translation
// step's look-up of its operator).
struct SolveArrays {
  std::uint64_t operators = 0;
  std::uint64_t rest = 0;
};

SolveArrays solve_arrays(const SolveSetup& s) {
  const BurtonMillerEquation eq = make_burton_miller_equation(s.run, s.state);
  const SolveTreeLimits limits{s.fmm.max_leaf_elements, s.fmm.max_level, s.fmm.ncellmx, s.fmm.nleafmx,
                               std::max(s.fmm.nstk, fmm_least_temp_limit)};
  FmmSystem system =
      plan_fmm_system(s.model, eq, fmm_build_solve_tree(s.model.centroid, {s.model.box_corner, s.model.box_size}, limits),
                      s.fmm.expansion_order, s.fmm.tolerance);
  build_fmm_translations(system);
  const Expansions expansions = make_expansions(system);
  const LeafBlocks blocks = make_leaf_blocks(system.tree);
  const std::vector<Complex> work(static_cast<std::size_t>(*gmres_workspace_length(s.model.nelem, s.fmm.restart)));
  const PlanTranslations& t = system.translations;
  SolveArrays arrays;
  arrays.operators = t.set.memory_bytes();
  arrays.rest = bytes_of(work) + bytes_of(blocks.factors) + bytes_of(blocks.pivots) + bytes_of(expansions.multipole) +
                bytes_of(expansions.local) + bytes_of(expansions.image_local) + bytes_of(t.to_parent) +
                bytes_of(t.from_parent) + bytes_of(t.image_from_parent) + bytes_of(t.partner) +
                bytes_of(t.image_partner);
  return arrays;
}

// The translation operators are counted against the memory left with the other arrays:
// with half of their bytes missing the solve stops before it allocates anything; with room
// for all it solves. Measured on the built arrays, so that a count that forgot the
// operators would go ahead.
TEST(FmmSolve, TranslationOperatorsAreCountedAgainstTheMemoryLeft) {
  set_triangle_rule(3);
  SolveSetup s = setup({"full", false, false, 2}, 3, 1.0);
  s.fmm.tolerance = 1e-4;
  s.fmm.nstk = 0;
  FmmSolveReport plenty;
  const std::vector<Complex> reference = fmm_solution(s, nullptr, &plenty);
  const SolveArrays arrays = solve_arrays(s);
  ASSERT_EQ(arrays.operators, static_cast<std::uint64_t>(plenty.operator_bytes))
      << "the arrays measured here are no longer the solve's";
  ASSERT_GT(arrays.operators, arrays.rest / 2);

  {
    const std::uint64_t short_of_half = arrays.rest + arrays.operators / 2;
    set_available_memory_reading([&] { return short_of_half; });
    std::vector<Complex> u(s.model.nelem);
    std::int64_t nstk_work = s.fmm.nstk;
    testing::internal::CaptureStdout();
    EXPECT_THROW(fmm_solve(s.model, s.run, s.sources, s.state, s.fmm, nstk_work, u), textio::RunStop)
        << "the solve went ahead without room for its translation operators";
    const std::string out = testing::internal::GetCapturedStdout();
    set_available_memory_reading({});
    EXPECT_NE(out.find(" Error encountered in allocating memory!"), std::string::npos) << out;
  }
  const std::uint64_t room = arrays.rest + arrays.operators + (arrays.rest + arrays.operators) / 10;
  set_available_memory_reading([&] { return room; });
  const std::vector<Complex> solved = fmm_solution(s);
  set_available_memory_reading({});
  EXPECT_LT(relative_difference(solved, reference), 1e-5);
}

}  // namespace
}  // namespace orvanta
