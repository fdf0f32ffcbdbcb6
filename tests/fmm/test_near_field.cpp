// The direct part of the product with its store and the leaf blocks: the one integration
// gives the known values' entries and keeps the system's; own blocks applied from the LU
// factors, kept blocks read back and blocks beyond the budget integrated again all equal
// the entries integrated directly; the preconditioner solves each leaf's block.
#include "solver/fmm/near_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "fmm_test_models.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/leaf_preconditioner.h"

namespace orvanta {
namespace {

struct NearFieldFixture {
  test::FmmModel m;
  FmmSystem system;
  std::vector<Complex> x;

  explicit NearFieldFixture(const test::FmmCase& c)
      : m(test::sphere_model(c, 2, 1.5)),
        system(test::sphere_system(m, 6, 8)),
        x(test::random_vector(m.model.nelem, 3)) {}

  // The direct part of the whole vector, entry by entry, with the columns taking `types`.
  std::vector<Complex> direct_part(ColumnTypes types) const {
    const SolveTree& tree = system.tree;
    std::vector<Complex> y(x.size());
    for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
      for (const std::int64_t s : system.plan.direct.of(t)) {
        for (std::int64_t j = tree.first(s); j < tree.first(s) + tree.count(s); ++j) {
          const CollocationColumn column = system_column(system, tree.element_perm[j]);
          for (std::int64_t i = tree.first(t); i < tree.first(t) + tree.count(t); ++i)
            y[i] += column.entries(tree.element_perm[i], types[tree.element_perm[j]]).second * x[j];
        }
      }
    }
    return y;
  }

  // The store and the leaf blocks for `budget`, filled by one integration with the columns
  // taking `types`, whose direct part goes to `y`; the blocks factored.
  std::pair<NearFieldStore, LeafBlocks> integrated(std::int64_t budget, ColumnTypes types,
                                                   std::vector<Complex>& y) const {
    NearFieldStore store = plan_near_field_store(system.tree, system.plan, budget);
    store.words.resize(static_cast<std::size_t>(store.words_needed));
    LeafBlocks blocks = make_leaf_blocks(system.tree);
    y.assign(x.size(), Complex{});
    fmm_integrate_near_field(system, types, true, x, y, store, blocks);
    fmm_factor_leaf_blocks(system, blocks);
    return {std::move(store), std::move(blocks)};
  }

  // The direct part of the system matrix as the GMRES products apply it.
  std::vector<Complex> applied(const LeafBlocks& blocks, const NearFieldStore& store) const {
    const SolveTree& tree = system.tree;
    std::vector<Complex> y(x.size());
    for (const std::int64_t leaf : tree.leaf_cells) {
      fmm_apply_near_field(system, blocks, store, leaf, x, std::span(y).subspan(tree.first(leaf), tree.count(leaf)));
    }
    return y;
  }
};

void expect_equal_to_rounding(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_LE(std::abs(a[i] - b[i]), 1e-12 * (1.0 + std::abs(b[i]))) << i;
}

class NearFieldWays : public ::testing::TestWithParam<test::FmmCase> {};

TEST_P(NearFieldWays, OneIntegrationServesTheKnownValuesAndEveryProduct) {
  set_triangle_rule(3);
  const NearFieldFixture f(GetParam());
  const SolveTree& tree = f.system.tree;
  const ColumnTypes own(f.m.model.bc_type);
  std::vector<std::int64_t> exchanged(f.m.model.bc_type);
  for (auto& t : exchanged) t = t == bc_pressure ? bc_velocity : t == bc_velocity ? bc_pressure : t;
  const std::vector<Complex> fresh = f.direct_part(own);
  const std::vector<Complex> fresh_known = f.direct_part(exchanged);

  // Budgets: nothing kept, the first kept block ending one word beyond the budget or
  // exactly on its last word, and everything kept.
  const NearFieldStore all = plan_near_field_store(tree, f.system.plan, 1'000'000'000);
  std::int64_t first_end = 0;  // running size at the end of the first pair of two cells
  for (std::int64_t t = 0, running = 0; t < tree.cell_count() && first_end == 0; ++t) {
    for (const std::int64_t s : f.system.plan.direct.of(t)) {
      running += tree.count(t) * tree.count(s);
      if (s != t) {
        first_end = running;
        break;
      }
    }
  }
  for (const std::int64_t budget : {std::int64_t{1}, first_end - 1, first_end, all.words_needed * 2}) {
    std::vector<Complex> known;
    const auto [store, blocks] = f.integrated(budget, exchanged, known);
    EXPECT_EQ(blocks.singular_count, 0);
    const std::int64_t kept = std::count_if(store.position.begin(), store.position.end(), [](auto p) { return p >= 0; });
    if (budget < first_end) {
      EXPECT_EQ(kept, 0) << budget;
    } else if (budget == first_end) {
      EXPECT_EQ(kept, 1) << budget;
    }
    expect_equal_to_rounding(known, fresh_known);
    expect_equal_to_rounding(f.applied(blocks, store), fresh);
  }
}

TEST_P(NearFieldWays, PreconditionerSolvesEachLeafBlock) {
  set_triangle_rule(3);
  const NearFieldFixture f(GetParam());
  const SolveTree& tree = f.system.tree;
  std::vector<Complex> y;
  const LeafBlocks blocks = f.integrated(1, f.m.model.bc_type, y).second;
  std::vector<Complex> z(f.x.size());
  fmm_apply_leaf_preconditioner(f.system, blocks, f.x, z);
  // A_jj z_j = x_j on every leaf.
  for (std::int64_t j = 0; j < tree.leaf_count(); ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    const auto elements = tree.elements_of(leaf);
    for (std::int64_t r = 0; r < tree.count(leaf); ++r) {
      Complex sum;
      for (std::int64_t i = 0; i < tree.count(leaf); ++i) {
        sum += system_column(f.system, elements[i]).entry(elements[r]) *
               z[tree.first(leaf) + i];
      }
      EXPECT_LE(std::abs(sum - f.x[tree.first(leaf) + r]), 1e-10) << leaf << " " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Spheres, NearFieldWays,
                         ::testing::Values(test::FmmCase{"full_mixed_hbie", false, true, 0},
                                           test::FmmCase{"half_mixed", true, false, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(NearField, OwnBlocksThatNeedRowInterchangesEqualFreshIntegration) {
  set_triangle_rule(3);
  // Impedance values that nearly cancel each diagonal (z/2 - S small) make the
  // factorisation interchange rows.
  NearFieldFixture f({"full_impedance", false, false, 3});
  for (std::int64_t e = 0; e < f.m.model.nelem; ++e) {
    Complex S;
    integrate_self_element_single_layer(f.m.eq.k, self_element(f.system.triangles[e], f.m.model.centroid[e]), S);
    f.m.model.bc_value[e] = 2.0 * S * Complex(1.0, 0.001 * (e % 7));
  }
  std::vector<Complex> y;
  const auto [store, blocks] = f.integrated(1, f.m.model.bc_type, y);
  const SolveTree& tree = f.system.tree;
  std::int64_t interchanges = 0;
  for (const std::int64_t leaf : tree.leaf_cells) {
    for (std::int64_t r = 0; r < tree.count(leaf); ++r) interchanges += blocks.pivots[tree.first(leaf) + r] != r + 1;
  }
  EXPECT_GT(interchanges, tree.leaf_count());
  expect_equal_to_rounding(f.applied(blocks, store), f.direct_part(f.m.model.bc_type));
}

TEST(LeafPreconditioner, SingularLeafIsLeftUnpreconditioned) {
  set_triangle_rule(3);
  test::FmmModel m = test::sphere_model({"full", false, false, 2}, 2, 1.0);
  // A type outside 1..3 gives its element a zero column, so its leaf's block is singular.
  m.model.bc_type[17] = 4;
  const FmmSystem system = test::sphere_system(m, 6, 8);
  NearFieldStore store = plan_near_field_store(system.tree, system.plan, 1);
  store.words.resize(static_cast<std::size_t>(store.words_needed));
  LeafBlocks blocks = make_leaf_blocks(system.tree);
  std::vector<Complex> unused(m.model.nelem);
  fmm_integrate_near_field(system, m.model.bc_type, false, unused, unused, store, blocks);
  fmm_factor_leaf_blocks(system, blocks);
  ASSERT_EQ(blocks.singular_count, 1);
  std::vector<Complex> x(m.model.nelem, Complex(1.0, -2.0)), z(x.size());
  fmm_apply_leaf_preconditioner(system, blocks, x, z);
  const SolveTree& tree = system.tree;
  for (std::int64_t j = 0; j < tree.leaf_count(); ++j) {
    const std::int64_t leaf = tree.leaf_cells[j];
    const bool holds_17 = std::ranges::count(tree.elements_of(leaf), 17) == 1;
    EXPECT_EQ(blocks.singular[j] != 0, holds_17);
    for (std::int64_t i = tree.first(leaf); i < tree.first(leaf) + tree.count(leaf); ++i) {
      EXPECT_TRUE(std::isfinite(std::abs(z[i])));
      if (holds_17) {
        EXPECT_EQ(z[i], x[i]);
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
