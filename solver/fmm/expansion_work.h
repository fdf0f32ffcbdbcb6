#pragma once
// What the steps of an FMM cost against direct sums, in rule-point kernels: one rule point
// of an element summed at one point, the kernel with its normal derivatives (a complex
// exponential and a division, some 45 ns on one thread). The plan weighs a multipole
// expansion evaluated at points against the source's elements summed there with these, and
// the field evaluation its whole plan against the direct evaluation.
//
// Fitted by least squares to the wall times of the field FMM against the direct evaluation
// on eight threads (bench/field_fmm_estimate_bench.py: uniform spheres with close shells
// and far grids, a head-like graded mesh, 1,280 to 20,480 elements, orders 10 to 40, rules
// of 1 to 6 points). On the 56 cases above the work that pays for the tree, the fit
// predicts the measured time within 12 % in all but one (18 %); 5 % rms.
#include <cstdint>

#include "solver/common/geometry_types.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/spherical_bessel.h"

namespace orvanta {

// One coefficient of an expansion evaluated at a point, the value alone; its derivative
// along a normal doubles it.
inline constexpr double coefficient_per_rule_point = 0.09;
// One step of the radial functions at a point (spherical_bessel_steps): at k|r| between the
// order and 1000 their continued fraction takes about k|r| steps, and then outweighs the
// coefficients.
inline constexpr double radial_step_per_rule_point = 0.65;
// One coefficient of an element's moments at one rule point, value and normal derivative
// together.
inline constexpr double moment_coefficient_per_rule_point = 0.28;
// A translation between expansions of order p, per (p + 1)^3.
inline constexpr double translation_per_cubed_order = 0.2;
// A rule point of the FMM's own direct sums: they take a fifth longer than the direct
// evaluation's, point by point and cell by cell.
inline constexpr double direct_sum_per_rule_point = 1.2;
// The tree, the plan and the operators, per element and field point, as it weighs against
// kernels summed on eight threads (it is built on one). A fixed figure, so that the choice
// of a run does not depend on its thread count.
inline constexpr double setup_per_item = 175.0;

// A multipole expansion of `order` evaluated at a point z / k from its centre, with its
// derivative where it is wanted (the Hankel functions go one order higher for it).
inline double multipole_at_point_cost(std::int64_t order, bool derivative, Complex z) {
  return coefficient_per_rule_point * static_cast<double>(expansion_size(order)) * (derivative ? 2.0 : 1.0) +
         radial_step_per_rule_point * spherical_bessel_steps(order + 1, z);
}

// `elements` summed directly at one point with a rule of `rule_points` points.
inline double direct_sum_cost(std::int64_t elements, std::int64_t rule_points) {
  return direct_sum_per_rule_point * static_cast<double>(elements) * static_cast<double>(rule_points);
}

}  // namespace orvanta
