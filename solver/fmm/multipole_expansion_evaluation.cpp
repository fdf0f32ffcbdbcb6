/*
 * Sums a multipole expansion at a point outside its sources: spherical Hankel functions of k|r|
 * times harmonics of the direction give the field, and with a normal the same terms give its
 * derivative along it. fmm_evaluate_planned_multipoles walks the plan's multipole-to-point list
 * for one target cell and skips sources whose reach test fails for the point. It adds each
 * remaining source's field, and with an image plane also the field at the mirrored point scaled by
 * the plane's coefficient. Per-thread scratch arrays hold the Hankel values and harmonics between
 * calls.
 */
#include "solver/fmm/multipole_expansion_evaluation.h"

#include <cmath>
#include <optional>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_terms.h"
#include "solver/fmm/scratch_buffer.h"
#include "solver/fmm/spherical_bessel.h"
#include "solver/fmm/spherical_harmonics.h"

namespace orvanta {

namespace {

struct TermStorage {
  std::vector<Complex> h, Y;
};

}  // namespace

LocalExpansionValue fmm_evaluate_multipole_expansion(const MultipoleExpansion& multipole, const Point3& r, Complex k,
                                                     const Point3* normal) {
  // thread_local, so parallel callers never share these arrays and each thread reuses its memory
  // across calls.
  thread_local TermStorage storage;
  const std::int64_t p = multipole.order;
  const std::span<const Complex> M = multipole.coefficients;
  // r must not be zero: rho divides s and inverse_rho below, and the Hankel functions are singular
  // at z = 0.
  const double rho = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const Complex z = k * rho;
  // h_(p+1) for the derivative of h_p.
  const auto h = scratch(storage.h, p + 2);
  // Orders 0 to p+1 make p + 2 values.
  compute_spherical_hankel(p + 1, z, h);
  const auto Y = scratch(storage.Y, expansion_size(p));
  compute_harmonics_of_direction(p, r, Y);
  // The angular part of the derivative is that of the regular wave terms (regular_wave_terms.h).
  RegularWaveTerms angular;
  const bool with_derivative = normal != nullptr;
  // Only the members the gamma terms read are filled, and only when a derivative is wanted.
  if (with_derivative) {
    angular.order = p;
    angular.inverse_rho = 1.0 / rho;
    angular.normal = *normal;
    // s is the normal's component along r/|r|. Example: normal (0,0,1) and r = (0,0,2) give s = 1.
    angular.s = ((*normal)[0] * r[0] + (*normal)[1] * r[1] + (*normal)[2] * r[2]) / rho;
    angular.Y = Y;
    angular.factors = &harmonic_factors(p);
  }
  // f = sum (2n+1) h_n S_n, g = sum (2n+1) (k s h_n' S_n + (h_n / |r|) T_n), S_n and T_n the sums
  // over m of M_nm Y_n^m and M_nm Gamma_n^m, the negative degrees from the positive ones.
  LocalExpansionValue sums{};
  for (std::int64_t n = 0; n <= p; ++n) {
    Complex S = M[expansion_index(n, 0)] * Y[expansion_index(n, 0)];
    Complex T = with_derivative ? M[expansion_index(n, 0)] * angular.gamma(n, 0) : Complex{};
    for (std::int64_t m = 1; m <= n; ++m) {
      const Complex up = M[expansion_index(n, m)];
      const Complex down = parity(m) * M[expansion_index(n, -m)];
      const Complex harmonic = Y[expansion_index(n, m)];
      // The m < 0 term uses Y_n^(-m) = (-1)^m conj(Y_n^m); down already carries that sign, so only
      // the positive-m harmonics are needed.
      S += up * harmonic + down * std::conj(harmonic);
      if (with_derivative) {
        const Complex gamma = angular.gamma(n, m);
        T += up * gamma + down * std::conj(gamma);
      }
    }
    const double weight = static_cast<double>(2 * n + 1);
    sums.value += weight * h[n] * S;
    if (with_derivative) {
      // h_n' = h_(n-1) - (n+1)/z h_n, and h_0' = -h_1.
      const Complex dh = n == 0 ? -h[1] : h[n - 1] - static_cast<double>(n + 1) / z * h[n];
      // The radial part gives k s h_n' by the chain rule on h_n(k rho); the angular part enters
      // through T_n scaled by 1/rho.
      sums.derivative += weight * (k * angular.s * dh * S + h[n] * angular.inverse_rho * T);
    }
  }
  return sums;
}

LocalExpansionValue fmm_evaluate_planned_multipoles(const PlannedMultipoles& planned, std::int64_t target,
                                                    const Point3& x, const Point3* normal) {
  const Octree& tree = planned.tree;
  const std::optional<SymmetryPlane>& plane = planned.plan.image_plane;
  Point3 image_x{}, image_normal{};
  if (plane) {
    image_x = mirrored(x, plane->axis);
    if (normal != nullptr) image_normal = mirrored(*normal, plane->axis);
  }
  LocalExpansionValue sum{};
  const CellLists& entries = planned.plan.multipole_to_points;
  for (std::int64_t j = entries.start[target]; j < entries.start[target + 1]; ++j) {
    const std::int64_t s = entries.cells[j];
    const Point3 centre = tree.centre(s);
    // Sources the reach test rejects add nothing to this point, even though the plan lists them
    // for the target.
    if (!reached_by_multipole(planned.plan.multipole_reach[j], centre, x, planned.plan.image_plane)) continue;
    const MultipoleExpansion multipole{planned.layout.order(tree, s),
                                       expansion_block(planned.multipole, planned.layout, tree, s)};
    const LocalExpansionValue at = fmm_evaluate_multipole_expansion(multipole, difference(x, centre), planned.k, normal);
    sum.value += at.value;
    sum.derivative += at.derivative;
    if (!plane) continue;
    // The image sources' field at x equals the real sources' field at x's mirror image, along the
    // mirrored normal.
    const LocalExpansionValue image = fmm_evaluate_multipole_expansion(
        multipole, difference(image_x, centre), planned.k, normal != nullptr ? &image_normal : nullptr);
    sum.value += plane->coefficient * image.value;
    sum.derivative += plane->coefficient * image.derivative;
  }
  return sum;
}

}  // namespace orvanta
