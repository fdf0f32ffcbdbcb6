#pragma once
// The ACA solve of one frequency: the collocation system held as a hierarchical matrix
// (cluster tree, dense and cross-approximated blocks), solved by restarted GMRES with the
// matrix diagonal as right preconditioner. The second method of the chain FMM, ACA, dense.
#include <cstdint>
#include <span>

#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"
#include "solver/gmres/gmres.h"

namespace orvanta {

// Leaf size and the steps of every cross approximation taken with evenly spaced rows.
struct AcaSizes {
  std::int64_t leaf_size = 0;
  std::int64_t rank_limit = 0;
};

// Default leaf size L0: 40, 70 from 10,001 elements on, 90 from 50,001; the leaf size is
// the larger of L0 and max_leaf_elements. The rank limit follows kd = |box_size k| with
// L0 (not the raised leaf size): 10 up to kd 20, 2 L0 / 5 up to kd 50, 3 L0 / 5 above,
// raised to expansion_order when that is larger.
AcaSizes aca_sizes(std::int64_t nelem, double box_size, Complex k, const FmmParameters& fmm);

// What a solve found, for the benchmark and the tests (wall-clock seconds).
struct AcaSolveStatistics {
  std::int64_t clusters = 0;
  std::int64_t dense_blocks = 0;
  std::int64_t low_rank_blocks = 0;
  std::int64_t dense_count = 0;          // words of the dense blocks
  std::int64_t lowrank_count = 0;        // words of the admissible blocks at the rank limit
  std::int64_t stored_words = 0;         // words kept by the first product (dense and admissible)
  std::int64_t recomputed_blocks = 0;    // admissible blocks that did not fit the capacity
  std::int64_t admissible_stored_dense = 0;
  double mean_rank = 0.0;                // over the admissible blocks kept as factors
  std::int64_t largest_rank = 0;
  std::int64_t products = 0;             // solver products (the first one included)
  double tree_seconds = 0.0;
  double rhs_seconds = 0.0;
  double first_product_seconds = 0.0;
  double later_products_seconds = 0.0;
  double gmres_seconds = 0.0;            // the whole iteration, products included
};

// Fills `solution` (nelem entries, element order) with the solved value of every element
// (q for a given pressure or impedance, p for a given normal velocity), or with the last
// iterate when GMRES does not converge, and returns the driver's status, iterations and
// workspace length (status 0: converged; otherwise the warning that the conventional BEM
// follows has been written). The input.inc values are taken from `sources` (read for this
// frequency by the caller). `fmm.restart` goes to the GMRES driver, which may lower it for
// the rest of the run; `fmm.tolerance` is both the GMRES tolerance and the accuracy of the
// cross approximation. The tree limits and memory shortages stop the run.
GmresInfo aca_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                    const FrequencyState& state, FmmParameters& fmm, std::span<Complex> solution,
                    AcaSolveStatistics* statistics = nullptr);

}  // namespace orvanta
