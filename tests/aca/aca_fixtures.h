#pragma once
// Models and exact references for the ACA tests: sphere models with their tree and block
// partition, and the product with the dense matrix of the same model, column by column.
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/aca/hmatrix_product.h"
#include "solver/bem/dense_matrix.h"
#include "support/relative_difference.h"

namespace orvanta::test {

// y = A x with the dense conventional-BEM columns (element order), never holding A.
inline std::vector<Complex> dense_product(const BoundaryModel& model, const BurtonMillerEquation& eq,
                                          const std::vector<Complex>& x) {
  const std::int64_t n = model.nelem;
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  std::vector<Complex> y(n);
#pragma omp parallel
  {
    std::vector<Complex> column(n), local(n);
#pragma omp for schedule(dynamic, 8)
    for (std::int64_t j = 0; j < n; ++j) {
      fill_collocation_column(model, eq, triangles, j, column);
      for (std::int64_t i = 0; i < n; ++i) local[i] += column[i] * x[j];
    }
#pragma omp critical
    for (std::int64_t i = 0; i < n; ++i) y[i] += local[i];
  }
  return y;
}

inline std::vector<Complex> random_vector(std::int64_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<Complex> x(n);
  for (auto& v : x) v = {uniform(generator), uniform(generator)};
  return x;
}

// A sphere model with its tree, partition and operator, all alive together.
struct HMatrixFixture {
  BoundaryModel model;
  BurtonMillerEquation eq;
  std::vector<SourceTriangle> triangles;
  ClusterTree tree;
  BlockPartition blocks;
  std::int64_t leaf_size;

  HMatrixFixture(BoundaryModel m, const BurtonMillerEquation& equation, std::int64_t leaf)
      : model(std::move(m)), eq(equation), triangles(source_triangles(model)), leaf_size(leaf) {
    tree = aca_build_cluster_tree(model.centroid, leaf_size, 1 << 30, 1 << 30);
    aca_cover_element_vertices(tree, triangles);
    blocks = aca_partition_blocks(tree, leaf_size);
  }

  HMatrixOperator op(std::int64_t rank_limit, double tolerance) const {
    return {tree, blocks, {model, eq, triangles, model.bc_type}, rank_limit, tolerance};
  }

  // Element order in and out, like the dense product.
  std::vector<Complex> product(const HMatrixOperator& o, HMatrixStores& stores, HMatrixScratch& scratch,
                               const std::vector<Complex>& x) const {
    const auto n = static_cast<std::size_t>(model.nelem);
    std::vector<Complex> xt(n), yt(n), y(n);
    for (std::size_t p = 0; p < n; ++p) xt[p] = x[tree.element_perm[p]];
    aca_multiply_hmatrix(o, stores, scratch, xt, yt);
    for (std::size_t p = 0; p < n; ++p) y[tree.element_perm[p]] = yt[p];
    return y;
  }
};

}  // namespace orvanta::test
