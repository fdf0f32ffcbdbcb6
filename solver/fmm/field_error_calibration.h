#pragma once
// The field FMM's estimate (field_error_estimate.h) checked against the direct sums at a
// few points. The estimate adds worst cases, and how far it lies above the errors depends
// on the model: 1e3 to 1e5 times on smooth fields, within 10 to 20 times where a compact
// body sits off the centre of coarse cells, where the field's cancellations leave it much
// weaker than what its points gather. So the run sums a sample of points directly, finds
// the least scale that keeps each sampled error within its scaled estimate (the errors
// far below the accuracy left out, so that rounding and harmless errors scale nothing),
// and hands to the direct evaluation every point whose scaled estimate, times a safety
// factor, exceeds the run's accuracy against the largest value of a column. The sample:
// the points whose estimate is largest against their columns, and points spread evenly
// over the tree, where the estimate's own ranking can miss where it is tightest. Where the
// scaled estimate brings points near that limit, further rounds sum the unflagged points
// nearest it and more spread points, until the scale stops growing.
//
// Where the estimate lies far above the errors the scale is zero and no point changes
// hands. The sample holds a few dozen points, so the check costs a few dozen points'
// direct sums; it finds an error only where the sample or the estimate's shape reaches it.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "solver/common/field_results.h"
#include "solver/fmm/field_error_estimate.h"

namespace orvanta {

// Where this share of the points or more is too weak for the FMM, the direct evaluation
// takes them all: the rest would save at most a tenth of its time, and they are the points
// of a field found too weak almost everywhere that fell just short of the limit.
inline constexpr double weak_share_handed_on = 0.9;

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

struct FieldErrorCalibration {
  std::vector<std::int64_t> beyond;   // the points whose scaled estimate exceeds the accuracy, in point order
  std::vector<std::int64_t> sampled;  // the points summed directly, in point order
  std::vector<Complex> direct_p;      // their direct sums (per point; zero elsewhere)
  std::vector<Complex> direct_dpdn;
  double scale_p = 0.0;     // the estimate's scale for the pressure
  double scale_dpdn = 0.0;  // and for its normal derivative
};

// `tree_order` lists the points in the order of the tree's cells (FieldTree::point_perm),
// so that points evenly spread along it are spread over space. `accuracy` is the run's
// (expansion_accuracy); omega_rou and `scattered` as for points_beyond_share.
// `points_affordable` is the number of points whose direct sums take as long as the FMM
// (the points times the FMM's estimated share of the direct time): the first sample takes
// a small share of them.
FieldErrorCalibration calibrate_field_errors(const FieldErrorBounds& bounds, const FmmFieldValues& fmm,
                                             std::span<const std::int64_t> tree_order, double accuracy,
                                             double omega_rou, bool scattered, double points_affordable,
                                             const DirectPointSums& direct);

}  // namespace orvanta
