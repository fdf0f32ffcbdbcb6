#include "solver/fmm/local_expansion_evaluation.h"

#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/scratch_buffer.h"

namespace orvanta {
namespace {

// sum over n = 0..p of (2n+1) sum over m of L_nm W_nm, in ascending n and m.
Complex weighted_sum(std::int64_t p, std::span<const Complex> L, std::span<const Complex> W) {
  Complex total = 0.0;
  for (std::int64_t n = 0; n <= p; ++n) {
    const double weight = static_cast<double>(2 * n + 1);
    for (std::int64_t m = -n; m <= n; ++m) {
      const std::int64_t i = expansion_index(n, m);
      total += L[i] * (weight * W[i]);
    }
  }
  return total;
}

}  // namespace

Complex fmm_evaluate_local_expansion(const LocalExpansion& local, const Point3& r, Complex k,
                                     const EvaluationWeights& weights) {
  thread_local std::vector<Complex> functions;
  const std::int64_t p = local.order;
  const std::span<Complex> W = scratch(functions, expansion_size(p));
  Complex result = 0.0;
  if (weights.value != 0.0) {
    compute_regular_wave_functions(p, r, W, k, 1.0);
    result += weights.value * weighted_sum(p, local.coefficients, W);
  }
  if (weights.derivative != 0.0) {
    compute_regular_wave_function_derivatives(p, r, W, k, 1.0, weights.normal);
    result += weights.derivative * weighted_sum(p, local.coefficients, W);
  }
  return result;
}

}  // namespace orvanta
