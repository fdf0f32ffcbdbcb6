#pragma once
// Runs of the ACA solve on one model, with the console captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aca/aca_fixtures.h"
#include "solver/aca/aca_solve.h"
#include "support/solve_setup.h"

namespace orvanta::test {

// A sphere of radius 1 at ka, every element with normal velocity 1 (q = i omega rho),
// GMRES and the approximation at 1e-6.
inline SolveSetup pulsating_sphere_case(int level, double ka, bool hbie) {
  SolveSetup s{make_boundary_model(make_icosphere(1.0, level)), {}, {}, {}, {}};
  s.state.k = ka;
  s.state.omega = ka * 343.0;
  s.state.hbie_coupling = hbie ? Complex(0.0, -2.0 * s.model.box_size / std::sqrt(double(s.model.nelem))) : Complex{};
  s.model.bc_value.assign(s.model.nelem, Complex(0.0, s.state.omega * 1.2));
  s.fmm.max_leaf_elements = 10;
  s.fmm.tolerance = 1e-6;
  s.fmm.max_iterations = 300;
  s.fmm.ncellmx = 100000;
  s.fmm.nleafmx = 100000;
  s.fmm.restart = 50;
  return s;
}

struct AcaRun {
  std::vector<Complex> solution;
  GmresInfo info;
  std::string console;
  AcaSolveStatistics stats;
};

inline AcaRun run_aca(SolveSetup& s) {
  AcaRun r;
  r.solution.assign(s.model.nelem, Complex{});
  testing::internal::CaptureStdout();
  r.info = aca_solve(s.model, s.run, s.sources, s.state, s.fmm, r.solution, &r.stats);
  r.console = testing::internal::GetCapturedStdout();
  return r;
}

}  // namespace orvanta::test
