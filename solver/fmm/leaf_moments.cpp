/*
 * Forms the multipole moments of a leaf's elements about the leaf's centre from the points of the
 * current triangle rule, each element weighted as its boundary condition type demands.
 * fmm_form_leaf_moments rebuilds them from x on every call. keep_element_moments instead forms
 * them once, with every element's value set to one, and stores them in single precision divided by
 * a per-leaf, per-degree scale. fmm_add_kept_leaf_moments then weighs those stored moments with
 * each new x and multiplies the scales back in. It reads system.moments, so keep_element_moments
 * must have filled that first.
 */
#include "solver/fmm/leaf_moments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/bem/quadrature.h"
#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/regular_wave_functions.h"

namespace orvanta {

void fmm_add_element_moments(const SourceTriangle& t, const Point3& centre, Complex k, std::int64_t p,
                             Complex single_weight, Complex double_weight, std::span<Complex> block) {
  // The complex number (-Im k, Re k) is i times k, so this is ik/4π; for k = 2 it is 2i/4π.
  const Complex ik_over_4pi = Complex(-k.imag(), k.real()) / four_pi;
  const TriangleRule& rule = current_triangle_rule();
  for (std::int64_t q = 0; q < rule.npoints; ++q) {
    const Point3 r = difference(rule_point(rule, q, t.p1, t.p2, t.p3), centre);
    // Each rule point's share of the integral is its weight times the element's area.
    const Complex factor = ik_over_4pi * (t.area * rule.weight[q]);
    add_regular_wave_functions_and_derivatives(p, r, block, k, factor * single_weight, factor * double_weight,
                                               t.normal);
  }
}

namespace {

// The moments of element e about `centre` for its column of type `type` with value x_e.
// Types outside 1..3 add nothing.
void add_column_moments(const FmmSystem& system, std::int64_t e, std::int64_t type, Complex x_e, const Point3& centre,
                        std::int64_t p, std::span<Complex> block) {
  // A zero value adds nothing, so the element's quadrature is skipped.
  if (x_e == Complex{} || type < bc_pressure || type > bc_impedance) return;
  // -G for a pressure column, dG/dn_y for a velocity column, both for an impedance.
  const Complex single_layer = type == bc_velocity ? Complex{} : -x_e;
  // An impedance column scales its double layer by the element's own bc_value.
  const Complex double_layer =
      type == bc_pressure ? Complex{} : type == bc_impedance ? x_e * system.model->bc_value[e] : x_e;
  fmm_add_element_moments(system.triangles[e], centre, system.eq.k, p, single_layer, double_layer, block);
}

}  // namespace

void fmm_form_leaf_moments(const FmmSystem& system, ColumnTypes column_type, std::span<const Complex> x,
                           std::int64_t leaf, std::span<Complex> block) {
  const SolveTree& tree = system.tree;
  const std::int64_t p = system.layout.order(tree, leaf);
  const Point3 centre = tree.centre(leaf);
  // A leaf's elements fill tree slots first to first+count; x is indexed by slot, element data by
  // model index through element_perm.
  for (std::int64_t s = tree.first(leaf); s < tree.first(leaf) + tree.count(leaf); ++s) {
    const std::int64_t e = tree.element_perm[s];
    add_column_moments(system, e, column_type[e], x[s], centre, p, block);
  }
}

std::uint64_t kept_element_moment_bytes(const FmmSystem& system) {
  const SolveTree& tree = system.tree;
  std::uint64_t values = 0;
  for (const std::int64_t leaf : tree.leaf_cells) {
    // The sizes here must match those keep_element_moments allocates.
    values += static_cast<std::uint64_t>(tree.count(leaf) * expansion_size(system.layout.order(tree, leaf)));
  }
  // Each leaf keeps max_order+1 scales, even when its own order is lower.
  const std::uint64_t scales = static_cast<std::uint64_t>(tree.leaf_count() * (system.layout.max_order + 1));
  return values * sizeof(std::complex<float>) + scales * sizeof(double);
}

KeptElementMoments keep_element_moments(const FmmSystem& system) {
  const SolveTree& tree = system.tree;
  const std::int64_t nleaf = tree.leaf_count();
  KeptElementMoments kept;
  kept.p_max = system.layout.max_order;
  kept.leaf_offset.resize(static_cast<std::size_t>(nleaf));
  std::int64_t length = 0;
  // The offsets are prefix sums of block lengths: a leaf of 3 elements at order 2 (9 values each)
  // puts the next leaf at 27.
  for (std::int64_t j = 0; j < nleaf; ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    kept.leaf_offset[j] = length;
    length += tree.count(leaf) * expansion_size(system.layout.order(tree, leaf));
  }
  kept.values.resize(static_cast<std::size_t>(length));
  // The default of 1.0 leaves degrees with all-zero moments, or above a leaf's order, undivided.
  kept.degree_scale.assign(static_cast<std::size_t>(nleaf * (kept.p_max + 1)), 1.0);
#pragma omp parallel
  {
    // Each thread has its own scratch buffer, and each leaf writes only its own ranges of values
    // and degree_scale.
    std::vector<Complex> moments;
#pragma omp for schedule(dynamic, 1)
    for (std::int64_t j = 0; j < nleaf; ++j) {
      const std::int64_t leaf = tree.leaf_cells[j];
      const std::int64_t p = system.layout.order(tree, leaf);
      const std::int64_t size = expansion_size(p);
      const Point3 centre = tree.centre(leaf);
      moments.assign(static_cast<std::size_t>(tree.count(leaf) * size), Complex{});
      for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
        const std::int64_t e = tree.element_perm[tree.first(leaf) + i];
        // With x set to one the moments are per unit value; they are linear in x, so each product
        // only multiplies them.
        add_column_moments(system, e, system.model->bc_type[e], 1.0, centre, p,
                           std::span<Complex>(moments).subspan(static_cast<std::size_t>(i * size)));
      }
      double* scale = kept.degree_scale.data() + j * (kept.p_max + 1);
      for (std::int64_t n = 0; n <= p; ++n) {
        double largest = 0.0;
        for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
          // std::norm is the squared magnitude, so the square root is the largest magnitude, and
          // every stored value is at most 1 in size.
          for (std::int64_t m = -n; m <= n; ++m) largest = std::max(largest, std::norm(moments[i * size + expansion_index(n, m)]));
        }
        if (largest > 0.0) scale[n] = std::sqrt(largest);
      }
      std::complex<float>* out = kept.values.data() + kept.leaf_offset[j];
      for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
        for (std::int64_t n = 0; n <= p; ++n) {
          const double inverse = 1.0 / scale[n];
          for (std::int64_t m = -n; m <= n; ++m) {
            const Complex v = moments[i * size + expansion_index(n, m)];
            out[i * size + expansion_index(n, m)] =
                std::complex<float>(static_cast<float>(v.real() * inverse), static_cast<float>(v.imag() * inverse));
          }
        }
      }
    }
  }
  return kept;
}

void fmm_add_kept_leaf_moments(const FmmSystem& system, std::span<const Complex> x, std::int64_t leaf,
                               std::span<Complex> block) {
  const SolveTree& tree = system.tree;
  const KeptElementMoments& kept = system.moments;
  const std::int64_t p = system.layout.order(tree, leaf);
  const auto size = static_cast<std::size_t>(expansion_size(p));
  // cell_leaf gives the leaf index j under which keep_element_moments stored this leaf.
  const std::int64_t j = tree.cell_leaf[leaf];
  // The scaled sums first, then each degree times its scale.
  thread_local std::vector<Complex> sums;
  sums.assign(size, Complex{});
  const std::complex<float>* moments = kept.values.data() + kept.leaf_offset[j];
  // The pointer advances one block per element, following the tree order of the stored values.
  for (std::int64_t s = tree.first(leaf); s < tree.first(leaf) + tree.count(leaf); ++s, moments += size) {
    const Complex x_s = x[s];
    if (x_s == Complex{}) continue;
    for (std::size_t i = 0; i < size; ++i) sums[i] += x_s * Complex(moments[i]);
  }
  const double* scale = kept.degree_scale.data() + j * (kept.p_max + 1);
  for (std::int64_t n = 0; n <= p; ++n) {
    // The moments are added into block, not written over it.
    for (std::int64_t m = -n; m <= n; ++m) block[expansion_index(n, m)] += scale[n] * sums[expansion_index(n, m)];
  }
}
}  // namespace orvanta
