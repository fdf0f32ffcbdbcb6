#include "solver/bem/element_integrals.h"

#include <algorithm>
#include <array>
#include <cmath>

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

// The splitting of one element for one target: how deep it may go, and which rule points
// count as meeting the target.
struct NearSplitting {
  int max_depth = near_max_depth;
  double coincident_squared = 0.0;
};

// True for a triangle whose longest edge exceeds `near_needle_aspect` times the height on
// it (longest^2 > aspect * twice the area); its midpoint pieces have the same shape.
bool is_needle(const Point3& a, const Point3& b, const Point3& c) {
  const Point3 ab = difference(b, a);
  const Point3 bc = difference(c, b);
  const Point3 ca = difference(a, c);
  const double longest_squared = std::max({dot(ab, ab), dot(bc, bc), dot(ca, ca)});
  const Point3 twice_area = cross(ab, difference(c, a));
  return longest_squared > near_needle_aspect * std::sqrt(dot(twice_area, twice_area));
}

NearSplitting near_splitting(const std::array<Point3, 3>& v, double near_radius_squared) {
  NearSplitting splitting;
  if (is_needle(v[0], v[1], v[2])) splitting.max_depth = near_needle_max_depth;
  // A target on the element itself (a field point on the boundary) can meet a rule point of
  // a piece up to rounding instead of exactly; such a point adds nothing, as one at R = 0
  // does, instead of a weight divided by a rounding error. The bound follows the element,
  // not the piece, whose size at the deepest level comes near the rounding of coordinates.
  splitting.coincident_squared = 1e-24 * near_radius_squared;
  return splitting;
}

// Calls visit(a, b, c, scale) for the triangle a, b, c (weights `scale` times the rule's),
// or for its four midpoint pieces in turn when the target is near it and the depth allows.
// Only the pieces near the target split, a few dozen of them at each depth for an element
// that is no needle, so the cost grows with the depth the target's distance asks for.
template <typename Visit>
void for_each_near_piece(const Point3& x, const Point3& a, const Point3& b, const Point3& c, double scale, int depth,
                         int max_depth, Visit&& visit) {
  if (depth < max_depth && is_near(x, triangle_centroid(a, b, c), near_radius_squared(a, b, c))) {
    const Point3 ab = midpoint(a, b);
    const Point3 bc = midpoint(b, c);
    const Point3 ca = midpoint(c, a);
    const double quarter = 0.25 * scale;
    const int next = depth + 1;
    for_each_near_piece(x, a, ab, ca, quarter, next, max_depth, visit);
    for_each_near_piece(x, ab, b, bc, quarter, next, max_depth, visit);
    for_each_near_piece(x, ca, bc, c, quarter, next, max_depth, visit);
    for_each_near_piece(x, bc, ca, ab, quarter, next, max_depth, visit);
    return;
  }
  visit(a, b, c, scale);
}

// The element's four integrals at a target near it: the rule in force on each of its
// pieces. A rule point that meets the target adds nothing.
void integrate_near_element(const KernelTarget& target, const ElementRulePoints& points, double scale,
                            const Point3& n_y, Complex k, Complex k_squared, bool with_hbie,
                            ElementKernelIntegrals& sums) {
  const std::array<Point3, 3>& v = points.vertices;
  const NearSplitting splitting = near_splitting(v, points.near_radius_squared);
  const TriangleRule& rule = current_triangle_rule();
  for_each_near_piece(target.x, v[0], v[1], v[2], scale, 0, splitting.max_depth,
                      [&](const Point3& a, const Point3& b, const Point3& c, double piece_scale) {
                        for (std::int64_t q = 0; q < rule.npoints; ++q) {
                          const Point3 y = rule_point(rule, q, a, b, c);
                          const Point3 r = difference(y, target.x);
                          if (dot(r, r) <= splitting.coincident_squared) continue;
                          accumulate_kernel_point(y, n_y, target, piece_scale * rule.weight[q], k, k_squared,
                                                  with_hbie, sums);
                        }
                      });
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
  const bool near = is_near(target.x, points.centroid, points.near_radius_squared);
  if (plane == nullptr) {
    if (near) {
      integrate_near_element(target, points, points.area, n_y, k, k_squared, with_hbie, sums);
      return sums;
    }
    for (std::int64_t q = 0; q < points.count; ++q) {
      accumulate_kernel_point(points.y[q], n_y, target, points.w[q], k, k_squared, with_hbie, sums);
    }
    return sums;
  }
  const KernelTarget image{mirrored(target.x, plane->axis), mirrored(target.normal, plane->axis)};
  if (near || is_near(image.x, points.centroid, points.near_radius_squared)) {
    integrate_near_element(target, points, points.area, n_y, k, k_squared, with_hbie, sums);
    integrate_near_element(image, points, plane->coefficient * points.area, n_y, k, k_squared, with_hbie, sums);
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

std::int64_t count_near_pieces(const KernelTarget& target, const SourceTriangle& element) {
  const std::array<Point3, 3> v{element.p1, element.p2, element.p3};
  // A target not near the element leaves it whole: one piece.
  std::int64_t pieces = 0;
  for_each_near_piece(target.x, v[0], v[1], v[2], element.area, 0,
                      near_splitting(v, near_radius_squared(v[0], v[1], v[2])).max_depth,
                      [&](const Point3&, const Point3&, const Point3&, double) { ++pieces; });
  return pieces;
}

}  // namespace orvanta
