#pragma once
// Regular integrals of the Helmholtz kernel G = exp(ikR)/(4 pi R) over a flat source
// triangle for a target point x with normal n_x, r = y - x from target to source:
//   single_layer  = int G               double_layer  = int dG/dn_y
//   adjoint       = int dG/dn_x         hypersingular = int d2G/dn_x dn_y
// The half-space forms add RHCoef times the same integrals at the mirrored target (point
// and normal mirrored in the symmetry plane); the element itself is never mirrored.
#include <array>
#include <cmath>
#include <cstdint>

#include "solver/common/boundary_model.h"
#include "solver/common/geometry_types.h"
#include "solver/common/symmetry_plane.h"

namespace orvanta {

struct SourceTriangle {
  Point3 p1{}, p2{}, p3{};
  Point3 normal{};  // unit normal of the element (the model's normal)
  double area = 0.0;
};

struct KernelTarget {
  Point3 x{};
  Point3 normal{};
};

struct ElementKernelIntegrals {
  Complex single_layer;   // I1
  Complex double_layer;   // I2
  Complex adjoint;        // I3
  Complex hypersingular;  // I4
};

inline constexpr double four_pi = 12.566370614359172;

// exp(ikR) for the complex wave number: exp(-k_im R) (cos k_re R + i sin k_re R).
inline Complex exp_ikr(Complex k, double r) {
  const double decay = std::exp(-k.imag() * r);
  return {decay * std::cos(k.real() * r), decay * std::sin(k.real() * r)};
}

inline double triangle_area(const Point3& p1, const Point3& p2, const Point3& p3) {
  const Point3 c = cross(difference(p2, p1), difference(p3, p1));
  return 0.5 * std::sqrt(dot(c, c));
}

// Element e of the model as a source triangle (nodes in stored order, model normal).
SourceTriangle source_triangle(const BoundaryModel& model, std::int64_t e);

// Adds the kernel terms of one rule point y (weight w, already times the area) for the
// target to the sums. The adjoint and hypersingular sums are formed only when
// `with_hbie`. A point that coincides with the target (R = 0) adds nothing.
inline void accumulate_kernel_point(const Point3& y, const Point3& n_y, const KernelTarget& target, double w, Complex k,
                                    Complex k_squared, bool with_hbie, ElementKernelIntegrals& sums) {
  const Point3 r = difference(y, target.x);
  const double R = std::sqrt(dot(r, r));
  if (R == 0.0) return;
  const double inv_R = 1.0 / R;
  const double decay = k.imag() == 0.0 ? 1.0 : std::exp(-k.imag() * R);
  const double scale = decay * w / (four_pi * R);
  const Complex g(scale * std::cos(k.real() * R), scale * std::sin(k.real() * R));
  const Complex one_minus_ikr(1.0 + k.imag() * R, -k.real() * R);
  const Complex f = g * one_minus_ikr;
  const double r_y = dot(r, n_y) * inv_R;
  sums.single_layer += g;
  sums.double_layer -= f * (r_y * inv_R);
  if (!with_hbie) return;
  const double r_x = dot(r, target.normal) * inv_R;
  const double d = dot(target.normal, n_y);
  sums.adjoint += f * (r_x * inv_R);
  sums.hypersingular +=
      g * ((r_x * r_y) * (k_squared * (R * R) - 3.0 * one_minus_ikr) + d * one_minus_ikr) * (inv_R * inv_R);
}

// Near-singular integration. Next to the target the integrands grow like 1/R^3 (the
// hypersingular kernel), and a fixed rule on an element whose distance from the target is
// comparable with its size misses them by a fraction that does not shrink when the mesh is
// refined (the geometry seen from the target stays the same). Such an element is split
// into four sub-triangles at its edge midpoints, and so is every piece in turn, while the
// target lies closer to the piece's centroid than `near_distance_ratio` times its longest
// edge; the rule in force is applied on every piece that is not split. A target h away
// from the element is thus integrated down to pieces of about h/2, however small h is
// against the element: a face across a thin gap as well as a neighbour. The ratio follows
// from the errors of pulsating spheres (README, Conventional BEM). The depth limit
// only ends the splitting for a target on the element itself: pieces of 2^-20 of the
// element (a millionth) are far from the rounding of their coordinates, even for an
// element a thousand of its sizes from the origin, and no mesh puts faces that close.
inline constexpr double near_distance_ratio = 2.0;
inline constexpr int near_max_depth = 20;

// The pieces of a needle are needles as long against their width as the element, and
// twice the length around a piece holds more of them at every depth: about 4 * 2^depth
// while they are longer than the element is wide, about 25 times the aspect ratio after.
// A needle (longest edge above `near_needle_aspect` times the height on it; squares split
// in two give 2) therefore splits no deeper than near_needle_max_depth, which bounds that
// growth.
inline constexpr double near_needle_aspect = 8.0;
inline constexpr int near_needle_max_depth = 5;

// The rule points of one source element with their weights (area times rule weight),
// formed once when one element is integrated for many targets, and the element itself for
// the targets that come close to it.
struct ElementRulePoints {
  std::int64_t count = 0;
  std::array<Point3, 64> y;
  std::array<double, 64> w;
  std::array<Point3, 3> vertices{};
  double area = 0.0;  // the weights' scale: area, times RHCoef for an image-only integral
  Point3 centroid{};
  double near_radius_squared = 0.0;  // a target closer to the centroid than this is near
};
ElementRulePoints element_rule_points(const SourceTriangle& element);

// The four integrals over the element from its rule points (full space, or direct plus
// image pass per point in a half space when `plane` is given). A target (or its image)
// near the element is integrated over sub-triangles instead (near-singular integration).
ElementKernelIntegrals integrate_rule_points(const KernelTarget& target, const ElementRulePoints& points,
                                             const Point3& n_y, Complex k, const SymmetryPlane* plane, bool with_hbie);

// The four integrals over the element by the rule in force.
ElementKernelIntegrals integrate_element_kernels_full_space(const KernelTarget& target, const SourceTriangle& element,
                                                            Complex k, bool with_hbie = true);

// Direct pass plus the image pass (mirrored target, weight times RHCoef) per rule point.
ElementKernelIntegrals integrate_element_kernels_half_space(const KernelTarget& target, const SourceTriangle& element,
                                                            Complex k, const SymmetryPlane& plane,
                                                            bool with_hbie = true);

// The pieces the rule in force is applied on for `target` in the full space: 1 where the
// target is not near the element, more where the near-singular integration splits it.
std::int64_t count_near_pieces(const KernelTarget& target, const SourceTriangle& element);

// The image pass alone: RHCoef times the integrals at the mirrored target. This is what a
// self element adds to its own diagonal in a half space.
ElementKernelIntegrals integrate_element_kernels_image(const KernelTarget& target, const SourceTriangle& element,
                                                       Complex k, const SymmetryPlane& plane, bool with_hbie = true);

}  // namespace orvanta
