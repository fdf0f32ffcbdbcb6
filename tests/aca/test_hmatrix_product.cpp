// The hierarchical product against the dense product of the same model, and what the
// stores change (nothing in the result).
#include <gtest/gtest.h>

#include <string>

#include "aca/aca_fixtures.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

struct ProductCase {
  std::string name;
  int level;
  double ka;
  bool hbie;
  bool mixed_conditions;
  std::int64_t rank_limit;
};

class HMatrixProductAgainstDense : public testing::TestWithParam<ProductCase> {};

TEST_P(HMatrixProductAgainstDense, WithinTheTolerance) {
  const ProductCase& c = GetParam();
  set_triangle_rule(8);
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, c.level));
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    model.bc_type[e] = c.mixed_conditions ? 1 + e % 3 : bc_velocity;
    model.bc_value[e] = {0.2, 0.7};
  }
  BurtonMillerEquation eq;
  eq.k = c.ka;
  eq.hbie_coupling = c.hbie ? Complex(0.0, -2.0 * model.box_size / std::sqrt(double(model.nelem))) : Complex{};
  const test::HMatrixFixture f(model, eq, 40);
  const HMatrixOperator op = f.op(c.rank_limit, 1e-5);
  HMatrixStores stores = make_hmatrix_stores(op, std::int64_t{1} << 40);
  HMatrixScratch scratch = make_hmatrix_scratch(op);
  const auto x = test::random_vector(f.model.nelem, 7);
  const auto exact = test::dense_product(f.model, eq, x);
  EXPECT_LT(test::relative_difference(f.product(op, stores, scratch, x), exact), 1e-4);
  EXPECT_LT(test::relative_difference(f.product(op, stores, scratch, x), exact), 1e-4);
  // Something is compressed: the stores hold less than the dense matrix. (On this small
  // mesh, leaves of 40 elements are only a few elements across, so the radii that cover
  // the elements' vertices leave a good part of the matrix dense.)
  const double words = static_cast<double>(stores.dense_store.size() + stores.factor_words);
  EXPECT_LT(words, 0.9 * double(f.model.nelem) * double(f.model.nelem));
}

INSTANTIATE_TEST_SUITE_P(Spheres, HMatrixProductAgainstDense,
                         testing::Values(ProductCase{"Ka1", 3, 1.0, false, false, 10},
                                         ProductCase{"Ka5MixedHbie", 3, 5.0, true, true, 10},
                                         ProductCase{"Ka25Hbie", 4, 25.0, true, false, 24}),
                         [](const testing::TestParamInfo<ProductCase>& info) { return info.param.name; });

// Later products read the kept blocks back; blocks that found no room are computed again
// by every product; the product of fresh blocks skips columns of zeros. None of it
// changes a single digit.
TEST(HMatrixProduct, StoresAndRecomputationGiveTheSameProduct) {
  set_triangle_rule(3);
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 3));
  BurtonMillerEquation eq;
  eq.k = {3.0, 0.1};
  eq.hbie_coupling = {0.0, -0.1};
  const test::HMatrixFixture f(model, eq, 40);
  const HMatrixOperator op = f.op(10, 1e-4);
  HMatrixScratch scratch = make_hmatrix_scratch(op);
  auto x = test::random_vector(f.model.nelem, 3);
  for (std::size_t i = 0; i < x.size() / 2; ++i) x[i] = 0.0;

  HMatrixStores kept = make_hmatrix_stores(op, std::int64_t{1} << 40);
  const auto first = f.product(op, kept, scratch, x);
  EXPECT_TRUE(kept.filled);
  EXPECT_EQ(f.product(op, kept, scratch, x), first);

  HMatrixStores no_room = make_hmatrix_stores(op, 0);
  EXPECT_EQ(f.product(op, no_room, scratch, x), first);
  EXPECT_EQ(f.product(op, no_room, scratch, x), first);
  EXPECT_EQ(no_room.factor_words, 0);
  for (const StoredLowRankBlock& b : no_room.low_rank) EXPECT_FALSE(b.kept);

  std::vector<Complex> xt(x.size()), fresh(x.size()), stored(x.size());
  for (std::size_t p = 0; p < x.size(); ++p) xt[p] = x[f.tree.element_perm[p]];
  aca_multiply_hmatrix_once(op, scratch, xt, fresh);
  aca_multiply_hmatrix(op, kept, scratch, xt, stored);
  EXPECT_EQ(fresh, stored);
}

}  // namespace
}  // namespace orvanta
