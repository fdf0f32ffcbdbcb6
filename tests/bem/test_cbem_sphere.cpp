// The conventional solve against the physics of spheres. Mesh convention: element normals
// point INTO the body, and a given normal velocity v is measured along them, so a sphere
// whose surface moves outwards with speed V has v = -V. The pulsating-sphere closed form
// p(r) = rho c v (ik a^2/(1 - ik a)) exp(ik(r - a))/r is written with that v (its sign
// follows from -i omega rho v_r = -dp/dr with v_r = -v).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

constexpr double rho = 1.2;
constexpr double c = 343.0;
const Complex i_unit{0.0, 1.0};

struct SphereCase {
  BoundaryModel model;
  RunParameters run;
  FrequencyState state;
  IncidentSources sources;
};

SphereCase sphere_case(int level, double ka, bool hbie, double radius = 1.0) {
  SphereCase s{test::make_boundary_model(test::make_icosphere(radius, level)), {}, {}, {}};
  s.run.problem_space = full_space;
  s.state.k = ka / radius;
  s.state.omega = s.state.k.real() * c;
  s.state.cbie_weight = 1.0;
  s.state.hbie_coupling = hbie ? Complex(0.0, -2.0 * s.model.box_size / std::sqrt(double(s.model.nelem))) : Complex{};
  return s;
}

std::vector<Complex> solve(const SphereCase& s) {
  std::vector<Complex> solution(s.model.nelem);
  testing::internal::CaptureStdout();
  cbem_solve(s.model, s.run, s.sources, s.state, solution);
  testing::internal::GetCapturedStdout();
  return solution;
}

// Largest relative error of the element pressures of a pulsating sphere (v = 1).
double pulsating_sphere_error(int level, double ka, bool hbie) {
  SphereCase s = sphere_case(level, ka, hbie);
  const Complex q = i_unit * s.state.omega * rho * 1.0;
  s.model.bc_value.assign(s.model.nelem, q);
  const std::vector<Complex> p = solve(s);
  const Complex ik = i_unit * s.state.k;
  const Complex exact = rho * c * 1.0 * ik / (1.0 - ik);
  double worst = 0.0;
  for (const Complex value : p) worst = std::max(worst, std::abs(value - exact) / std::abs(exact));
  return worst;
}

// Both forms converge with the default rule. The hypersingular rows integrate 1/R^3 over
// the neighbours of the collocation element; without the near-singular integration that
// quadrature error stays the same under refinement and holds the HBIE error near 1e-2.
TEST(CbemSphere, PulsatingSphereMatchesClosedFormAndConverges) {
  set_triangle_rule(8);
  for (const bool hbie : {false, true}) {
    SCOPED_TRACE(hbie ? "HBIE" : "CBIE");
    const double coarse = pulsating_sphere_error(2, 1.0, hbie);
    const double fine = pulsating_sphere_error(3, 1.0, hbie);
    EXPECT_LT(fine, 0.005);
    EXPECT_LT(fine, 0.4 * coarse);
  }
}

// Spherical Hankel functions of the first kind h_0..h_nmax at x.
std::vector<Complex> spherical_hankel(int nmax, double x) {
  std::vector<Complex> h(nmax + 2);
  const Complex e = std::exp(i_unit * x);
  h[0] = -i_unit * e / x;
  h[1] = -e * (x + i_unit) / (x * x);
  for (int n = 1; n <= nmax; ++n) h[n + 1] = double(2 * n + 1) / x * h[n] - h[n - 1];
  return h;
}

// Total surface pressure of a rigid sphere in the unit plane wave exp(ikz):
// p(a, theta) = (i/(ka)^2) sum i^n (2n+1) P_n(cos theta)/h_n'(ka).
Complex rigid_sphere_pressure(double ka, double cos_theta) {
  const int nmax = 40;
  const std::vector<Complex> h = spherical_hankel(nmax + 1, ka);
  Complex sum;
  double p_prev = 1.0, p_n = cos_theta;
  Complex i_pow = 1.0;
  for (int n = 0; n <= nmax; ++n) {
    const double legendre = n == 0 ? 1.0 : p_n;
    const Complex dh = n == 0 ? -h[1] : h[n - 1] - double(n + 1) / ka * h[n];
    sum += i_pow * double(2 * n + 1) * legendre / dh;
    if (n >= 1) {
      const double next = ((2 * n + 1) * cos_theta * p_n - n * p_prev) / (n + 1);
      p_prev = p_n;
      p_n = next;
    }
    i_pow *= i_unit;
  }
  return i_unit / (ka * ka) * sum;
}

double rigid_sphere_error(int level, double ka, bool hbie) {
  SphereCase s = sphere_case(level, ka, hbie);
  s.sources.nplane = 1;
  s.sources.plane_amplitude = {1.0};
  s.sources.plane_direction = {{0.0, 0.0, 1.0}};
  const std::vector<Complex> p = solve(s);
  double worst = 0.0;
  for (std::int64_t e = 0; e < s.model.nelem; ++e) {
    const Point3& x = s.model.centroid[e];
    const double cos_theta = x[2] / std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const Complex exact = rigid_sphere_pressure(ka, cos_theta);
    worst = std::max(worst, std::abs(p[e] - exact) / std::abs(exact));
  }
  return worst;
}

TEST(CbemSphere, RigidSphereScatteringMatchesSeries) {
  set_triangle_rule(8);
  EXPECT_LT(rigid_sphere_error(3, 1.0, false), 0.02);
  EXPECT_LT(rigid_sphere_error(3, 2.0, true), 0.02);
}

// At ka = pi the interior Dirichlet problem resonates: the conventional equation alone
// has no unique solution near there and its error does not go away under refinement; the
// Burton-Miller combination stays accurate and converges.
TEST(CbemSphere, IrregularFrequencyNeedsHbie) {
  set_triangle_rule(8);
  const double ka = std::numbers::pi;
  const double hbie_coarse = pulsating_sphere_error(2, ka, true);
  const double hbie_fine = pulsating_sphere_error(3, ka, true);
  const double plain_coarse = pulsating_sphere_error(2, ka, false);
  const double plain_fine = pulsating_sphere_error(3, ka, false);
  EXPECT_LT(hbie_fine, 0.03);
  EXPECT_LT(hbie_fine, 0.7 * hbie_coarse);
  EXPECT_GT(plain_fine, 3.0 * hbie_fine);
  EXPECT_GT(plain_fine, 0.9 * plain_coarse);
}

}  // namespace
}  // namespace orvanta
