// The FMM solve's octree counted before the first frequency: its leaf blocks against the
// temp array that nstk sets (the cell and leaf limits are run end to end on a lattice).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "solver/control/fmm_solve_check.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// `n` centroids in one cell of level 2 of the unit cube, which is a leaf at max_level 2:
// one block of n(n + 1) words.
BoundaryModel one_leaf_of(std::int64_t n) {
  BoundaryModel model;
  model.nelem = n;
  for (std::int64_t i = 0; i < n; ++i) model.centroid.push_back({0.1 + 1e-6 * static_cast<double>(i), 0.1, 0.1});
  model.box_corner = {0.0, 0.0, 0.0};
  model.box_size = 1.0;
  return model;
}

std::optional<std::string> stop_of_check(const BoundaryModel& model, std::int64_t nstk) {
  RunParameters run;
  run.job_type = job_complete;
  run.solver_type = solver_fmm;
  FmmParameters fmm;
  fmm.max_leaf_elements = 100000;
  fmm.max_level = 2;
  fmm.ncellmx = fmm.nleafmx = 1000;
  fmm.nstk = nstk;
  try {
    check_fmm_solve_tree(run, model, fmm);
  } catch (const textio::RunStop& stop) {
    return stop.text;
  }
  return std::nullopt;
}

// The blocks may always take 1e8 words; beyond that, as many as nstk gives.
TEST(FmmSolveCheck, LeafBlocksNeedTheTempArrayOfNstk) {
  const BoundaryModel within_the_floor = one_leaf_of(9999);  // 99,990,000 words
  const BoundaryModel beyond_the_floor = one_leaf_of(10001);  // 100,030,002 words
  EXPECT_EQ(stop_of_check(within_the_floor, 1000), std::nullopt);
  EXPECT_EQ(stop_of_check(beyond_the_floor, 1000),
            " Error in nstk (= 1000) for the FMM solver (must be at least 100030002 for the leaf blocks of this "
            "model); Check input.fmm file. Program stopped!");
  EXPECT_EQ(stop_of_check(beyond_the_floor, 100030001),
            " Error in nstk (= 100030001) for the FMM solver (must be at least 100030002 for the leaf blocks of this "
            "model); Check input.fmm file. Program stopped!");
  EXPECT_EQ(stop_of_check(beyond_the_floor, 100030002), std::nullopt);
}

}  // namespace
}  // namespace orvanta
