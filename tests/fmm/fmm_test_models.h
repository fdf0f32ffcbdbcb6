#pragma once
// Models of the FMM tests: icosahedral spheres with every boundary-condition type, in the
// full space or above a symmetry plane, the system built on them, and random vectors.
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/collocation_entry.h"
#include "solver/bem/dense_matrix.h"
#include "solver/fmm/fmm_product.h"
#include "solver/fmm/fmm_system.h"
#include "solver/fmm/leaf_moments.h"
#include "solver/fmm/truncation_estimate.h"

namespace orvanta::test {

struct FmmCase {
  std::string name;
  bool half_space = false;
  bool hbie = false;
  int types = 2;  // 1, 2, 3 for one type on every element, 0 for the three types mixed
  std::int64_t max_leaf_elements = 8;
  double tolerance = 1e-3;  // of the whole product, relative
};

struct FmmModel {
  BoundaryModel model;
  BurtonMillerEquation eq;
};

// The boundary conditions of case `c` on every element of m.model, and its equation at
// wave number k: the Burton-Miller form when c.hbie, the image in the plane z = 0 with
// RHCoef 0.6 in the half space.
inline void set_case_conditions(FmmModel& m, const FmmCase& c, Complex k) {
  BoundaryModel& model = m.model;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    model.bc_type[e] = c.types == 0 ? 1 + e % 3 : c.types;
    // Impedance values near rho c / (i omega rho) scale, varied so that no column repeats.
    model.bc_value[e] = model.bc_type[e] == bc_impedance ? Complex(0.3 + 0.1 * std::sin(e), -0.8)
                                                         : Complex(std::cos(0.3 * e), 0.5);
  }
  m.eq.k = k;
  m.eq.cbie_weight = 1.0;
  m.eq.hbie_coupling = c.hbie ? Complex(0.0, -2.0 * model.box_size / std::sqrt(double(model.nelem))) : Complex{};
  m.eq.half_space = c.half_space;
  if (c.half_space) m.eq.plane = {2, 0.6};
}

// A sphere of radius 1 with `level` subdivisions at ka = `ka`; in the half space it floats
// 0.3 above the plane z = 0.
inline FmmModel sphere_model(const FmmCase& c, int level, double ka) {
  const Point3 centre = c.half_space ? Point3{0.1, -0.2, 1.3} : Point3{0.0, 0.0, 0.0};
  FmmModel m{make_boundary_model(make_icosphere(1.0, level, centre)), {}};
  set_case_conditions(m, c, Complex(ka, 0.002));
  return m;
}

// The system of a model over leaves of `max_leaf_elements` at order `expansion_order` for
// the accuracy of a GMRES tolerance, the other tree limits out of reach. It refers to
// m.model, which must outlive it.
inline FmmSystem sphere_system(const FmmModel& m, std::int64_t max_leaf_elements, std::int64_t expansion_order,
                               double tolerance = 1e-3) {
  const SolveTreeLimits limits{max_leaf_elements, 10, 100000, 100000, 100000000};
  FmmSystem system =
      plan_fmm_system(m.model, m.eq, fmm_build_solve_tree(m.model.centroid, {m.model.box_corner, m.model.box_size}, limits),
                      expansion_order, tolerance);
  build_fmm_translations(system);
  // As the solve keeps them when the memory allows.
  if (expansion_accuracy(tolerance) >= smallest_accuracy_of_kept_moments) system.moments = keep_element_moments(system);
  return system;
}

// The FMM product y = A x as GMRES asks for it (the near field integrated and every block
// kept, the leaf blocks factored), x and y in element order.
inline std::vector<Complex> fmm_product_in_element_order(const FmmSystem& system, std::span<const Complex> x) {
  const SolveTree& tree = system.tree;
  const std::int64_t n = system.model->nelem;
  std::vector<Complex> x_tree(n), y_tree(n), unused(n), y(n);
  for (std::int64_t i = 0; i < n; ++i) x_tree[i] = x[tree.element_perm[i]];
  std::int64_t budget = 1'000'000'000;
  NearFieldStore store = allocate_near_field_store(system, budget, 1'000'000'000);
  LeafBlocks blocks = make_leaf_blocks(tree);
  fmm_integrate_near_field(system, system.model->bc_type, false, x_tree, unused, store, blocks);
  fmm_factor_leaf_blocks(system, blocks);
  Expansions expansions = make_expansions(system);
  fmm_product(system, blocks, store, x_tree, y_tree, expansions);
  for (std::int64_t i = 0; i < n; ++i) y[tree.element_perm[i]] = y_tree[i];
  return y;
}

// The product with the dense matrix of the same model, and per row the sum of the moduli of
// its terms (what the row gathers, without cancellation).
struct DenseProduct {
  std::vector<Complex> y;
  std::vector<double> gathered;
};

inline DenseProduct dense_product(const FmmModel& m, std::span<const Complex> x) {
  const std::int64_t n = m.model.nelem;
  std::vector<Complex> matrix(static_cast<std::size_t>(n * n));
  cbem_fill_matrix(m.model, m.eq, matrix);
  DenseProduct product{std::vector<Complex>(n), std::vector<double>(n, 0.0)};
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < n; ++i) {
      const Complex term = matrix[i + n * j] * x[j];
      product.y[i] += term;
      product.gathered[i] += std::abs(term);
    }
  }
  return product;
}

inline std::vector<Complex> random_vector(std::int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Complex> x(static_cast<std::size_t>(n));
  for (auto& v : x) v = {u(rng), u(rng)};
  return x;
}

}  // namespace orvanta::test
