#pragma once
// One frequency of one model as the frequency loop hands it to a solve, for the tests
// that run the FMM, ACA and dense solves on it and compare them.
#include <gtest/gtest.h>

#include <vector>

#include "solver/bem/conventional_solve.h"
#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"

namespace orvanta::test {

struct SolveSetup {
  BoundaryModel model;
  RunParameters run;
  FrequencyState state;
  IncidentSources sources;
  FmmParameters fmm;
};

// The dense solve of the setup, its messages captured.
inline std::vector<Complex> dense_solution(const SolveSetup& s) {
  std::vector<Complex> u(s.model.nelem);
  testing::internal::CaptureStdout();
  cbem_solve(s.model, s.run, s.sources, s.state, u);
  testing::internal::GetCapturedStdout();
  return u;
}

}  // namespace orvanta::test
