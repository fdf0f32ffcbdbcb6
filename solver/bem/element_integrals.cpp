#include "solver/bem/element_integrals.h"

#include <algorithm>

#include "solver/bem/quadrature.h"

namespace orvanta {

SourceTriangle source_triangle(const BoundaryModel& model, std::int64_t e) {
  SourceTriangle t;
  t.p1 = model.node_xyz[model.element_nodes[e][0]];
  t.p2 = model.node_xyz[model.element_nodes[e][1]];
  t.p3 = model.node_xyz[model.element_nodes[e][2]];
  t.normal = model.normal[e];
  t.area = triangle_area(t.p1, t.p2, t.p3);
  return t;
}

namespace {

Point3 triangle_centroid(const Point3& a, const Point3& b, const Point3& c) {
  return {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0, (a[2] + b[2] + c[2]) / 3.0};
}

// Squared distance from the centroid inside which a target counts as near.
double near_radius_squared(const Point3& a, const Point3& b, const Point3& c) {
  const Point3 ab = difference(b, a);
  const Point3 bc = difference(c, b);
  const Point3 ca = difference(a, c);
  return near_distance_ratio * near_distance_ratio * std::max({dot(ab, ab), dot(bc, bc), dot(ca, ca)});
}

Point3 midpoint(const Point3& a, const Point3& b) {
  return {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
}

bool is_near(const Point3& x, const Point3& centroid, double near_radius_squared) {
  const Point3 r = difference(x, centroid);
  return dot(r, r) < near_radius_squared;
}

// The rule in force on the triangle a, b, c (weights `scale` times the rule's), or on its
// four midpoint pieces when the target is near it and the depth allows.
void integrate_near_triangle(const KernelTarget& target, const Point3& a, const Point3& b, const Point3& c,
                             double scale, int depth, const Point3& n_y, Complex k, Complex k_squared,
                             bool with_hbie, ElementKernelIntegrals& sums) {
  const double radius_squared = near_radius_squared(a, b, c);
  if (depth < near_max_depth && is_near(target.x, triangle_centroid(a, b, c), radius_squared)) {
    const Point3 ab = midpoint(a, b);
    const Point3 bc = midpoint(b, c);
    const Point3 ca = midpoint(c, a);
    const double quarter = 0.25 * scale;
    integrate_near_triangle(target, a, ab, ca, quarter, depth + 1, n_y, k, k_squared, with_hbie, sums);
    integrate_near_triangle(target, ab, b, bc, quarter, depth + 1, n_y, k, k_squared, with_hbie, sums);
    integrate_near_triangle(target, ca, bc, c, quarter, depth + 1, n_y, k, k_squared, with_hbie, sums);
    integrate_near_triangle(target, bc, ca, ab, quarter, depth + 1, n_y, k, k_squared, with_hbie, sums);
    return;
  }
  // A target on the element itself (a field point on the boundary) can meet the rule point
  // of a piece up to rounding instead of exactly; such a point adds nothing, as one at
  // R = 0 does, instead of a weight divided by a rounding error.
  const double coincident_squared = 1e-24 * radius_squared;
  const TriangleRule& rule = current_triangle_rule();
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    const Point3 y = rule_point(rule, q, a, b, c);
    const Point3 r = difference(y, target.x);
    if (dot(r, r) <= coincident_squared) continue;
    accumulate_kernel_point(y, n_y, target, scale * rule.weight[q], k, k_squared, with_hbie, sums);
  }
}

}  // namespace

ElementRulePoints element_rule_points(const SourceTriangle& element) {
  const TriangleRule& rule = current_triangle_rule();
  ElementRulePoints points;
  points.count = rule.npoints;
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    points.y[q] = rule_point(rule, q, element.p1, element.p2, element.p3);
    points.w[q] = element.area * rule.weight[q];
  }
  points.vertices = {element.p1, element.p2, element.p3};
  points.area = element.area;
  points.centroid = triangle_centroid(element.p1, element.p2, element.p3);
  points.near_radius_squared = near_radius_squared(element.p1, element.p2, element.p3);
  return points;
}

ElementKernelIntegrals integrate_rule_points(const KernelTarget& target, const ElementRulePoints& points,
                                             const Point3& n_y, Complex k, const SymmetryPlane* plane, bool with_hbie) {
  const Complex k_squared = k * k;
  ElementKernelIntegrals sums;
  const std::array<Point3, 3>& v = points.vertices;
  const bool near = is_near(target.x, points.centroid, points.near_radius_squared);
  if (plane == nullptr) {
    if (near) {
      integrate_near_triangle(target, v[0], v[1], v[2], points.area, 0, n_y, k, k_squared, with_hbie, sums);
      return sums;
    }
    for (std::int64_t q = 0; q < points.count; ++q) {
      accumulate_kernel_point(points.y[q], n_y, target, points.w[q], k, k_squared, with_hbie, sums);
    }
    return sums;
  }
  const KernelTarget image{mirrored(target.x, plane->axis), mirrored(target.normal, plane->axis)};
  if (near || is_near(image.x, points.centroid, points.near_radius_squared)) {
    integrate_near_triangle(target, v[0], v[1], v[2], points.area, 0, n_y, k, k_squared, with_hbie, sums);
    integrate_near_triangle(image, v[0], v[1], v[2], plane->coefficient * points.area, 0, n_y, k, k_squared,
                            with_hbie, sums);
    return sums;
  }
  for (std::int64_t q = 0; q < points.count; ++q) {
    accumulate_kernel_point(points.y[q], n_y, target, points.w[q], k, k_squared, with_hbie, sums);
    accumulate_kernel_point(points.y[q], n_y, image, plane->coefficient * points.w[q], k, k_squared, with_hbie, sums);
  }
  return sums;
}

ElementKernelIntegrals integrate_element_kernels_full_space(const KernelTarget& target, const SourceTriangle& element,
                                                            Complex k, bool with_hbie) {
  return integrate_rule_points(target, element_rule_points(element), element.normal, k, nullptr, with_hbie);
}

ElementKernelIntegrals integrate_element_kernels_half_space(const KernelTarget& target, const SourceTriangle& element,
                                                            Complex k, const SymmetryPlane& plane, bool with_hbie) {
  return integrate_rule_points(target, element_rule_points(element), element.normal, k, &plane, with_hbie);
}

ElementKernelIntegrals integrate_element_kernels_image(const KernelTarget& target, const SourceTriangle& element,
                                                       Complex k, const SymmetryPlane& plane, bool with_hbie) {
  // RHCoef enters through the area, so that every rule weight is RHCoef * area * weight.
  SourceTriangle weighted = element;
  weighted.area = plane.coefficient * element.area;
  const KernelTarget image{mirrored(target.x, plane.axis), mirrored(target.normal, plane.axis)};
  return integrate_rule_points(image, element_rule_points(weighted), element.normal, k, nullptr, with_hbie);
}

}  // namespace orvanta
