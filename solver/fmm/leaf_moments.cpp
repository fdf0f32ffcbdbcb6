#include "solver/fmm/leaf_moments.h"

#include "solver/bem/quadrature.h"
#include "solver/fmm/regular_wave_functions.h"

namespace orvanta {

void fmm_add_element_moments(const SourceTriangle& t, const Point3& centre, Complex k, std::int64_t p,
                             Complex single_weight, Complex double_weight, std::span<Complex> block) {
  const Complex ik_over_4pi = Complex(-k.imag(), k.real()) / four_pi;
  const TriangleRule& rule = current_triangle_rule();
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    const Point3 r = difference(rule_point(rule, q, t.p1, t.p2, t.p3), centre);
    const Complex factor = ik_over_4pi * (t.area * rule.weight[q]);
    add_regular_wave_functions_and_derivatives(p, r, block, k, factor * single_weight, factor * double_weight,
                                               t.normal);
  }
}

void fmm_form_leaf_moments(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                           std::int64_t leaf, std::span<Complex> block) {
  const SolveTree& tree = system.tree;
  const std::int64_t p = system.layout.order(tree, leaf);
  const Point3 centre = tree.centre(leaf);
  for (std::int64_t s = tree.first(leaf); s < tree.first(leaf) + tree.count(leaf); ++s) {
    const std::int64_t e = tree.element_perm[s];
    const std::int64_t type = column_type[e];
    if (x[s] == Complex{} || type < bc_pressure || type > bc_impedance) continue;
    // -G for a pressure column, dG/dn_y for a velocity column, both for an impedance.
    const Complex single_layer = type == bc_velocity ? Complex{} : -x[s];
    const Complex double_layer =
        type == bc_pressure ? Complex{} : type == bc_impedance ? x[s] * system.model->bc_value[e] : x[s];
    fmm_add_element_moments(system.triangles[e], centre, system.eq.k, p, single_layer, double_layer, block);
  }
}

}  // namespace orvanta
