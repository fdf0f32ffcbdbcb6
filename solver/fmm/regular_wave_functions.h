#pragma once
// Regular wave functions R_nm(r) = c j_n(k|r|) conj(Y_n^m(r/|r|)) about an expansion
// centre, their derivatives along a unit normal, and the seeds of the coaxial translation
// of regular expansions. k is the complex wave number, c a complex factor. Outputs use
// the expansion layout, (p+1)^2 values, and are overwritten in full. Reentrant.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

// R_nm(r) for n = 0..p. At r = 0: R_00 = c, every other value 0.
void compute_regular_wave_functions(std::int64_t p, const Point3& r, std::span<Complex> R, Complex k, Complex c);

// dR_nm(r) = (normal . grad) R_nm(r). At r = 0 the exact limit: only order 1 survives,
// dR_1m = c (k/3) conj(Y_1^m(normal)).
void compute_regular_wave_function_derivatives(std::int64_t p, const Point3& r, std::span<Complex> dR, Complex k,
                                               Complex c, const Point3& normal);

// M_nm += a R_nm(r) + b dR_nm(r) along `normal`, with a = value_factor and b = derivative_factor:
// the moments of a rule point that carries a single- and a double-layer density, from one set
// of Bessel values and harmonics. A zero factor skips its part (and the normal is then not
// read); r = 0 takes the limits above.
void add_regular_wave_functions_and_derivatives(std::int64_t p, const Point3& r, std::span<Complex> M, Complex k,
                                                Complex value_factor, Complex derivative_factor,
                                                const Point3& normal);

// The two seed vectors of a coaxial shift over d = |t|: A[n(n+1)] = sqrt(2n+1) j_n(kd),
// B[n(n+1)] = (-1)^n A[n(n+1)], every entry with m /= 0 zero.
void fmm_set_coaxial_seeds(std::int64_t p, const Point3& t, std::span<Complex> A, std::span<Complex> B, Complex k);

}  // namespace orvanta
