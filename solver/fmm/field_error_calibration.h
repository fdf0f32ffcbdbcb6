#pragma once
// Which points the field FMM hands to the direct evaluation, decided in one place.
//
// The pair plan holds every pair to the run's accuracy against what that pair gathers, so
// where the field is much weaker than what its points gather its errors can be large
// against it. The accuracy is judged against the field's scale: the pressure and the
// normal velocity of one field together, against the larger of the largest |p| and rho c
// times the largest |v| (the total field and, with an incident field, the scattered field
// each against its own). A column that vanishes beside a strong partner (the normal
// velocity on a plane through a pulsating body, where only the boundary solution's own
// asymmetry leaves anything) is held to the accuracy of its partner's scale, as the direct
// evaluation's own rounding and the solve's errors are; where the whole field is weak, both
// columns are weak against what reaches them and the check finds them.
//
// The estimate (field_error_estimate.h) adds worst cases, and how far it lies above the
// errors depends on the model: 1e3 to 1e5 times on smooth fields, within 10 to 20 times
// where a compact body sits off the centre of coarse cells, where the field's
// cancellations leave it much weaker than what its points gather. So the run sums a
// sample of points directly and finds the estimate's factor: the least that keeps each
// sampled error within the estimate times it (the errors far below the accuracy left out,
// so that rounding and harmless errors raise nothing). It hands to the direct evaluation
// every point whose estimate times that factor, times a safety, exceeds the run's accuracy
// against its field's scale; the factor is never taken below a floor, so that an estimate
// far above the accuracy hands its point on whatever the sample finds. The sample: the
// points whose estimate is largest against their field's scale, and points spread evenly
// over the tree, where the estimate's own ranking can miss where it is tightest. Where the
// estimate times the factor brings points near that limit, further rounds sum the
// unflagged points nearest it and more spread points, until the factor stops growing.
// Where nearly every point is handed on, all of them are.
//
// One factor serves every point, so the estimate must count every way the expansions
// miss: a miss it leaves out makes it tight at its point alone, and the factor the sample
// finds elsewhere takes that point far below its error. (A translation from a cell corner
// the estimate once left out lay 4 times above its error at one point of 800, where the
// sample found the estimate 150 to 10,000 times above the rest: the factor of 1.5e-3 left
// that point 14.5 times the accuracy off.)
//
// Where the estimate lies far above the errors the factor is zero and no point changes
// hands. The sample holds a few dozen points, so the check costs a few dozen points'
// direct sums; it finds an error only where the sample or the estimate's shape reaches it.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "solver/common/field_results.h"
#include "solver/fmm/field_error_estimate.h"

namespace orvanta {

// The boundary-integral pressure and its normal derivative at `points` (indices into the
// model's points, and into p and dpdn), as the direct evaluation sums them.
using DirectPointSums =
    std::function<void(std::span<const std::int64_t> points, std::span<Complex> p, std::span<Complex> dpdn)>;

// The FMM's boundary sums at every point, with the completed results whose columns are
// judged.
struct FmmFieldValues {
  std::span<const Complex> sums_p;
  std::span<const Complex> sums_dpdn;
  const FieldResults& field;
};

// What the check needs of the run: its accuracy (expansion_accuracy), the medium that
// turns dp/dn into a velocity (omega rou) and a velocity into the units of a pressure
// (rho c), whether the run has an incident field, whose scattered field is judged too, and
// the number of points whose direct sums take as long as the FMM (the points times the
// FMM's estimated share of the direct time): the first sample takes a small share of them.
struct WeakFieldSettings {
  double accuracy = 0.0;
  double omega_rou = 1.0;
  double rho_c = 1.0;
  bool scattered = false;
  double points_affordable = 0.0;
};

struct FieldErrorCalibration {
  std::vector<std::int64_t> beyond;   // the points the direct evaluation takes, in point order
  bool all_points = false;            // nearly every point was too weak: beyond holds them all
  std::vector<std::int64_t> sampled;  // the points summed directly, in point order
  std::vector<Complex> direct_p;      // their direct sums (per point; zero elsewhere)
  std::vector<Complex> direct_dpdn;
  // The estimate's factor, the least that keeps each sampled error within the estimate
  // times it, as the sample found it: for the pressure and for its normal derivative.
  double estimate_factor_p = 0.0;
  double estimate_factor_dpdn = 0.0;
};

// `tree_order` lists the points in the order of the tree's cells (FieldTree::point_perm),
// so that points evenly spread along it are spread over space.
FieldErrorCalibration calibrate_field_errors(const FieldErrorBounds& bounds, const FmmFieldValues& fmm,
                                             std::span<const std::int64_t> tree_order,
                                             const WeakFieldSettings& settings, const DirectPointSums& direct);

}  // namespace orvanta
