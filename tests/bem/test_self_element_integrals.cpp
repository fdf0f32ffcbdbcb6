// Singular self integrals against an independent polar integration about the collocation
// point: over the sub-triangle (x, Vi, Vj) the radial integrals are known in closed form,
//   int_0^rho exp(ikR)/R R dR = (exp(ik rho) - 1)/(ik),
//   f.p. int_0^rho exp(ikR)(1 - ikR)/R^3 R dR = ik - exp(ik rho)/rho,
// and the angular integral is done by composite Simpson along the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "solver/bem/element_integrals.h"
#include "solver/bem/quadrature.h"
#include "solver/bem/self_element_integrals.h"

namespace orvanta {
namespace {

SelfElement scalene_element() {
  SelfElement e;
  e.p1 = {0.2, -0.1, 0.3};
  e.p2 = {1.1, 0.2, 0.1};
  e.p3 = {0.4, 0.8, 0.6};
  const Point3 c = cross(difference(e.p2, e.p1), difference(e.p3, e.p1));
  const double len = std::sqrt(dot(c, c));
  e.normal = {c[0] / len, c[1] / len, c[2] / len};
  e.area = triangle_area(e.p1, e.p2, e.p3);
  for (int d = 0; d < 3; ++d) e.x[d] = (e.p1[d] + e.p2[d] + e.p3[d]) / 3.0;
  return e;
}

// Sum over the three edges of int f(rho(theta)) dtheta, rho the distance from x to the edge.
Complex polar_integral(const SelfElement& e, const std::function<Complex(double)>& f) {
  const Point3 v[3] = {e.p1, e.p2, e.p3};
  Complex total;
  const int intervals = 4000;
  for (int i = 0; i < 3; ++i) {
    const Point3& a = v[i];
    const Point3& b = v[(i + 1) % 3];
    const Point3 edge = difference(b, a);
    auto integrand = [&](double t) {
      const Point3 p = {a[0] + t * edge[0], a[1] + t * edge[1], a[2] + t * edge[2]};
      const Point3 r = difference(p, e.x);
      const double rho2 = dot(r, r);
      const Point3 c = cross(r, edge);
      return f(std::sqrt(rho2)) * (std::sqrt(dot(c, c)) / rho2);
    };
    const double h = 1.0 / intervals;
    Complex sum = integrand(0.0) + integrand(1.0);
    for (int j = 1; j < intervals; ++j) sum += (j % 2 ? 4.0 : 2.0) * integrand(j * h);
    total += sum * (h / 3.0);
  }
  return total;
}

Complex reference_single_layer(const SelfElement& e, Complex k) {
  const Complex ik = Complex(0, 1) * k;
  if (k == Complex{}) return polar_integral(e, [](double rho) { return Complex(rho); }) / four_pi;
  return polar_integral(e, [&](double rho) { return (std::exp(ik * rho) - 1.0) / ik; }) / four_pi;
}

Complex reference_hypersingular(const SelfElement& e, Complex k) {
  const Complex ik = Complex(0, 1) * k;
  return polar_integral(e, [&](double rho) { return ik - std::exp(ik * rho) / rho; }) / four_pi;
}

TEST(SelfElementIntegrals, AgreeWithPolarIntegration) {
  set_triangle_rule(16);
  const SelfElement e = scalene_element();
  // The smooth remainder is taken by the rule, and (cos kR - 1)/R has a cone point at x,
  // so the agreement is that of the rule for it; the static parts are exact.
  struct Case {
    Complex k;
    double tolerance;
  };
  for (const auto& [k, tolerance] : {Case{{0.0, 0.0}, 1e-9}, Case{{1.0, 0.0}, 3e-5}, Case{{3.0, 0.2}, 3e-4}}) {
    SCOPED_TRACE(k);
    Complex single;
    integrate_self_element_single_layer(k, e, single);
    Complex hyper{99.0, 99.0};
    integrate_self_element_hypersingular(k, e, hyper);
    const Complex g = reference_single_layer(e, k);
    const Complex h = reference_hypersingular(e, k);
    EXPECT_LT(std::abs(single - g), tolerance * std::abs(g)) << single << " vs " << g;
    EXPECT_LT(std::abs(hyper - h), tolerance * std::abs(h)) << hyper << " vs " << h;
    // sin(kR)/R is smooth: for a real k the imaginary part is as good as the rule.
    if (k.imag() == 0.0) {
      EXPECT_NEAR(single.imag(), g.imag(), 1e-10);
    }
  }
}

TEST(SelfElementIntegrals, StaticPartsAndRuleLimits) {
  const SelfElement e = scalene_element();
  // k = 0: the quadrature adds nothing; the static hypersingular part is negative.
  set_triangle_rule(8);
  Complex single;
  integrate_self_element_single_layer({}, e, single);
  const TriangleFrame t = build_triangle_frame(e.p1, e.p2, e.normal);
  auto local = [&](const Point3& q) {
    const Point3 d = difference(q, e.p1);
    return Point3{dot(t[0], d), dot(t[1], d), 0.0};
  };
  const double s = integrate_inverse_distance_on_triangle(local(e.x), {local(e.p1), local(e.p2), local(e.p3)});
  EXPECT_EQ(single, Complex(s, 0.0));
  Complex hyper;
  integrate_self_element_hypersingular({}, e, hyper);
  EXPECT_LT(hyper.real(), 0.0);
  EXPECT_EQ(hyper.imag(), 0.0);

  // The single layer adds to its argument, the hypersingular routine overwrites it.
  integrate_self_element_single_layer({}, e, single);
  EXPECT_DOUBLE_EQ(single.real(), 2.0 * s);
  Complex again{5.0, 5.0};
  integrate_self_element_hypersingular({}, e, again);
  EXPECT_EQ(again, hyper);

  // One-point rule: the remainder is taken at R = 0, by its limit.
  set_triangle_rule(1);
  SelfElement at_rule_point = e;
  at_rule_point.x = rule_point(current_triangle_rule(), 0, e.p1, e.p2, e.p3);
  const Complex k(2.0, 0.3);
  Complex g;
  integrate_self_element_single_layer(k, at_rule_point, g);
  Complex g0;
  integrate_self_element_single_layer({}, at_rule_point, g0);
  const Complex ik = Complex(0, 1) * k;
  EXPECT_LT(std::abs(g - (g0 + e.area * ik / four_pi)), 1e-15);
  Complex h;
  integrate_self_element_hypersingular(k, at_rule_point, h);
  Complex h0;
  integrate_self_element_hypersingular({}, at_rule_point, h0);
  const Complex expected = h0 + 0.5 * k * k * g0.real() + e.area * Complex(0, 1) * k * k * k / (3.0 * four_pi);
  EXPECT_LT(std::abs(h - expected), 1e-13 * std::abs(expected));
}

TEST(SelfElementIntegrals, ClosedFormAboveTheTriangle) {
  // The static integral at a height z, foot inside and outside, against a fine rule on
  // a subdivision (the integrand is smooth there).
  const std::array<Point3, 3> v = {Point3{0, 0, 0}, Point3{1.2, 0, 0}, Point3{0.3, 0.9, 0}};
  auto fine = [&](const Point3& p) {
    const TriangleRule rule = make_triangle_rule(16);
    double sum = 0.0;
    const int n = 24;  // n x n grid of sub-triangles
    auto at = [&](double a, double b) {
      return Point3{v[0][0] + a * (v[1][0] - v[0][0]) + b * (v[2][0] - v[0][0]),
                    v[0][1] + a * (v[1][1] - v[0][1]) + b * (v[2][1] - v[0][1]), 0.0};
    };
    const double area = triangle_area(v[0], v[1], v[2]) / (n * n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; i + j < n; ++j) {
        const Point3 corners[2][3] = {{at(double(i) / n, double(j) / n), at(double(i + 1) / n, double(j) / n),
                                       at(double(i) / n, double(j + 1) / n)},
                                      {at(double(i + 1) / n, double(j) / n), at(double(i + 1) / n, double(j + 1) / n),
                                       at(double(i) / n, double(j + 1) / n)}};
        for (int half = 0; half < (i + j + 1 < n ? 2 : 1); ++half) {
          for (std::int64_t q = 0; q < rule.npoints; ++q) {
            const Point3 y = rule_point(rule, q, corners[half][0], corners[half][1], corners[half][2]);
            const Point3 r = difference(y, p);
            sum += area * rule.weight[q] / std::sqrt(dot(r, r));
          }
        }
      }
    }
    return sum / four_pi;
  };
  for (const Point3 p : {Point3{0.5, 0.3, 0.4}, Point3{0.5, 0.3, -0.25}, Point3{1.5, 1.0, 0.3}}) {
    SCOPED_TRACE(p[0] + p[2]);
    EXPECT_NEAR(integrate_inverse_distance_on_triangle(p, v), fine(p), 1e-9);
  }
}

TEST(SelfElementIntegrals, SliverReachingFarOut) {
  // The sliver (0, 0), (L, 0.5), (0, 1), seen from its centroid, is sliced across its
  // long side: each slice's 1/R integral is 2 asinh(half height / distance), and the
  // slices are summed in u = |x - x0| = e^t so that the logarithm at x0 is smooth. A
  // node pulled 1e8 m out of a model makes such an element.
  for (const double L : {3.0, 1e4, 1e8}) {
    SCOPED_TRACE(L);
    const double x0 = L / 3.0;
    auto slices = [&](double side, double u_max) {
      const double t_min = std::log(1e-20);
      const double t_max = std::log(u_max);
      const int intervals = 20000;
      const double h = (t_max - t_min) / intervals;
      auto f = [&](double t) {
        const double u = std::exp(t);
        const double half_height = 0.5 * (1.0 - (x0 + side * u) / L);
        return 2.0 * std::asinh(half_height / u) * u;
      };
      double sum = f(t_min) + f(t_max);
      for (int j = 1; j < intervals; ++j) sum += (j % 2 ? 4.0 : 2.0) * f(t_min + j * h);
      return sum * h / 3.0;
    };
    const double reference = (slices(-1.0, x0) + slices(1.0, L - x0)) / four_pi;
    const std::array<Point3, 3> v = {Point3{0, 0, 0}, Point3{L, 0.5, 0}, Point3{0, 1, 0}};
    const double s = integrate_inverse_distance_on_triangle({x0, 0.5, 0.0}, v);
    EXPECT_TRUE(std::isfinite(s));
    EXPECT_NEAR(s, reference, 1e-9 * reference);
  }
}

}  // namespace
}  // namespace orvanta
