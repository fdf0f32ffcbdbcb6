#include "solver/bem/element_integrals.h"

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

ElementRulePoints element_rule_points(const SourceTriangle& element) {
  const TriangleRule& rule = current_triangle_rule();
  ElementRulePoints points;
  points.count = rule.npoints;
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    points.y[q] = rule_point(rule, q, element.p1, element.p2, element.p3);
    points.w[q] = element.area * rule.weight[q];
  }
  return points;
}

ElementKernelIntegrals integrate_rule_points(const KernelTarget& target, const ElementRulePoints& points,
                                             const Point3& n_y, Complex k, const SymmetryPlane* plane, bool with_hbie) {
  const Complex k_squared = k * k;
  ElementKernelIntegrals sums;
  if (plane == nullptr) {
    for (std::int64_t q = 0; q < points.count; ++q) {
      accumulate_kernel_point(points.y[q], n_y, target, points.w[q], k, k_squared, with_hbie, sums);
    }
    return sums;
  }
  const KernelTarget image{mirrored(target.x, plane->axis), mirrored(target.normal, plane->axis)};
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
