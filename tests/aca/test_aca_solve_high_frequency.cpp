// At kd near 50 (5,120 elements, ka 23.5) a rank fixed at the first steps of every cross
// approximation gives solutions far from the dense solve while GMRES reports convergence;
// with the adaptive steps the ACA solve stays within a per cent of it.
#include <gtest/gtest.h>

#include "aca/solve_fixtures.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

TEST(AcaSolveHighFrequency, PulsatingSphereAtKd50AgreesWithTheDenseSolve) {
  set_triangle_rule(3);
  test::SolveSetup s = test::pulsating_sphere_case(4, 23.5, true);
  s.fmm.max_leaf_elements = 0;
  s.fmm.tolerance = 1e-4;
  const double kd = std::abs(s.model.box_size * s.state.k);
  ASSERT_GT(kd, 45.0);
  ASSERT_LE(kd, 50.0);
  const test::AcaRun aca = test::run_aca(s);
  ASSERT_EQ(aca.info.status, 0);
  EXPECT_EQ(aca_sizes(s.model.nelem, s.model.box_size, s.state.k, s.fmm).rank_limit, 16);
  EXPECT_GT(aca.stats.largest_rank, 16);
  EXPECT_LT(test::relative_difference(aca.solution, test::dense_solution(s)), 1e-2);
}

}  // namespace
}  // namespace orvanta
