/*
 * Collects, for one point r /= 0, the Bessel values, their optional derivatives, the harmonics of
 * the direction and the normal projection s. The returned spans point into thread-local storage
 * that the next call on the same thread overwrites.
 */
#include "solver/fmm/regular_wave_terms.h"

#include <cmath>
#include <vector>

#include "solver/fmm/scratch_buffer.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {
namespace {

// Per-thread storage of the terms: grows to the largest order met, then reused.
struct TermStorage {
  std::vector<Complex> j, dj, Y;
};

}  // namespace

RegularWaveTerms compute_regular_wave_terms(std::int64_t p, const Point3& r, Complex k, const Point3* normal) {
  thread_local TermStorage storage;
  const double rho = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  RegularWaveTerms terms;
  terms.order = p;
  terms.inverse_rho = 1.0 / rho;
  terms.factors = &harmonic_factors(p);
  const auto j = scratch(storage.j, p + 1);
  const auto Y = scratch(storage.Y, expansion_size(p));
  // With no normal, dj stays empty and s stays 0.
  if (normal != nullptr) {
    const auto dj = scratch(storage.dj, p + 1);
    compute_spherical_bessel_with_derivatives(p, k * rho, j, dj);
    terms.dj = dj;
    terms.normal = *normal;
    // s is the cosine between the normal and r; for example, r = (0,0,2) and N = (0,0,1) give s =
    // 1.
    terms.s = (terms.normal[0] * r[0] + terms.normal[1] * r[1] + terms.normal[2] * r[2]) * terms.inverse_rho;
  } else {
    compute_spherical_bessel(p, k * rho, j);
  }
  compute_harmonics_of_direction(p, r, Y);
  terms.j = j;
  terms.Y = Y;
  return terms;
}

}  // namespace orvanta
