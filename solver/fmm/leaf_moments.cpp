#include "solver/fmm/leaf_moments.h"

#include <vector>

#include "solver/bem/quadrature.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/scratch_buffer.h"

namespace orvanta {

void fmm_form_leaf_moments(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                           std::int64_t leaf, std::span<Complex> block) {
  thread_local std::vector<Complex> values_buffer;
  const SolveTree& tree = system.tree;
  const std::int64_t p = system.layout.order(tree, leaf);
  const std::int64_t size = expansion_size(p);
  const auto values = scratch(values_buffer, size);
  const Point3 centre = tree.centre(leaf);
  const Complex k = system.eq.k;
  const Complex ik_over_4pi = Complex(-k.imag(), k.real()) / four_pi;
  const TriangleRule& rule = current_triangle_rule();
  const auto add = [&](double sign) {
    for (std::int64_t i = 0; i < size; ++i) block[i] += sign * values[i];
  };
  for (std::int64_t s = tree.first(leaf); s < tree.first(leaf) + tree.count(leaf); ++s) {
    const std::int64_t e = tree.element_perm[s];
    const std::int64_t type = column_type[e];
    if (x[s] == Complex{} || type < bc_pressure || type > bc_impedance) continue;
    const SourceTriangle& t = system.triangles[e];
    const Complex z = system.model->bc_value[e];
    for (std::int64_t q = 0; q < rule.npoints; ++q) {
      const Point3 y = rule_point(rule, q, t.p1, t.p2, t.p3);
      const Point3 r = difference(y, centre);
      const Complex factor = ik_over_4pi * (t.area * rule.weight[q]) * x[s];
      if (type != bc_velocity) {
        compute_regular_wave_functions(p, r, values, k, factor);
        add(-1.0);
      }
      if (type != bc_pressure) {
        compute_regular_wave_function_derivatives(p, r, values, k, type == bc_impedance ? factor * z : factor,
                                                   t.normal);
        add(1.0);
      }
    }
  }
}

}  // namespace orvanta
