#include "solver/fmm/local_expansion_evaluation.h"

#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/regular_wave_terms.h"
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

// At the centre the direction is undefined: the wave functions take their limits.
Complex evaluate_at_centre(const LocalExpansion& local, Complex k, const EvaluationWeights& weights) {
  thread_local std::vector<Complex> functions;
  const std::int64_t p = local.order;
  const std::span<Complex> W = scratch(functions, expansion_size(p));
  Complex result = 0.0;
  if (weights.value != 0.0) {
    compute_regular_wave_functions(p, {0.0, 0.0, 0.0}, W, k, 1.0);
    result += weights.value * weighted_sum(p, local.coefficients, W);
  }
  if (weights.derivative != 0.0) {
    compute_regular_wave_function_derivatives(p, {0.0, 0.0, 0.0}, W, k, 1.0, weights.normal);
    result += weights.derivative * weighted_sum(p, local.coefficients, W);
  }
  return result;
}

}  // namespace

// With the value and the derivative wanted together, one set of Bessel values and harmonics
// serves both: f = sum over n of (2n+1) j_n S_n and
// g = sum over n of (2n+1) (k s j_n' S_n + (j_n / |r|) T_n), where S_n and T_n are the sums over m
// of L_nm conj(Y_n^m) and L_nm conj(Gamma_n^m) (regular_wave_terms.h); the negative degrees
// come from the positive ones by Y_n^(-m) = (-1)^m conj(Y_n^m), and no wave function is stored.
Complex fmm_evaluate_local_expansion(const LocalExpansion& local, const Point3& r, Complex k,
                                     const EvaluationWeights& weights) {
  const bool with_value = weights.value != 0.0;
  const bool with_derivative = weights.derivative != 0.0;
  if (!with_value && !with_derivative) return 0.0;
  if (r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0) return evaluate_at_centre(local, k, weights);

  const std::int64_t p = local.order;
  const std::span<const Complex> L = local.coefficients;
  const RegularWaveTerms terms = compute_regular_wave_terms(p, r, k, with_derivative ? &weights.normal : nullptr);
  Complex f = 0.0;
  Complex g = 0.0;
  for (std::int64_t n = 0; n <= p; ++n) {
    Complex S = L[expansion_index(n, 0)] * std::conj(terms.Y[expansion_index(n, 0)]);
    Complex T = with_derivative ? L[expansion_index(n, 0)] * std::conj(terms.gamma(n, 0)) : Complex{};
    for (std::int64_t m = 1; m <= n; ++m) {
      const Complex up = L[expansion_index(n, m)];
      const Complex down = parity(m) * L[expansion_index(n, -m)];
      const Complex harmonic = terms.Y[expansion_index(n, m)];
      S += up * std::conj(harmonic) + down * harmonic;
      if (with_derivative) {
        const Complex gamma = terms.gamma(n, m);
        T += up * std::conj(gamma) + down * gamma;
      }
    }
    const double weight = static_cast<double>(2 * n + 1);
    f += weight * terms.j[n] * S;
    if (with_derivative) g += weight * (k * terms.s * terms.dj[n] * S + terms.j[n] * terms.inverse_rho * T);
  }
  return (with_value ? weights.value * f : Complex{}) + (with_derivative ? weights.derivative * g : Complex{});
}

}  // namespace orvanta
