#pragma once
// Triangle quadrature: the one rule in force that every element integral of the solver
// reads. The frequency loop sets the boundary rule before a solve and the field rule
// before the field points; integration loops never take a rule as an argument.
#include <array>
#include <cstdint>

#include "solver/common/geometry_types.h"

namespace orvanta {

// Point i of a triangle P1, P2, P3 is xi[i]*P1 + eta[i]*P2 + (1 - xi[i] - eta[i])*P3; the
// weights add up to 1, so an integral over a triangle of area A is A * sum weight[i] f(y_i).
// Entries beyond npoints keep what an earlier rule left there.
struct TriangleRule {
  std::int64_t npoints = 0;
  std::array<double, 64> xi{};
  std::array<double, 64> eta{};
  std::array<double, 64> weight{};
};

// Rule ids 1, 3, 8, 11, 15, 16 (1, 3, 6, 9, 16, 64 points). Any other id writes the rule
// error line to the console and stops the run; the rule in force is then left unchanged.
// Call from serial code only, never while a parallel region integrates.
void set_triangle_rule(std::int64_t rule_id);

// The rule in force (read concurrently by the integration loops).
const TriangleRule& current_triangle_rule();

// The rule of an id without making it current (tests, tools). Same stop as above.
TriangleRule make_triangle_rule(std::int64_t rule_id);

// Rule point i of a triangle.
inline Point3 rule_point(const TriangleRule& rule, std::int64_t i, const Point3& p1, const Point3& p2,
                         const Point3& p3) {
  const double a = rule.xi[i];
  const double b = rule.eta[i];
  const double c = 1.0 - a - b;
  return {a * p1[0] + b * p2[0] + c * p3[0], a * p1[1] + b * p2[1] + c * p3[1], a * p1[2] + b * p2[2] + c * p3[2]};
}

}  // namespace orvanta
