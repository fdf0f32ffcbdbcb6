#include "solver/fmm/field_error_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "solver/common/normal_velocity.h"

namespace orvanta {

namespace {

// The full sample: the points whose estimate is largest against their field's scale (and
// the point of each column's largest value), and points spread evenly over the tree. On
// the weak fields measured (a rigid sphere alone and beside a plane at ka 0.001 to 1, its
// points 3 and 7 m away) the estimate lies tightest on clusters of a few dozen points that
// its own ranking puts in the middle: spread points 24 apart in tree order found them, 32
// apart not always.
constexpr std::size_t largest_estimates_sampled = 8;
constexpr std::size_t spread_sampled = 32;
// The first sample takes at most this share of the FMM's own work. A quarter of it comes
// from the largest estimates and the rest is spread, for the reason above; it holds at
// least four points, so that the largest estimate is always among them, with three spread
// over the thirds of the tree. The full sample follows where the first finds an error
// beyond the harmless share below, or both an error above the accuracy over `alert` and an
// estimate that, as tight as at the tightest sampled point and times the safety, would
// reach `at_risk` times the accuracy somewhere. On the benchmarks (uniform spheres and a
// head-like mesh, points near and far) the first sample found errors up to 1/7 of the
// accuracy and estimates reaching up to 1.98 times it; on the weak fields measured where
// the FMM's errors reached the accuracy (a rigid sphere alone at ka 0.01 to 0.3 and below a
// plane of RHCoef -0.5 at ka 0.001 to 0.3), errors of 0.29 times it or more and estimates
// reaching 2.9 times or more. A false alert costs the full sample's time, a few percent of
// the FMM's on the largest benchmarks.
constexpr double first_sample_share = 0.01;
constexpr std::size_t least_first_sample = 4;
constexpr std::size_t first_sample_from_largest = 4;  // a quarter: first / this
constexpr double alert = 32.0;
constexpr double at_risk = 2.0;
// Each further round: the unflagged points nearest their limit, half as many as the spread
// points it adds between those taken before. The rounds stop when the estimate's factor
// stops growing, and after `further_rounds` at the most, so that the check never sums more than
// the full sample and four rounds of 48: some 240 points.
constexpr std::size_t nearest_sampled = spread_sampled / 2;
constexpr int further_rounds = 4;
constexpr std::array<double, further_rounds + 2> spread_offsets{0.5, 0.25, 0.75, 0.125, 0.625, 0.375};
// A sampled error below this share of the accuracy raises no factor: rounding, and errors
// the accuracy allows.
constexpr double harmless_share = 0.25;
// A point goes to the direct evaluation where its estimate times its factor times this
// exceeds the accuracy. An error the factor covers stays within 3/8 of the accuracy, one its estimate
// understates by up to the safety again within the accuracy and a quarter.
constexpr double safety = 8.0;
// Whatever the sample finds, the estimate is taken as lying at most this far above the
// errors: a point whose estimate exceeds 200 times the accuracy against its field's scale
// goes to the direct evaluation. On the benchmarks' spheres (uniform, with shells of points
// close by and grids far away) and head-like mesh it stayed below 75 times the accuracy
// while the errors measured stayed below a third of it; where the field is much weaker
// than what the points gather it lies orders of magnitude above.
constexpr double least_estimate_factor = 1.0 / (200.0 * safety);
// A further round where an unflagged point's estimate times its factor (with the safety) comes this
// near its limit.
constexpr double near_share = 0.5;
// Where this share of the points or more is too weak for the FMM, the direct evaluation
// takes them all: the rest would save at most a tenth of its time, and they are the points
// of a field found too weak almost everywhere that fell just short of the limit.
constexpr double weak_share_handed_on = 0.9;
// A field whose largest value lies below this share of what reaches its points is zero to
// the rounding of either evaluation (the direct sums round to some 1e-14 of what a point
// gathers over thousands of elements): the accuracy against it means nothing there.
constexpr double rounding_share = 1e-12;
// Passes over the points that number fewer than this run on one thread: waking the others
// costs more than the pass.
constexpr std::int64_t points_worth_threads = 20000;

// What a column holds: a pressure, or a normal velocity whose estimate is that of dp/dn,
// and the units that take its estimate and its values to the field's scale.
struct Quantity {
  bool velocity = false;
  double bound_units = 1.0;     // the estimate over this is in the units of the values: omega rou for a velocity
  double pressure_units = 1.0;  // the values times this are in the units of a pressure: rho c for a velocity
};

// The total field (0) or the scattered field (1): each is judged against its own scale.
enum Field : int { total = 0, scattered = 1 };

// One column of the results with the estimate at its points.
struct EstimatedColumn {
  std::span<const Complex> values;
  Quantity quantity;
  Field field = total;
  std::span<const double> bounds;  // those of the pressure, or of dp/dn for a velocity
  std::span<const double> reach;
};

EstimatedColumn estimated_column(std::span<const Complex> values, const Quantity& quantity, Field field,
                                 const FieldErrorBounds& bounds) {
  if (quantity.velocity) return {values, quantity, field, bounds.dpdn, bounds.reach_dpdn};
  return {values, quantity, field, bounds.p, bounds.reach_p};
}

// The columns the accuracy holds for: the total pressure and normal velocity and, where the
// run has an incident field, their scattered parts; the velocity's estimate is that of
// dp/dn over omega rou.
std::vector<EstimatedColumn> estimated_columns(const FieldErrorBounds& bounds, const FieldResults& field,
                                               const WeakFieldSettings& settings) {
  const Quantity pressure{false, 1.0, 1.0};
  const Quantity velocity{true, settings.omega_rou, settings.rho_c};
  std::vector<EstimatedColumn> columns{estimated_column(field.field_p, pressure, total, bounds),
                                       estimated_column(field.field_v, velocity, total, bounds)};
  if (settings.scattered) {
    columns.push_back(estimated_column(field.field_p_scat, pressure, scattered, bounds));
    columns.push_back(estimated_column(field.field_v_scat, velocity, scattered, bounds));
  }
  return columns;
}

// The largest |value| of `column` less `times` its point's estimate (in the units of the
// values), so that an error of up to that cannot make it; with `times` 0 the largest |value|.
double largest_value(const EstimatedColumn& column, double times) {
  const auto n = static_cast<std::int64_t>(column.values.size());
  double largest = 0.0;
#pragma omp parallel for schedule(static) reduction(max : largest) if (n >= points_worth_threads)
  for (std::int64_t i = 0; i < n; ++i) {
    const double value = std::abs(column.values[i]);
    largest = std::max(largest, times == 0.0 ? value : value - times * column.bounds[i] / column.quantity.bound_units);
  }
  return largest;
}

// The most that reaches one of the column's points, in the units of its values.
double largest_reach(const EstimatedColumn& column) {
  const auto n = static_cast<std::int64_t>(column.reach.size());
  double reached = 0.0;
#pragma omp parallel for schedule(static) reduction(max : reached) if (n >= points_worth_threads)
  for (std::int64_t i = 0; i < n; ++i) reached = std::max(reached, column.reach[i] / column.quantity.bound_units);
  return reached;
}

class Calibration {
 public:
  Calibration(const FieldErrorBounds& bounds, const FmmFieldValues& fmm, std::span<const std::int64_t> tree_order,
              const WeakFieldSettings& settings, const DirectPointSums& direct)
      : fmm_(fmm),
        accuracy_(settings.accuracy),
        omega_rou_(settings.omega_rou),
        direct_(direct),
        n_(fmm.field.nfield) {
    for (const EstimatedColumn& c : estimated_columns(bounds, fmm.field, settings)) {
      columns_.push_back({c, largest_value(c, 0.0), largest_reach(c)});
    }
    judge_fields();
    for (const std::int64_t i : tree_order) {
      if (estimated(i)) candidates_.push_back(i);
    }
    in_sample_.assign(static_cast<std::size_t>(n_), false);
    out_.direct_p.assign(static_cast<std::size_t>(n_), Complex{});
    out_.direct_dpdn.assign(static_cast<std::size_t>(n_), Complex{});
  }

  FieldErrorCalibration run(double points_affordable) {
    if (candidates_.empty()) return finish();
    const auto first = static_cast<std::size_t>(std::clamp(first_sample_share * points_affordable,
                                                           double(least_first_sample),
                                                           double(largest_estimates_sampled + spread_sampled)));
    std::vector<std::int64_t> batch = largest_estimates(first / first_sample_from_largest);
    add_spread(batch, first - first / first_sample_from_largest, spread_offsets[0]);
    sum_directly(batch);
    measure();
    std::vector<double> nearness = flag();
    const bool alerted = errs_by(accuracy_ / alert) && tightest_estimate_reaches(at_risk);
    if (out_.estimate_factor_p == 0.0 && out_.estimate_factor_dpdn == 0.0 && !alerted) return finish();
    if (nearly_all_beyond()) return finish();
    batch = largest_estimates(largest_estimates_sampled);
    add_spread(batch, spread_sampled, spread_offsets[1]);
    for (int round = 1;; ++round) {
      sum_directly(batch);
      const double factor_p = out_.estimate_factor_p, factor_dpdn = out_.estimate_factor_dpdn;
      measure();
      nearness = flag();
      const bool grew = out_.estimate_factor_p > factor_p || out_.estimate_factor_dpdn > factor_dpdn;
      if (round > further_rounds || (round > 1 && !grew)) break;
      if (nearly_all_beyond()) break;
      batch = nearest_unflagged(nearness);
      if (batch.empty()) break;
      add_spread(batch, spread_sampled, spread_offsets[static_cast<std::size_t>(round + 1)]);
    }
    return finish();
  }

 private:
  struct Judged {
    EstimatedColumn column;
    double largest = 0.0;      // its largest value, as far as the sample and the estimate tell
    double reached = 0.0;      // the most that reaches one of its points
    double field_scale = 0.0;  // its field's scale, in the units of its values
    // Its field is not zero to rounding against what reaches its points. Its FMM values
    // may be all error: the sample's direct values decide.
    bool judged = false;
  };

  // Each field's columns against one scale: the larger of its pressure's largest value and
  // rho c times its velocity's, in the units of each column.
  void judge_fields() {
    for (const Field field : {total, scattered}) {
      double field_scale = 0.0, reached = 0.0;  // in the units of a pressure
      for (const Judged& j : columns_) {
        if (j.column.field != field) continue;
        field_scale = std::max(field_scale, j.largest * j.column.quantity.pressure_units);
        reached = std::max(reached, j.reached * j.column.quantity.pressure_units);
      }
      for (Judged& j : columns_) {
        if (j.column.field != field) continue;
        j.field_scale = field_scale / j.column.quantity.pressure_units;
        j.judged = field_scale > rounding_share * reached;
      }
    }
  }

  double bound(const Judged& j, std::int64_t i) const { return j.column.bounds[static_cast<std::size_t>(i)]; }
  static double bound_units(const Judged& j) { return j.column.quantity.bound_units; }
  double estimate_factor(const Judged& j) const {
    return j.column.quantity.velocity ? out_.estimate_factor_dpdn : out_.estimate_factor_p;
  }

  bool estimated(std::int64_t i) const {
    return std::ranges::any_of(columns_, [&](const Judged& j) { return j.judged && bound(j, i) > 0.0; });
  }

  // The points whose estimate is largest against their columns' largest values, and the
  // point of each column's largest value, where the FMM's error may be what makes it.
  std::vector<std::int64_t> largest_estimates(std::size_t wanted) const {
    std::vector<double> score(static_cast<std::size_t>(n_), 0.0);
    const auto count_candidates = static_cast<std::int64_t>(candidates_.size());
#pragma omp parallel for schedule(static) if (count_candidates >= points_worth_threads)
    for (std::int64_t k = 0; k < count_candidates; ++k) {
      const std::int64_t i = candidates_[static_cast<std::size_t>(k)];
      for (const Judged& j : columns_) {
        if (!j.judged) continue;
        score[static_cast<std::size_t>(i)] =
            std::max(score[static_cast<std::size_t>(i)], bound(j, i) / (bound_units(j) * j.field_scale));
      }
    }
    std::vector<std::int64_t> ranked = candidates_;
    const std::size_t count = std::min(wanted, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end(),
                      [&](std::int64_t a, std::int64_t b) {
                        const double sa = score[static_cast<std::size_t>(a)], sb = score[static_cast<std::size_t>(b)];
                        return sa > sb || (sa == sb && a < b);
                      });
    ranked.resize(count);
    for (const Judged& j : columns_) {
      if (j.judged) ranked.push_back(largest_candidate(j));
    }
    return ranked;
  }

  // The candidate of the column's largest value, the first in tree order among equals.
  std::int64_t largest_candidate(const Judged& j) const {
    const auto count = static_cast<std::int64_t>(candidates_.size());
    double best = -1.0;
    std::int64_t best_at = 0;
#pragma omp parallel if (count >= points_worth_threads)
    {
      double mine = -1.0;
      std::int64_t mine_at = 0;
#pragma omp for schedule(static) nowait
      for (std::int64_t k = 0; k < count; ++k) {
        const double v = std::abs(j.column.values[static_cast<std::size_t>(candidates_[static_cast<std::size_t>(k)])]);
        if (v > mine) {
          mine = v;
          mine_at = k;
        }
      }
#pragma omp critical
      if (mine > best || (mine == best && mine_at < best_at)) {
        best = mine;
        best_at = mine_at;
      }
    }
    return candidates_[static_cast<std::size_t>(best_at)];
  }

  // `count` points at (j + offset) / count of the way along the tree.
  void add_spread(std::vector<std::int64_t>& batch, std::size_t count, double offset) const {
    const auto n = static_cast<double>(candidates_.size());
    for (std::size_t j = 0; j < count; ++j) {
      const auto at = static_cast<std::size_t>((static_cast<double>(j) + offset) * n / static_cast<double>(count));
      batch.push_back(candidates_[std::min(at, candidates_.size() - 1)]);
    }
  }

  // Whether a sampled point errs by more than `share` of a column's largest value.
  bool errs_by(double share) const {
    for (const std::int64_t i : out_.sampled) {
      for (const Judged& j : columns_) {
        const double error = std::abs(sampled_error(i, j.column.quantity.velocity));
        if (j.judged && error > share * j.field_scale * bound_units(j)) {
          return true;
        }
      }
    }
    return false;
  }

  // Whether the estimate, scaled by the largest ratio of a sampled error to its point's
  // estimate, times the safety, exceeds `share` of the accuracy at some point.
  bool tightest_estimate_reaches(double share) const {
    for (const Judged& j : columns_) {
      if (!j.judged) continue;
      double tightest = 0.0, largest_bound = 0.0;
      for (const std::int64_t i : out_.sampled) {
        const double b = bound(j, i);
        if (b > 0.0) tightest = std::max(tightest, std::abs(sampled_error(i, j.column.quantity.velocity)) / b);
      }
      const auto count = static_cast<std::int64_t>(candidates_.size());
#pragma omp parallel for schedule(static) reduction(max : largest_bound) if (count >= points_worth_threads)
      for (std::int64_t k = 0; k < count; ++k) {
        largest_bound = std::max(largest_bound, bound(j, candidates_[static_cast<std::size_t>(k)]));
      }
      if (safety * tightest * largest_bound > share * accuracy_ * j.field_scale * bound_units(j)) return true;
    }
    return false;
  }

  // Then the direct evaluation takes every point: more samples change nothing.
  bool nearly_all_beyond() const {
    return static_cast<double>(out_.beyond.size()) >= weak_share_handed_on * static_cast<double>(n_);
  }

  FieldErrorCalibration finish() {
    std::sort(out_.sampled.begin(), out_.sampled.end());
    out_.all_points = nearly_all_beyond();
    if (out_.all_points) {
      out_.beyond.resize(static_cast<std::size_t>(n_));
      std::iota(out_.beyond.begin(), out_.beyond.end(), std::int64_t{0});
    }
    return std::move(out_);
  }

  void sum_directly(const std::vector<std::int64_t>& batch) {
    std::vector<std::int64_t> fresh;
    for (const std::int64_t i : batch) {
      if (in_sample_[static_cast<std::size_t>(i)]) continue;
      in_sample_[static_cast<std::size_t>(i)] = true;
      fresh.push_back(i);
    }
    direct_(fresh, out_.direct_p, out_.direct_dpdn);
    out_.sampled.insert(out_.sampled.end(), fresh.begin(), fresh.end());
  }

  // The sampled point's direct sum less the FMM's, of the pressure or of dp/dn.
  Complex sampled_error(std::int64_t i, bool derivative) const {
    const auto at = static_cast<std::size_t>(i);
    return derivative ? out_.direct_dpdn[at] - fmm_.sums_dpdn[at] : out_.direct_p[at] - fmm_.sums_p[at];
  }

  // The columns' largest values, at least those of the sampled points' direct values and
  // of every point's FMM value less its estimate (times the estimate's factor, where that
  // puts it higher), so that an error cannot make them, and from them the fields' scales;
  // then the estimate's factors from the sampled errors beyond the harmless share of the accuracy
  // against the strictest field.
  void measure() {
    for (Judged& j : columns_) {
      const EstimatedColumn& c = j.column;
      double largest = largest_value(c, std::max(1.0, safety * estimate_factor(j)));
      for (const std::int64_t i : out_.sampled) {
        const Complex error = sampled_error(i, c.quantity.velocity);
        const Complex in_values = c.quantity.velocity ? normal_velocity(error, omega_rou_) : error;
        largest = std::max(largest, std::abs(c.values[static_cast<std::size_t>(i)] + in_values));
      }
      j.largest = largest;
    }
    judge_fields();
    double floor_p = std::numeric_limits<double>::infinity(), floor_dpdn = floor_p;
    for (const Judged& j : columns_) {
      if (!j.judged) continue;
      double& floor = j.column.quantity.velocity ? floor_dpdn : floor_p;
      floor = std::min(floor, harmless_share * accuracy_ * j.field_scale * bound_units(j));
    }
    for (const std::int64_t i : out_.sampled) {
      for (const Judged& j : columns_) {
        if (!j.judged) continue;
        const double b = bound(j, i);
        if (!(b > 0.0)) continue;
        const double floor = j.column.quantity.velocity ? floor_dpdn : floor_p;
        double& factor = j.column.quantity.velocity ? out_.estimate_factor_dpdn : out_.estimate_factor_p;
        factor = std::max(factor, (std::abs(sampled_error(i, j.column.quantity.velocity)) - floor) / b);
      }
    }
  }

  // The points whose estimate times its factor, the factor at least least_estimate_factor,
  // exceeds the limit of a column, and for every other point how near its limit it comes by
  // the factor the sample found
  // (its largest share of one).
  std::vector<double> flag() {
    out_.beyond.clear();
    std::vector<double> nearness(static_cast<std::size_t>(n_), 0.0);
#pragma omp parallel for schedule(static) if (n_ >= points_worth_threads)
    for (std::int64_t i = 0; i < n_; ++i) {
      double near = 0.0, beyond = 0.0;
      for (const Judged& j : columns_) {
        if (!j.judged) continue;
        const double estimate = safety * estimate_factor(j) * bound(j, i) / bound_units(j);
        const double floored =
            safety * std::max(estimate_factor(j), least_estimate_factor) * bound(j, i) / bound_units(j);
        if (floored == 0.0) continue;
        near = std::max(near, estimate / (accuracy_ * j.field_scale));
        beyond = std::max(beyond, floored / (accuracy_ * j.field_scale));
      }
      nearness[static_cast<std::size_t>(i)] = beyond > 1.0 ? beyond : near;
    }
    for (std::int64_t i = 0; i < n_; ++i) {
      if (nearness[static_cast<std::size_t>(i)] > 1.0) out_.beyond.push_back(i);
    }
    return nearness;
  }

  std::vector<std::int64_t> nearest_unflagged(const std::vector<double>& nearness) const {
    std::vector<std::int64_t> near;
    for (const std::int64_t i : candidates_) {
      const double share = nearness[static_cast<std::size_t>(i)];
      if (!in_sample_[static_cast<std::size_t>(i)] && share >= near_share && share <= 1.0) near.push_back(i);
    }
    const std::size_t count = std::min(nearest_sampled, near.size());
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(count), near.end(),
                      [&](std::int64_t a, std::int64_t b) {
                        const double sa = nearness[static_cast<std::size_t>(a)];
                        const double sb = nearness[static_cast<std::size_t>(b)];
                        return sa > sb || (sa == sb && a < b);
                      });
    near.resize(count);
    return near;
  }

  const FmmFieldValues& fmm_;
  double accuracy_;
  double omega_rou_;
  const DirectPointSums& direct_;
  std::int64_t n_;
  std::vector<Judged> columns_;
  std::vector<std::int64_t> candidates_;  // the points some expansion reaches, in tree order
  std::vector<bool> in_sample_;
  FieldErrorCalibration out_;
};

}  // namespace

FieldErrorCalibration calibrate_field_errors(const FieldErrorBounds& bounds, const FmmFieldValues& fmm,
                                             std::span<const std::int64_t> tree_order,
                                             const WeakFieldSettings& settings, const DirectPointSums& direct) {
  return Calibration(bounds, fmm, tree_order, settings, direct).run(settings.points_affordable);
}

}  // namespace orvanta
