#pragma once
// The two singular integrals of an element over itself, for a collocation point strictly
// inside the flat triangle (its centroid in every caller). On a flat element the double
// layer and the adjoint vanish, so only these two are needed: the static singularity is
// integrated in closed form in the triangle's own frame and the smooth remainder by the
// rule in force.
#include <array>

#include "solver/common/geometry_types.h"

namespace orvanta {

// Rows e1 = (P2 - P1)/|P2 - P1|, e2 = n x e1 (not renormalised), n. Local coordinates of
// Q are T (Q - P1).
using TriangleFrame = std::array<Point3, 3>;
TriangleFrame build_triangle_frame(const Point3& p1, const Point3& p2, const Point3& n);

// (1/(4 pi)) times the integral of 1/|y - P| over a triangle lying in the plane z = 0 of
// local coordinates; P = (x0, y0, z), `v` the local vertices (only x and y are used),
// counter-clockwise about +z.
double integrate_inverse_distance_on_triangle(const Point3& p, const std::array<Point3, 3>& v);

// The element as the self routines see it: nodes in stored order, area and unit normal
// (x2-x1)x(x3-x1) normalised, so that the nodes run counter-clockwise about it.
struct SelfElement {
  Point3 p1{}, p2{}, p3{};
  Point3 normal{};
  double area = 0.0;
  Point3 x{};  // collocation point
};

// ADDS the integral of G over the element at x to `result` (callers clear it first).
void integrate_self_element_single_layer(Complex k, const SelfElement& element, Complex& result);

// WRITES the finite-part integral of d2G/dn_x dn_y over the element at x into `result`.
void integrate_self_element_hypersingular(Complex k, const SelfElement& element, Complex& result);

}  // namespace orvanta
