// The cross approximation of one block between two spheres: the evenly spaced pivot rows
// of its first steps, their corner cases, and the accuracy that the adaptive steps add.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/aca/cross_approximation.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

// Two spheres of radius 0.5, `distance` apart; rows are elements of the first, columns of
// the second (the second's elements follow the first's).
struct TwoSpheres {
  BoundaryModel model;
  BurtonMillerEquation eq;
  std::vector<SourceTriangle> triangles;
  std::int64_t half = 0;

  TwoSpheres(int level, double distance, Complex k) {
    test::TriangleMesh a = test::make_icosphere(0.5, level);
    const test::TriangleMesh b = test::make_icosphere(0.5, level, {distance, 0.3, -0.2});
    half = static_cast<std::int64_t>(a.triangles.size());
    const auto offset = static_cast<std::int64_t>(a.nodes.size());
    a.nodes.insert(a.nodes.end(), b.nodes.begin(), b.nodes.end());
    for (const auto& t : b.triangles) a.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
    model = test::make_boundary_model(a);
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      model.bc_type[e] = 1 + e % 3;
      model.bc_value[e] = {0.5, -0.4};
    }
    eq.k = k;
    eq.hbie_coupling = {0.0, -0.1};
    triangles = source_triangles(model);
  }

  BlockEntrySource source() const { return {model, eq, triangles, model.bc_type}; }
  std::vector<std::int64_t> rows(std::int64_t m) const { return range(0, m); }
  std::vector<std::int64_t> columns(std::int64_t m) const { return range(half, m); }

  static std::vector<std::int64_t> range(std::int64_t first, std::int64_t m) {
    std::vector<std::int64_t> r(m);
    std::iota(r.begin(), r.end(), first);
    return r;
  }
};

// Frobenius norm of (block - U V^T) over that of the block.
double approximation_error(const TwoSpheres& s, const std::vector<std::int64_t>& rows,
                           const std::vector<std::int64_t>& columns, const CrossApproximation& a) {
  const std::size_t m1 = rows.size(), m2 = columns.size();
  std::vector<Complex> block(m1 * m2);
  fill_block_entries(s.source(), rows, columns, block);
  double error = 0.0, norm = 0.0;
  for (std::size_t q = 0; q < m2; ++q) {
    for (std::size_t p = 0; p < m1; ++p) {
      Complex sum;
      for (std::int64_t l = 0; l < a.rank; ++l) sum += a.u[l * m1 + p] * a.v[l * m2 + q];
      error += std::norm(block[q * m1 + p] - sum);
      norm += std::norm(block[q * m1 + p]);
    }
  }
  return std::sqrt(error / norm);
}

// m1 = 3 with ten fixed steps: rows 0, 0, 0, 0, 1, 1, 1, 2, 2, 2. A repeated row leaves a
// residual of rounding noise, which the absolute 1e-32 ends the fixed steps on when the
// entries are of ordinary size; the adaptive steps then take the rows not seen. Either
// way the block comes out exact to rounding.
TEST(CrossApproximation, FewerRowsThanStepsRepeatRowsAndReproduceTheBlock) {
  set_triangle_rule(3);
  for (const double weight : {1.0, 1e12}) {
    TwoSpheres s(1, 3.0, {2.0, 0.0});
    s.eq.cbie_weight = weight;
    const auto rows = s.rows(3);
    const auto columns = s.columns(40);
    CrossApproximation a;
    cross_approximate_block(s.source(), rows, columns, {10, 1e-4, 10}, a);
    if (weight > 1.0) {
      EXPECT_EQ(a.pivot_rows, (std::vector<std::int64_t>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
      EXPECT_EQ(a.rank, 10);
    } else {
      EXPECT_EQ(a.pivot_rows, (std::vector<std::int64_t>{0, 0, 0, 1, 2}));
    }
    EXPECT_TRUE(a.converged);
    EXPECT_LT(approximation_error(s, rows, columns, a), 1e-12) << weight;
  }
}

TEST(CrossApproximation, EvenlySpacedDistinctRowsWhenTheClusterIsLarger) {
  set_triangle_rule(3);
  const TwoSpheres s(1, 3.0, {2.0, 0.0});
  CrossApproximation a;
  cross_approximate_block(s.source(), s.rows(25), s.columns(30), {10, -1.0, 10}, a);
  EXPECT_EQ(a.pivot_rows, (std::vector<std::int64_t>{0, 2, 5, 7, 10, 12, 15, 17, 20, 22}));
  std::vector<std::int64_t> columns = a.pivot_columns;
  std::sort(columns.begin(), columns.end());
  EXPECT_EQ(std::unique(columns.begin(), columns.end()), columns.end());
}

TEST(CrossApproximation, ColumnsRunOutAndZeroRowsGoOn) {
  set_triangle_rule(3);
  TwoSpheres s(1, 3.0, {2.0, 0.0});
  {
    // More steps than columns: once every column is taken the pivot falls back to column 0.
    CrossApproximation a;
    cross_approximate_block(s.source(), s.rows(30), s.columns(4), {6, 1e-4, 4}, a);
    ASSERT_GE(a.pivot_columns.size(), 6u);
    std::vector<std::int64_t> first(a.pivot_columns.begin(), a.pivot_columns.begin() + 4);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(a.pivot_columns[4], 0);
    EXPECT_EQ(a.pivot_columns[5], 0);
  }
  {
    // Columns of no known type have zero entries: every sampled row is zero, each step
    // writes a zero term on the next row, and the approximation ends exact at zero.
    for (std::int64_t e = s.half; e < s.model.nelem; ++e) s.model.bc_type[e] = 0;
    CrossApproximation a;
    cross_approximate_block(s.source(), s.rows(20), s.columns(20), {10, 1e-4, 10}, a);
    EXPECT_EQ(a.rank, 10);
    EXPECT_EQ(a.pivot_rows, (std::vector<std::int64_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
    EXPECT_EQ(a.pivot_columns, std::vector<std::int64_t>(10, 0));
    EXPECT_TRUE(a.converged);
    for (std::int64_t i = 0; i < 10 * 20; ++i) EXPECT_EQ(a.v[i], Complex{});
  }
}

// At kd near 50 a rank fixed at the first steps leaves an error near one per cent; the adaptive
// steps bring the block to the tolerance.
TEST(CrossApproximation, AdaptiveStepsReachTheTolerance) {
  set_triangle_rule(3);
  const TwoSpheres s(2, 2.5, {14.0, 0.0});
  const auto rows = s.rows(s.half);
  const auto columns = s.columns(s.half);
  const std::int64_t cap = s.half / 2;
  CrossApproximation fixed;
  cross_approximate_block(s.source(), rows, columns, {16, -1.0, 16}, fixed);
  EXPECT_GT(approximation_error(s, rows, columns, fixed), 5e-3);
  for (const double tolerance : {1e-3, 1e-5}) {
    CrossApproximation adaptive;
    cross_approximate_block(s.source(), rows, columns, {16, tolerance, cap}, adaptive);
    EXPECT_TRUE(adaptive.converged);
    EXPECT_LT(adaptive.rank, cap);
    EXPECT_LT(approximation_error(s, rows, columns, adaptive), 5.0 * tolerance) << tolerance;
  }
}

}  // namespace
}  // namespace orvanta
