// Regular element integrals against kernels formed independently by finite differences
// of G, and the half-space image rule.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "bem/close_targets.h"
#include "solver/bem/element_integrals.h"
#include "solver/bem/quadrature.h"
#include "solver/bem/self_element_integrals.h"

namespace orvanta {
namespace {

const Complex k{2.0, 0.15};

Complex green(const Point3& x, const Point3& y) {
  const Point3 r = difference(y, x);
  const double R = std::sqrt(dot(r, r));
  return std::exp(Complex(0.0, 1.0) * k * R) / (four_pi * R);
}

Point3 shifted(const Point3& p, const Point3& dir, double h) {
  return {p[0] + h * dir[0], p[1] + h * dir[1], p[2] + h * dir[2]};
}

// The four integrals with the kernels taken as difference quotients of G.
ElementKernelIntegrals finite_difference_integrals(const KernelTarget& t, const SourceTriangle& e) {
  const TriangleRule& rule = current_triangle_rule();
  const double h = 1e-4;
  ElementKernelIntegrals sums;
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    const Point3 y = rule_point(rule, q, e.p1, e.p2, e.p3);
    const double w = e.area * rule.weight[q];
    const Point3& nx = t.normal;
    const Point3& ny = e.normal;
    sums.single_layer += w * green(t.x, y);
    sums.double_layer += w * (green(t.x, shifted(y, ny, h)) - green(t.x, shifted(y, ny, -h))) / (2 * h);
    sums.adjoint += w * (green(shifted(t.x, nx, h), y) - green(shifted(t.x, nx, -h), y)) / (2 * h);
    sums.hypersingular +=
        w *
        (green(shifted(t.x, nx, h), shifted(y, ny, h)) - green(shifted(t.x, nx, h), shifted(y, ny, -h)) -
         green(shifted(t.x, nx, -h), shifted(y, ny, h)) + green(shifted(t.x, nx, -h), shifted(y, ny, -h))) /
        (4 * h * h);
  }
  return sums;
}

SourceTriangle tilted_triangle() {
  SourceTriangle e;
  e.p1 = {0.1, -0.2, 0.05};
  e.p2 = {0.9, 0.1, -0.1};
  e.p3 = {0.3, 0.7, 0.2};
  const Point3 c = cross(difference(e.p2, e.p1), difference(e.p3, e.p1));
  const double len = std::sqrt(dot(c, c));
  e.normal = {c[0] / len, c[1] / len, c[2] / len};
  e.area = triangle_area(e.p1, e.p2, e.p3);
  return e;
}

void expect_close(Complex a, Complex b, double tol) {
  EXPECT_LT(std::abs(a - b), tol * (1.0 + std::abs(b))) << a << " vs " << b;
}

TEST(ElementIntegrals, KernelsMatchDerivativesOfG) {
  set_triangle_rule(16);
  const SourceTriangle e = tilted_triangle();
  const double s = 1.0 / std::sqrt(3.0);
  const KernelTarget targets[] = {{{0.4, 0.1, 0.9}, {s, s, s}}, {{-0.7, 0.3, -0.4}, {0.0, 0.6, 0.8}}};
  for (const auto& t : targets) {
    const ElementKernelIntegrals got = integrate_element_kernels_full_space(t, e, k);
    const ElementKernelIntegrals ref = finite_difference_integrals(t, e);
    expect_close(got.single_layer, ref.single_layer, 1e-12);
    expect_close(got.double_layer, ref.double_layer, 1e-7);
    expect_close(got.adjoint, ref.adjoint, 1e-7);
    expect_close(got.hypersingular, ref.hypersingular, 1e-5);
  }
  // Without the hypersingular equation only I1 and I2 are formed.
  const ElementKernelIntegrals plain = integrate_element_kernels_full_space(targets[0], e, k, false);
  EXPECT_EQ(plain.adjoint, Complex{});
  EXPECT_EQ(plain.hypersingular, Complex{});
}

TEST(ElementIntegrals, TargetInThePlaneAndOnTheElement) {
  set_triangle_rule(8);
  SourceTriangle e{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5};
  const KernelTarget in_plane{{2.0, 1.5, 0.0}, {0, 0, 1}};
  const ElementKernelIntegrals in = integrate_element_kernels_full_space(in_plane, e, k);
  EXPECT_EQ(in.double_layer, Complex{});
  EXPECT_EQ(in.adjoint, Complex{});
  EXPECT_NE(in.hypersingular, Complex{});

  // A target on the element itself, at the one-point rule's point: the pieces around it are
  // split as deep as allowed, and the rule points that meet it (exactly or to rounding) add
  // nothing. The weakly singular single layer comes out near the element's own integral
  // instead of blowing up, and nothing is NaN.
  set_triangle_rule(1);
  const KernelTarget centroid{rule_point(current_triangle_rule(), 0, e.p1, e.p2, e.p3), {0, 0, 1}};
  const ElementKernelIntegrals at = integrate_element_kernels_full_space(centroid, e, k);
  Complex self;
  integrate_self_element_single_layer(k, {e.p1, e.p2, e.p3, e.normal, e.area, centroid.x}, self);
  EXPECT_LT(std::abs(at.single_layer - self), 0.2 * std::abs(self)) << at.single_layer << " vs " << self;
  EXPECT_EQ(at.double_layer, Complex{});
  EXPECT_EQ(at.adjoint, Complex{});
  EXPECT_TRUE(std::isfinite(at.hypersingular.real()) && std::isfinite(at.hypersingular.imag()));
  set_triangle_rule(8);
}

// Near targets against the static kernel (k = 0) in closed form. For a triangle in the
// plane z = 0 with normal +z and a target x = (x0, y0, z) with the same normal, the four
// integrals are S, -S', S' and -S'' of S(z) = (1/(4 pi)) int dA/|y - x|, whose closed form
// is differentiated numerically in z.
struct NearCase {
  const char* name;
  Point3 x;
  double tolerance;  // relative, on each of the four integrals
};

void PrintTo(const NearCase& c, std::ostream* os) { *os << c.name; }

class NearTargets : public testing::TestWithParam<NearCase> {};

double static_single_layer(const std::array<Point3, 3>& v, double x0, double y0, double z) {
  return integrate_inverse_distance_on_triangle({x0, y0, z}, v);
}

TEST_P(NearTargets, MatchTheStaticClosedForm) {
  set_triangle_rule(8);
  const std::array<Point3, 3> v = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0.3, 0.8, 0}};
  const SourceTriangle e{v[0], v[1], v[2], {0, 0, 1}, triangle_area(v[0], v[1], v[2])};
  const NearCase& c = GetParam();
  const auto s = [&](double z) { return static_single_layer(v, c.x[0], c.x[1], z); };
  // Fourth-order central differences with a step small against the height.
  const double z = c.x[2];
  const double h = z / 64.0;
  const double s0 = s(z), s1 = s(z + h), s2 = s(z + 2 * h), m1 = s(z - h), m2 = s(z - 2 * h);
  const double ds = (m2 - 8 * m1 + 8 * s1 - s2) / (12 * h);
  const double d2s = (-m2 + 16 * m1 - 30 * s0 + 16 * s1 - s2) / (12 * h * h);

  const ElementKernelIntegrals got = integrate_element_kernels_full_space({c.x, {0, 0, 1}}, e, Complex{});
  EXPECT_LT(std::abs(got.single_layer - s0), c.tolerance * std::abs(s0)) << got.single_layer << " vs " << s0;
  EXPECT_LT(std::abs(got.double_layer + ds), c.tolerance * std::abs(ds)) << got.double_layer << " vs " << -ds;
  EXPECT_LT(std::abs(got.adjoint - ds), c.tolerance * std::abs(ds)) << got.adjoint << " vs " << ds;
  EXPECT_LT(std::abs(got.hypersingular + d2s), c.tolerance * std::abs(d2s)) << got.hypersingular << " vs " << -d2s;
}

INSTANTIATE_TEST_SUITE_P(
    ElementIntegrals, NearTargets,
    testing::Values(NearCase{"AboveTheCentroidAtATenth", {0.43, 0.27, 0.1}, 1e-3},
                    NearCase{"AboveTheCentroidAtAThirtieth", {0.43, 0.27, 0.03}, 1e-2},
                    NearCase{"AboveAVertex", {0.02, 0.01, 0.05}, 1e-3},
                    NearCase{"BesideAnEdge", {0.5, -0.05, 0.02}, 1e-3},
                    NearCase{"OneSizeAway", {0.5, 0.3, 1.0}, 1e-4}),
    [](const testing::TestParamInfo<NearCase>& info) { return std::string(info.param.name); });

// Targets from a tenth to a ten-thousandth of the element's size above its interior, the
// middle of an edge and a vertex, against an adaptive reference (bem/close_targets.h).
TEST(ElementIntegrals, CloseTargetsFollowTheirDistance) {
  const SourceTriangle e = test::close_target_element();
  const Complex k = test::close_target_wave_number;
  for (const test::TargetFoot& foot : test::close_target_feet) {
    std::int64_t farther_pieces = 1;
    for (double height : test::close_target_heights) {
      const KernelTarget target = test::close_target(foot, height);
      // Only the pieces near the target split: the count grows with the depth the height
      // asks for (to some 1,200 at a ten-thousandth), not with its power of four.
      const std::int64_t pieces = count_near_pieces(target, e);
      EXPECT_GE(pieces, farther_pieces) << foot.name << " at " << height;
      EXPECT_LT(pieces, 2000) << foot.name << " at " << height;
      farther_pieces = pieces;
      const test::IntegralEstimate reference =
          test::AdaptiveReference(target, e.normal, k).integrate(test::close_target_triangle);
      // The 64-point rule: every integral within 1e-5 of its value. The 6-point rule of the
      // examples: within 1e-5 of the integral of the integrand's modulus, the size of the
      // contributions. Above the interior the hypersingular one is the small difference of
      // contributions of the order of 1/height, and its error grows with them.
      for (std::int64_t rule_id : {16, 8}) {
        set_triangle_rule(rule_id);
        const std::array<Complex, 4> got = test::four_integrals(integrate_element_kernels_full_space(target, e, k));
        for (int i = 0; i < 4; ++i) {
          const double size_of_value = rule_id == 16 ? std::abs(reference.value[i]) : reference.magnitude[i];
          EXPECT_LT(std::abs(got[i] - reference.value[i]), 1e-5 * size_of_value)
              << test::four_integral_names[i] << " above the " << foot.name << " at " << height << ", rule "
              << rule_id << ": " << got[i] << " vs " << reference.value[i];
        }
      }
    }
  }
  set_triangle_rule(8);
}

// Beyond the near distance an element keeps the plain rule, term for term.
TEST(ElementIntegrals, FarTargetsKeepThePlainRule) {
  set_triangle_rule(8);
  const SourceTriangle e = tilted_triangle();
  const ElementRulePoints points = element_rule_points(e);
  const double reach = std::sqrt(points.near_radius_squared);
  const KernelTarget far{{points.centroid[0], points.centroid[1] + 1.01 * reach, points.centroid[2]}, {0, 1, 0}};
  ElementKernelIntegrals plain;
  for (std::int64_t q = 0; q < points.count; ++q) {
    accumulate_kernel_point(points.y[q], e.normal, far, points.w[q], k, k * k, true, plain);
  }
  const ElementKernelIntegrals got = integrate_element_kernels_full_space(far, e, k);
  EXPECT_EQ(count_near_pieces(far, e), 1);
  EXPECT_EQ(got.single_layer, plain.single_layer);
  EXPECT_EQ(got.double_layer, plain.double_layer);
  EXPECT_EQ(got.adjoint, plain.adjoint);
  EXPECT_EQ(got.hypersingular, plain.hypersingular);
}

TEST(ElementIntegrals, HalfSpaceAddsTheMirroredTarget) {
  set_triangle_rule(8);
  const SourceTriangle e = tilted_triangle();
  const Point3 normal{0.0, 0.6, 0.8};
  for (int axis = 0; axis < 3; ++axis) {
    // A target far from the element, and one whose image lies just off the element (so
    // that the image term is integrated over pieces like a near target).
    for (const Point3& x : {Point3{0.4, 0.1, 0.9}, mirrored(Point3{0.5, 0.25, 0.15}, axis)}) {
      SCOPED_TRACE(testing::Message() << "axis " << axis << " target " << x[0] << " " << x[1] << " " << x[2]);
      const KernelTarget t{x, normal};
      const ElementKernelIntegrals full = integrate_element_kernels_full_space(t, e, k);
      const ElementKernelIntegrals none = integrate_element_kernels_half_space(t, e, k, {axis, 0.0});
      EXPECT_EQ(none.single_layer, full.single_layer);
      EXPECT_EQ(none.hypersingular, full.hypersingular);

      // The image term equals the direct term of the mirrored element at the real target.
      SourceTriangle m{mirrored(e.p1, axis), mirrored(e.p2, axis), mirrored(e.p3, axis), mirrored(e.normal, axis),
                       e.area};
      const ElementKernelIntegrals of_mirror = integrate_element_kernels_full_space(t, m, k);
      const double c = -0.6;
      const ElementKernelIntegrals half = integrate_element_kernels_half_space(t, e, k, {axis, c});
      const ElementKernelIntegrals image = integrate_element_kernels_image(t, e, k, {axis, c});
      expect_close(half.single_layer, full.single_layer + c * of_mirror.single_layer, 1e-14);
      expect_close(half.double_layer, full.double_layer + c * of_mirror.double_layer, 1e-14);
      expect_close(half.adjoint, full.adjoint + c * of_mirror.adjoint, 1e-14);
      expect_close(half.hypersingular, full.hypersingular + c * of_mirror.hypersingular, 1e-14);
      expect_close(image.hypersingular, c * of_mirror.hypersingular, 1e-14);
    }
  }
}

}  // namespace
}  // namespace orvanta
