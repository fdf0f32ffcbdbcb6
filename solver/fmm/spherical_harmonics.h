#pragma once
// Spherical harmonics without any normalising constant beyond the factorial one:
// Y_n^m = sqrt((n-m)!/(n+m)!) P_n^m(cos theta) e^(i m phi) for m >= 0 (P_n^m without the
// Condon-Shortley factor) and Y_n^(-m) = (-1)^m conj(Y_n^m), so that
// P_n(a . b) = sum over m of Y_n^m(a) conj(Y_n^m(b)) for unit vectors a and b.
// Outputs use the expansion layout (expansion_layout.h), (p+1)^2 values.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

// Y_n^m(v) for n = 0..p, scaled by |v|^n (the callers pass unit vectors).
void compute_spherical_harmonics(std::int64_t p, std::span<Complex> Y, const Point3& v);

// Y_n^m of the direction v / |v|, whatever the length of v; v = 0 gives Y_0^0 = 1 and
// zeros. Computed by the normalised Legendre recurrences, which neither overflow nor
// underflow at high orders.
void compute_harmonics_of_direction(std::int64_t p, const Point3& v, std::span<Complex> Y);

}  // namespace orvanta
