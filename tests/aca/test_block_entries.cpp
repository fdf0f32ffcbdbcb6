// The block routine against the collocation entry of the dense matrix, for every
// boundary-condition type, in the full space and in a half space (RHCoef 0 and 1), with
// and without HBIE; rows and columns in any order, the diagonal included.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/aca/block_entries.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

struct EntryCase {
  std::string name;
  bool half_space;
  double rh_coef;
  bool hbie;
};

class BlockEntries : public testing::TestWithParam<EntryCase> {};

TEST_P(BlockEntries, EqualTheDenseMatrixEntries) {
  const EntryCase& c = GetParam();
  set_triangle_rule(8);
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(0.6, 1, {0.2, 0.9, -0.1}));
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    model.bc_type[e] = 1 + e % 3;
    model.bc_value[e] = Complex(0.3 + 0.01 * e, -0.2);
  }
  BurtonMillerEquation eq;
  eq.k = {2.1, 0.03};
  eq.cbie_weight = 1.0;
  eq.hbie_coupling = c.hbie ? Complex(0.0, -0.3) : Complex{};
  eq.half_space = c.half_space;
  eq.plane = {1, c.rh_coef};
  const std::vector<SourceTriangle> triangles = source_triangles(model);

  // Rows and columns as a tree would order them: scattered, overlapping, with repeats.
  const std::vector<std::int64_t> rows = {17, 3, 44, 0, 79, 3, 28};
  const std::vector<std::int64_t> columns = {3, 60, 17, 1, 2, 79, 41, 5};
  for (const bool swapped : {false, true}) {
    // The known-value right-hand side combines given pressures as velocity columns and the reverse.
    std::vector<std::int64_t> types = model.bc_type;
    if (swapped) {
      for (auto& t : types) t = t == bc_pressure ? bc_velocity : t == bc_velocity ? bc_pressure : t;
    }
    BoundaryModel reference = model;
    reference.bc_type = types;
    std::vector<Complex> block(rows.size() * columns.size());
    fill_block_entries({model, eq, triangles, types}, rows, columns, block);
    for (std::size_t col = 0; col < columns.size(); ++col) {
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const Complex expected = collocation_matrix_entry(reference, eq, rows[r], columns[col]);
        EXPECT_LE(std::abs(block[col * rows.size() + r] - expected), 1e-14 * std::abs(expected))
            << "row " << rows[r] << " column " << columns[col] << " swapped " << swapped;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, BlockEntries,
    testing::Values(EntryCase{"FullSpace", false, 0.0, false}, EntryCase{"FullSpaceHbie", false, 0.0, true},
                    EntryCase{"HalfSpaceRHCoef0", true, 0.0, false}, EntryCase{"HalfSpaceRHCoef0Hbie", true, 0.0, true},
                    EntryCase{"HalfSpaceRHCoef1", true, 1.0, false}, EntryCase{"HalfSpaceRHCoef1Hbie", true, 1.0, true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// RHCoef 0 leaves nothing of the image: the half-space block is the full-space block.
TEST(BlockEntries, HalfSpaceWithoutReflectionIsTheFullSpace) {
  set_triangle_rule(3);
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 1, {0.0, 0.0, 1.5}));
  BurtonMillerEquation full;
  full.k = {1.2, 0.0};
  full.hbie_coupling = {0.0, -0.2};
  BurtonMillerEquation half = full;
  half.half_space = true;
  half.plane = {2, 0.0};
  const std::vector<SourceTriangle> triangles = source_triangles(model);
  std::vector<std::int64_t> all(model.nelem);
  for (std::int64_t e = 0; e < model.nelem; ++e) all[e] = e;
  std::vector<Complex> a(model.nelem * model.nelem), b(model.nelem * model.nelem);
  fill_block_entries({model, full, triangles, model.bc_type}, all, all, a);
  fill_block_entries({model, half, triangles, model.bc_type}, all, all, b);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace orvanta
