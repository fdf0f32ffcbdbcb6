#include "solver/fmm/translation_operator_set.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "solver/fmm/coaxial_translation.h"
#include "solver/fmm/expansion_tables.h"

namespace orvanta {
namespace {

// The rotation of a key: one representative per line through the origin, and whether the
// shift runs against it.
struct LineOfKey {
  Point3 direction;
  bool reversed = false;
};

// The steps divided by their greatest common divisor, turned so that the first non-zero
// component is positive. An image vector is not a whole number of steps and stands for itself
// (turned the same way). M2M shifts along the reversed vector (from the target centre to the
// source centre).
LineOfKey line_of(const TranslationKey& key, const TranslationGrid& grid) {
  Point3 direction{};
  if (key.image) {
    direction = translation_vector(key, grid);
  } else {
    const std::int64_t divisor = std::gcd(std::gcd(key.steps[0], key.steps[1]), key.steps[2]);
    if (divisor == 0) return {{0.0, 0.0, 1.0}, false};  // coincident centres: any axis serves
    for (int a = 0; a < 3; ++a) direction[a] = static_cast<double>(key.steps[a] / divisor);
  }
  bool reversed = key.kind == TranslationKind::multipole_to_multipole;
  const double leading = direction[0] != 0.0 ? direction[0] : direction[1] != 0.0 ? direction[1] : direction[2];
  if (leading < 0.0) {
    reversed = !reversed;
    for (double& x : direction) x = -x;
  }
  return {direction, reversed};
}

// The length of a key's vector, computed so that vectors of equal length on the grid give the
// same double (the sum of squares in whole steps is exact).
double length_of(const TranslationKey& key, const TranslationGrid& grid) {
  if (!key.image) {
    const std::int64_t squares =
        key.steps[0] * key.steps[0] + key.steps[1] * key.steps[1] + key.steps[2] * key.steps[2];
    return grid.unit * std::sqrt(static_cast<double>(squares));
  }
  Point3 vector = translation_vector(key, grid);
  for (double& x : vector) x = std::abs(x);
  std::sort(vector.begin(), vector.end());
  return std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
}

struct RotationJob {
  Point3 direction;
  std::int64_t order;
};

using CoaxialJob = std::tuple<TranslationKind, std::int64_t, std::int64_t, double>;  // kind, pt, ps, d

CoaxialJob coaxial_job_of(const TranslationKey& key, const TranslationGrid& grid) {
  return {key.kind, key.target_order, key.source_order, length_of(key, grid)};
}

template <typename T>
std::size_t bytes_of(const std::vector<T>& values) {
  return values.capacity() * sizeof(T);
}

}  // namespace

const TranslationOperator* TranslationOperatorSet::find(const TranslationKey& key) const {
  const auto at = std::lower_bound(keys.begin(), keys.end(), key);
  if (at == keys.end() || *at != key) return nullptr;
  return &operators[static_cast<std::size_t>(at - keys.begin())];
}

std::size_t TranslationOperatorSet::memory_bytes() const {
  std::size_t total = bytes_of(keys) + bytes_of(operators) + bytes_of(rotations) + bytes_of(coaxials);
  for (const auto& rotation : rotations) total += bytes_of(rotation.h) + bytes_of(rotation.phase);
  for (const auto& coaxial : coaxials) total += bytes_of(coaxial.blocks);
  return total;
}

namespace {

// The distinct rotations and coaxial coefficient sets that the operators of `keys` (sorted,
// without repeats) share.
struct OperatorJobs {
  std::vector<RotationJob> rotations;  // sorted by direction, each with the largest order along it
  std::vector<CoaxialJob> coaxials;    // sorted
  std::int64_t table_order = 0;
};

OperatorJobs plan_operator_jobs(const std::vector<TranslationKey>& keys, const TranslationGrid& grid) {
  OperatorJobs jobs;
  for (const auto& key : keys) {
    const std::int64_t order = std::max(key.target_order, key.source_order);
    jobs.rotations.push_back({line_of(key, grid).direction, order});
    jobs.coaxials.push_back(coaxial_job_of(key, grid));
    jobs.table_order = std::max(jobs.table_order, order);
  }
  std::sort(jobs.rotations.begin(), jobs.rotations.end(), [](const RotationJob& a, const RotationJob& b) {
    return a.direction != b.direction ? a.direction < b.direction : a.order > b.order;
  });
  jobs.rotations.erase(
      std::unique(jobs.rotations.begin(), jobs.rotations.end(),
                  [](const RotationJob& a, const RotationJob& b) { return a.direction == b.direction; }),
      jobs.rotations.end());
  std::sort(jobs.coaxials.begin(), jobs.coaxials.end());
  jobs.coaxials.erase(std::unique(jobs.coaxials.begin(), jobs.coaxials.end()), jobs.coaxials.end());
  return jobs;
}

void sort_keys(std::vector<TranslationKey>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

}  // namespace

std::size_t translation_operator_set_bytes(std::vector<TranslationKey> keys, const TranslationGrid& grid) {
  sort_keys(keys);
  const OperatorJobs jobs = plan_operator_jobs(keys, grid);
  std::size_t total = keys.size() * (sizeof(TranslationKey) + sizeof(TranslationOperator)) +
                      jobs.rotations.size() * sizeof(RotationCoefficients) +
                      jobs.coaxials.size() * sizeof(CoaxialCoefficients);
  for (const RotationJob& rotation : jobs.rotations) {
    total += static_cast<std::size_t>(rotation.order + 1) * sizeof(Complex) +
             static_cast<std::size_t>(RotationCoefficients::row_start(0, rotation.order + 1)) * sizeof(double);
  }
  for (const auto& [kind, pt, ps, d] : jobs.coaxials) {
    total += static_cast<std::size_t>(weighted_coaxial_coefficient_count(pt, ps)) * sizeof(Complex);
  }
  return total;
}

TranslationOperatorSet build_translation_operator_set(std::vector<TranslationKey> keys, const TranslationGrid& grid,
                                                      Complex k) {
  TranslationOperatorSet set;
  sort_keys(keys);
  set.keys = std::move(keys);
  // The list came with every step's key, repeats included: keep only what the set holds, as
  // translation_operator_set_bytes counts it.
  set.keys.shrink_to_fit();

  // Distinct lines, each with the largest order turned along it; distinct coaxial sets.
  const OperatorJobs jobs = plan_operator_jobs(set.keys, grid);
  const std::vector<RotationJob>& rotation_jobs = jobs.rotations;
  const std::vector<CoaxialJob>& coaxial_jobs = jobs.coaxials;
  const std::int64_t table_order = jobs.table_order;

  const auto tables = build_expansion_tables(table_order);
  set.rotations.resize(rotation_jobs.size());
  set.coaxials.resize(coaxial_jobs.size());
  const auto rotation_count = static_cast<std::int64_t>(rotation_jobs.size());
  const auto job_count = rotation_count + static_cast<std::int64_t>(coaxial_jobs.size());
#pragma omp parallel for schedule(dynamic)
  for (std::int64_t job = 0; job < job_count; ++job) {
    if (job < rotation_count) {
      const RotationJob& rotation = rotation_jobs[job];
      compute_rotation_coefficients(rotation.direction, rotation.order, tables, set.rotations[job]);
    } else {
      const auto& [kind, pt, ps, d] = coaxial_jobs[job - rotation_count];
      compute_translation_coaxial_coefficients(kind, pt, ps, d, k, tables, set.coaxials[job - rotation_count]);
    }
  }

  set.operators.reserve(set.keys.size());
  for (const auto& key : set.keys) {
    const LineOfKey line = line_of(key, grid);
    const auto rotation = std::lower_bound(rotation_jobs.begin(), rotation_jobs.end(), line.direction,
                                           [](const RotationJob& job, const Point3& d) { return job.direction < d; });
    const auto coaxial = std::lower_bound(coaxial_jobs.begin(), coaxial_jobs.end(), coaxial_job_of(key, grid));
    set.operators.push_back({key.kind, key.target_order, key.source_order,
                             &set.rotations[static_cast<std::size_t>(rotation - rotation_jobs.begin())],
                             &set.coaxials[static_cast<std::size_t>(coaxial - coaxial_jobs.begin())],
                             line.reversed});
  }
  return set;
}

}  // namespace orvanta
