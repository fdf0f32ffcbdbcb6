#pragma once
// Evaluation of a local expansion at one point: the field value
// f = sum over n of (2n+1) sum over m of L_nm R_nm(r), its derivative g along a unit normal,
// or the weighted combination c f + beta g that a collocation row needs.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

struct LocalExpansion {
  std::int64_t order = 0;                 // p
  std::span<const Complex> coefficients;  // (p+1)^2
};

// The weights of one evaluation; a part whose weight is exactly zero is not computed
// (a NaN weight counts as not zero), and the normal is then not read.
struct EvaluationWeights {
  double value = 1.0;        // c
  Complex derivative = 0.0;  // beta
  Point3 normal{};
};

// Returns c f + beta g for the point at r = evaluation point - expansion centre.
Complex fmm_evaluate_local_expansion(const LocalExpansion& local, const Point3& r, Complex k,
                                     const EvaluationWeights& weights);

// f and g apart, from one set of Bessel values and harmonics: for a field point that needs
// its pressure and its normal derivative.
struct LocalExpansionValue {
  Complex value;       // f
  Complex derivative;  // g
};
LocalExpansionValue fmm_evaluate_local_expansion_and_derivative(const LocalExpansion& local, const Point3& r,
                                                                Complex k, const Point3& normal);

}  // namespace orvanta
