#include "solver/bem/self_element_integrals.h"

#include <cmath>

#include "solver/bem/element_integrals.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

constexpr double inverse_four_pi = 0.07957747154594767;
constexpr double eight_pi = 25.132741228718345;
constexpr double inverse_twelve_pi = 0.026525823848649224;
constexpr double remainder_limit_radius = 1e-14;
constexpr double closed_form_guard = 1e-12;

Point3 to_local(const TriangleFrame& t, const Point3& q, const Point3& origin) {
  const Point3 d = difference(q, origin);
  return {dot(t[0], d), dot(t[1], d), dot(t[2], d)};
}

// The local vertices and the collocation point projected into the element's plane.
struct LocalTriangle {
  TriangleFrame frame;
  std::array<Point3, 3> vertices;
  Point3 x;
};

LocalTriangle to_local_triangle(const SelfElement& element) {
  LocalTriangle local;
  local.frame = build_triangle_frame(element.p1, element.p2, element.normal);
  local.vertices = {Point3{0.0, 0.0, 0.0}, to_local(local.frame, element.p2, element.p1),
                    to_local(local.frame, element.p3, element.p1)};
  local.x = to_local(local.frame, element.x, element.p1);
  local.x[2] = 0.0;
  return local;
}

// One edge (i, j) seen from the point (x0, y0): outward in-plane normal m, signed distance
// d of the point from the edge line (positive inside) and the positions s_i, s_j of the
// ends along the edge.
struct EdgeView {
  double d = 0.0;
  double s_i = 0.0;
  double s_j = 0.0;
};

EdgeView view_edge(const Point3& vi, const Point3& vj, double x0, double y0) {
  const double length = std::sqrt((vj[1] - vi[1]) * (vj[1] - vi[1]) + (vi[0] - vj[0]) * (vi[0] - vj[0]));
  const double mx = (vj[1] - vi[1]) / length;
  const double my = (vi[0] - vj[0]) / length;
  EdgeView edge;
  edge.d = mx * (vi[0] - x0) + my * (vi[1] - y0);
  edge.s_i = mx * (vi[1] - y0) - my * (vi[0] - x0);
  edge.s_j = mx * (vj[1] - y0) - my * (vj[0] - x0);
  return edge;
}

constexpr std::array<std::array<int, 2>, 3> edges = {{{0, 1}, {1, 2}, {2, 0}}};

// Adds area * weight * f over the rule points of the rule in force: f = remainder(R,
// exp(ikR)) at a point at distance R from x, and `at_x` at a point on x.
template <typename Remainder>
void add_rule_remainder(Complex k, const SelfElement& element, Complex at_x, Remainder remainder, Complex& result) {
  const TriangleRule& rule = current_triangle_rule();
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    const Point3 y = rule_point(rule, q, element.p1, element.p2, element.p3);
    const Point3 r = difference(y, element.x);
    const double R = std::sqrt(dot(r, r));
    const Complex f = R > remainder_limit_radius ? remainder(R, exp_ikr(k, R)) : at_x;
    result += element.area * rule.weight[q] * f;
  }
}

}  // namespace

TriangleFrame build_triangle_frame(const Point3& p1, const Point3& p2, const Point3& n) {
  const Point3 d = difference(p2, p1);
  const double len = std::sqrt(dot(d, d));
  const Point3 e1 = {d[0] / len, d[1] / len, d[2] / len};
  return {e1, cross(n, e1), n};
}

double integrate_inverse_distance_on_triangle(const Point3& p, const std::array<Point3, 3>& v) {
  const double x0 = p[0];
  const double y0 = p[1];
  const double z = p[2];
  std::array<double, 3> dist{};
  for (int k = 0; k < 3; ++k) {
    dist[k] = std::sqrt((v[k][0] - x0) * (v[k][0] - x0) + (v[k][1] - y0) * (v[k][1] - y0) + z * z);
  }
  double sum = 0.0;
  double angle = 0.0;
  for (const auto& [i, j] : edges) {
    const EdgeView edge = view_edge(v[i], v[j], x0, y0);
    const double ri = dist[i];
    const double rj = dist[j];
    double theta = 0.0;
    double d_lambda = 0.0;
    if (std::abs(edge.d) >= closed_form_guard) {
      theta = std::atan2(edge.d * std::abs(z) * (ri * edge.s_j - edge.s_i * rj),
                         edge.d * edge.d * ri * rj + z * z * edge.s_i * edge.s_j);
      // The integral of 1/R along the edge, ln((ri + rj + ds) / (ri + rj - ds)) with ds =
      // s_j - s_i, in its asinh form: the quotient loses every digit of ri + rj - ds when
      // the point lies close to the line of a long edge (a sliver reaching far out of the
      // model) and then gives Inf.
      const double rho = std::sqrt(edge.d * edge.d + z * z);
      d_lambda = edge.d * (std::asinh(edge.s_j / rho) - std::asinh(edge.s_i / rho));
    }
    const double xi = v[i][0] - x0, yi = v[i][1] - y0;
    const double xj = v[j][0] - x0, yj = v[j][1] - y0;
    const double rho_i = std::sqrt(xi * xi + yi * yi);
    const double rho_j = std::sqrt(xj * xj + yj * yj);
    if (rho_i > closed_form_guard && rho_j > closed_form_guard) {
      const double cosine = (xi * xj + yi * yj) / (rho_i * rho_j);
      if (1.0 - std::abs(cosine) > closed_form_guard) {
        double phi = std::acos(cosine);
        if (xi * yj - yi * xj < 0.0) phi = -phi;
        angle += phi;
      }
    }
    sum += std::abs(z) * theta + d_lambda;
  }
  return (sum - std::abs(angle * z)) * inverse_four_pi;
}

void integrate_self_element_single_layer(Complex k, const SelfElement& element, Complex& result) {
  const LocalTriangle local = to_local_triangle(element);
  result += integrate_inverse_distance_on_triangle(local.x, local.vertices);
  const Complex ik(-k.imag(), k.real());
  add_rule_remainder(
      k, element, ik / four_pi, [](double R, Complex e_ikr) { return (e_ikr - 1.0) / (four_pi * R); }, result);
}

void integrate_self_element_hypersingular(Complex k, const SelfElement& element, Complex& result) {
  const LocalTriangle local = to_local_triangle(element);
  const double s = integrate_inverse_distance_on_triangle(local.x, local.vertices);
  const double normal_along_n = dot(local.frame[2], element.normal);
  const double x0 = local.x[0];
  const double y0 = local.x[1];
  std::array<double, 3> rho{};
  for (int v = 0; v < 3; ++v) {
    rho[v] = std::sqrt((local.vertices[v][0] - x0) * (local.vertices[v][0] - x0) +
                       (local.vertices[v][1] - y0) * (local.vertices[v][1] - y0));
  }
  double edge_sum = 0.0;
  for (const auto& [i, j] : edges) {
    const EdgeView edge = view_edge(local.vertices[i], local.vertices[j], x0, y0);
    const double h = (edge.s_j / rho[j] - edge.s_i / rho[i]) / (edge.d * edge.d);
    edge_sum += h * edge.d;
  }
  const Complex k_squared(k.real() * k.real() - k.imag() * k.imag(), 2.0 * k.real() * k.imag());
  result = 0.5 * k_squared * s - normal_along_n * inverse_four_pi * edge_sum;

  const Complex limit = Complex(0.0, 1.0) * (k * k * k) * inverse_twelve_pi;
  add_rule_remainder(
      k, element, limit,
      [&](double R, Complex e_ikr) {
        const Complex one_minus_ikr(1.0 + k.imag() * R, -k.real() * R);
        return (e_ikr * one_minus_ikr - 1.0) / (four_pi * std::pow(R, 3)) - k_squared / (eight_pi * R);
      },
      result);
}

}  // namespace orvanta
