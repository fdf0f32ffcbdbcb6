#pragma once
// The fast multipole solve of one frequency: the solve tree and its plan, the right-hand
// side (the known boundary values through one FMM product, the incident fields, the
// frequency's group of input.inc), the leaf-block preconditioner, then restarted GMRES
// with the FMM product until it converges or gives up.
#include <cstdint>
#include <span>
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/fmm_parameters.h"
#include "solver/common/frequency_state.h"
#include "solver/common/incident_sources.h"
#include "solver/common/run_parameters.h"
#include "solver/gmres/gmres.h"

namespace orvanta {

// Wall-clock seconds of the stages of one solve and the sizes behind them, for the
// benchmark.
struct FmmSolveReport {
  double tree = 0.0;             // tree, lists, plan, expansion layout, translation operators, arrays
  double right_hand_side = 0.0;  // the far part of the known values' product, the incident fields
  double near_field = 0.0;       // the near field integrated: its part of that product, the store, the leaf blocks
  double preconditioner = 0.0;   // the leaf blocks factored
  double product_time = 0.0;     // every GMRES product together
  double gmres = 0.0;            // the whole iteration, products included
  std::int64_t products = 0;     // GMRES products
  std::int64_t cells = 0;
  std::int64_t leaves = 0;
  std::int64_t levels = 0;
  std::int64_t direct_pairs = 0;
  std::int64_t translations = 0;       // multipole-to-local translations of the plan
  std::int64_t point_evaluations = 0;  // multipole expansions evaluated at single collocation points
  std::int64_t kept_moment_bytes = 0;  // 0 when the element moments are not kept
  std::int64_t essential_bytes = 0;    // workspace, leaf blocks, expansions and operators, counted first
  std::vector<std::int64_t> level_orders;
  std::int64_t store_words = 0;  // near-field coefficients kept between products
  std::int64_t expansion_words = 0;
  std::int64_t operator_bytes = 0;
};

// Fills `solution` (element order) with the solved value of every element (q for a given
// pressure or impedance, p for a given velocity) when GMRES converges, and returns the
// driver's status (0 converged; otherwise `solution` is untouched and the warning of the
// failed solve has been written). `nstk_work` comes in as the nstk of input.fmm and goes
// out as the near-field budget; fmm.restart may be lowered by the GMRES driver. The
// input.inc values are taken from `sources` when the run uses them. Where the cells are so
// large in wavelengths for expansion_order that most of the matrix would be summed
// directly, the frequency is handed on as a solve that did not converge, with its
// warning. Stops the run on a tree limit, on arrays beyond the memory the machine has, or
// on a point source at a collocation point.
GmresInfo fmm_solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                    const FrequencyState& state, FmmParameters& fmm, std::int64_t& nstk_work,
                    std::span<Complex> solution, FmmSolveReport* report = nullptr);

}  // namespace orvanta
