// Regular element integrals against kernels formed independently by finite differences
// of G, and the half-space image rule.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/bem/element_integrals.h"
#include "solver/bem/quadrature.h"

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

TEST(ElementIntegrals, TargetInThePlaneAndOnARulePoint) {
  set_triangle_rule(8);
  SourceTriangle e{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5};
  const KernelTarget in_plane{{2.0, 1.5, 0.0}, {0, 0, 1}};
  const ElementKernelIntegrals in = integrate_element_kernels_full_space(in_plane, e, k);
  EXPECT_EQ(in.double_layer, Complex{});
  EXPECT_EQ(in.adjoint, Complex{});
  EXPECT_NE(in.hypersingular, Complex{});

  // The centroid under the one-point rule: R = 0 adds nothing and leaves no NaN.
  set_triangle_rule(1);
  const KernelTarget centroid{rule_point(current_triangle_rule(), 0, e.p1, e.p2, e.p3), {0, 0, 1}};
  const ElementKernelIntegrals at = integrate_element_kernels_full_space(centroid, e, k);
  EXPECT_EQ(at.single_layer, Complex{});
  EXPECT_EQ(at.hypersingular, Complex{});
}

TEST(ElementIntegrals, HalfSpaceAddsTheMirroredTarget) {
  set_triangle_rule(8);
  const SourceTriangle e = tilted_triangle();
  const KernelTarget t{{0.4, 0.1, 0.9}, {0.0, 0.6, 0.8}};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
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

}  // namespace
}  // namespace orvanta
