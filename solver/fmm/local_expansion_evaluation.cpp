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

// f and g of the expansion at r (g only when `normal` is given). At the centre the direction
// is undefined and the wave functions take their limits.
LocalExpansionValue sum_expansion(const LocalExpansion& local, const Point3& r, Complex k, const Point3* normal) {
  const std::int64_t p = local.order;
  const std::span<const Complex> L = local.coefficients;
  if (r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0) {
    thread_local std::vector<Complex> functions;
    const std::span<Complex> W = scratch(functions, expansion_size(p));
    LocalExpansionValue sums{};
    compute_regular_wave_functions(p, r, W, k, 1.0);
    sums.value = weighted_sum(p, L, W);
    if (normal != nullptr) {
      compute_regular_wave_function_derivatives(p, r, W, k, 1.0, *normal);
      sums.derivative = weighted_sum(p, L, W);
    }
    return sums;
  }
  // f = sum over n of (2n+1) j_n S_n and g = sum over n of (2n+1) (k s j_n' S_n + (j_n / |r|) T_n),
  // where S_n and T_n are the sums over m of L_nm conj(Y_n^m) and L_nm conj(Gamma_n^m)
  // (regular_wave_terms.h); the negative degrees come from the positive ones by
  // Y_n^(-m) = (-1)^m conj(Y_n^m), and no wave function is stored.
  const bool with_derivative = normal != nullptr;
  const RegularWaveTerms terms = compute_regular_wave_terms(p, r, k, normal);
  LocalExpansionValue sums{};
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
    sums.value += weight * terms.j[n] * S;
    if (with_derivative) {
      sums.derivative += weight * (k * terms.s * terms.dj[n] * S + terms.j[n] * terms.inverse_rho * T);
    }
  }
  return sums;
}

}  // namespace

// With the value and the derivative wanted together, one set of Bessel values and harmonics
// serves both.
Complex fmm_evaluate_local_expansion(const LocalExpansion& local, const Point3& r, Complex k,
                                     const EvaluationWeights& weights) {
  const bool with_value = weights.value != 0.0;
  const bool with_derivative = weights.derivative != 0.0;
  if (!with_value && !with_derivative) return 0.0;
  const LocalExpansionValue sums = sum_expansion(local, r, k, with_derivative ? &weights.normal : nullptr);
  return (with_value ? weights.value * sums.value : Complex{}) +
         (with_derivative ? weights.derivative * sums.derivative : Complex{});
}

LocalExpansionValue fmm_evaluate_local_expansion_and_derivative(const LocalExpansion& local, const Point3& r,
                                                                Complex k, const Point3& normal) {
  return sum_expansion(local, r, k, &normal);
}

}  // namespace orvanta
