#pragma once
// Spherical Bessel functions j_n and spherical Hankel functions of the first kind
// h_n = j_n + i y_n of one complex argument. The argument is always the complex wave
// number times a distance, so damped media give complex arguments; real ones are the
// special case. All routines are reentrant and allocate nothing.
#include <cstdint>
#include <span>

#include "solver/common/geometry_types.h"

namespace orvanta {

// j[l] = j_l(z) for l = 0..n; `j` holds at least n + 1 values.
void compute_spherical_bessel(std::int64_t n, Complex z, std::span<Complex> j);

// As compute_spherical_bessel, and dj[l] = j_l'(z), the derivative with respect to z.
// At z = 0 the derivatives take their limits: j_1'(0) = 1/3, every other one 0.
void compute_spherical_bessel_with_derivatives(std::int64_t n, Complex z, std::span<Complex> j,
                                               std::span<Complex> dj);

// h[l] = h_l(z) = j_l(z) + i y_l(z) for l = 0..n. Where |z| < 1e-60 (the wave number 0)
// y_l is replaced by -1e300 for every l, so the result stays finite.
void compute_spherical_hankel(std::int64_t n, Complex z, std::span<Complex> h);

// About how long the routines above take for the orders up to n at z, in steps of the
// continued fraction (some 50 ns; a step of recurrence takes a fifth of one): what the
// radial functions cost, for the estimates that weigh expansions against direct sums. Up
// to |z| = 1000 the fraction takes about |z| - n steps beyond the orders.
double spherical_bessel_steps(std::int64_t n, Complex z);

}  // namespace orvanta
