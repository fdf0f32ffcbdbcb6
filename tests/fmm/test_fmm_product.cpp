// The FMM product against the dense matrix of the same model, built by the same entry
// routines: the direct part equal to rounding, the whole product within 1e-3 with leaves
// of 8 elements and p = 10 (level orders 10, 7). Trees with leaves of 3 reach two levels
// deeper, where the orders fall to 5 and 4; they check the passes through more levels
// with the error those orders give.
#include "solver/fmm/fmm_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fmm_test_models.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

using test::FmmCase;

class FmmProductAgainstDense : public ::testing::TestWithParam<FmmCase> {};

TEST_P(FmmProductAgainstDense, DirectPartExactAndWholeProductClose) {
  set_triangle_rule(8);
  const test::FmmModel m = test::sphere_model(GetParam(), 3, 2.0);
  const BoundaryModel& model = m.model;
  const std::int64_t n = model.nelem;
  const FmmSystem system = test::sphere_system(m, GetParam().max_leaf_elements, 10);
  const SolveTree& tree = system.tree;
  ASSERT_GE(tree.nlevels, 3);

  // Entries of the dense matrix, element numbers, by the routine the dense solve fills it with.
  const auto A = [&](std::int64_t t, std::int64_t s) { return collocation_matrix_entry(model, m.eq, t, s); };

  const std::vector<Complex> x = test::random_vector(n, 11);  // tree order

  // The near field integrated once with the matrix's own column types: its direct part of
  // the product against the dense entries of the direct pairs.
  std::int64_t budget = 1'000'000'000;
  NearFieldStore store = allocate_near_field_store(system, budget, 1'000'000'000);
  LeafBlocks blocks = make_leaf_blocks(tree);
  std::vector<Complex> y_direct(n), expected_direct(n);
  fmm_integrate_near_field(system, model.bc_type, true, x, y_direct, store, blocks);
  for (std::int64_t t = 0; t < tree.cell_count(); ++t) {
    for (const std::int64_t s : system.plan.direct.of(t)) {
      for (std::int64_t i = tree.first(t); i < tree.first(t) + tree.count(t); ++i)
        for (std::int64_t j = tree.first(s); j < tree.first(s) + tree.count(s); ++j)
          expected_direct[i] += A(tree.element_perm[i], tree.element_perm[j]) * x[j];
    }
  }
  for (std::int64_t i = 0; i < n; ++i) {
    EXPECT_LE(std::abs(y_direct[i] - expected_direct[i]), 1e-12 * (1.0 + std::abs(expected_direct[i]))) << i;
  }

  // The whole product as GMRES asks for it, on every fifth row.
  fmm_factor_leaf_blocks(system, blocks);
  Expansions expansions = make_expansions(system);
  std::vector<Complex> y(n);
  fmm_product(system, blocks, store, x, y, expansions);
  double error = 0.0, size = 0.0;
  for (std::int64_t i = 0; i < n; i += 5) {
    Complex expected;
    for (std::int64_t j = 0; j < n; ++j) expected += A(tree.element_perm[i], tree.element_perm[j]) * x[j];
    error += std::norm(y[i] - expected);
    size += std::norm(expected);
  }
  EXPECT_LT(std::sqrt(error / size), GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Spheres, FmmProductAgainstDense,
    ::testing::Values(FmmCase{"full_velocity", false, false, 2}, FmmCase{"full_pressure_hbie", false, true, 1},
                      FmmCase{"full_impedance_hbie", false, true, 3}, FmmCase{"full_mixed", false, false, 0},
                      FmmCase{"full_mixed_hbie", false, true, 0}, FmmCase{"half_mixed", true, false, 0},
                      FmmCase{"half_mixed_hbie", true, true, 0},
                      FmmCase{"full_mixed_hbie_deep", false, true, 0, 3, 3e-3},
                      FmmCase{"half_mixed_deep", true, false, 0, 3, 3e-3}),
    [](const auto& info) { return info.param.name; });

// The moments kept for the GMRES products give the multipoles that forming them from the
// rule points gives, to single precision, at low frequencies too, where the moments of
// high degree are far below single precision's smallest numbers; for an accuracy finer
// than 1e-6 none are kept.
TEST(KeptElementMoments, GiveTheMultipolesOfTheRulePoints) {
  set_triangle_rule(8);
  for (const double ka : {2.0, 1e-4}) {
    const test::FmmModel m = test::sphere_model({"mixed", false, true, 0}, 3, ka);
    const FmmSystem system = test::sphere_system(m, 30, 16, 1e-4);
    ASSERT_TRUE(system.moments.kept());
    EXPECT_FALSE(test::sphere_system(m, 30, 16, 1e-7).moments.kept());
    const std::vector<Complex> x = test::random_vector(m.model.nelem, 5);
    Expansions formed = make_expansions(system), kept = make_expansions(system);
    fmm_run_upward_pass(system, m.model.bc_type, x, formed, false);
    fmm_run_upward_pass(system, m.model.bc_type, x, kept, true);
    // Degree by degree: the low degrees dwarf the high ones by many orders at low ka.
    const SolveTree& tree = system.tree;
    for (std::int64_t c = tree.level_start[std::max<std::int64_t>(2, system.layout.first_source_level)];
         c < tree.cell_count(); ++c) {
      const std::int64_t p = system.layout.order(tree, c);
      const auto offset = static_cast<std::size_t>(system.layout.offset[c]);
      for (std::int64_t n = 0; n <= p; ++n) {
        double size = 0.0, difference = 0.0;
        for (std::int64_t k = n * n; k < (n + 1) * (n + 1); ++k) {
          size = std::max(size, std::abs(formed.multipole[offset + k]));
          difference = std::max(difference, std::abs(kept.multipole[offset + k] - formed.multipole[offset + k]));
        }
        ASSERT_GT(size, 0.0) << ka << " " << c << " " << n;
        EXPECT_LT(difference, 1e-6 * size) << ka << " cell " << c << " degree " << n;
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
