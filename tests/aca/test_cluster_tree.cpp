// The cluster tree, its block partition and storage count, and the sizes the solve
// chooses from the model.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/aca/aca_solve.h"
#include "solver/aca/block_partition.h"
#include "solver/aca/hmatrix_product.h"
#include "solver/bem/dense_matrix.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

constexpr std::int64_t unlimited = 1 << 30;

// Four centroids on the x axis, stored out of order: element e lies at x = {3, 0, 2, 1}[e].
std::vector<Point3> four_on_a_line() { return {{3, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}}; }

TEST(ClusterTree, FourCentroidsOnALine) {
  const ClusterTree tree = aca_build_cluster_tree(four_on_a_line(), 1, unlimited, unlimited);
  // The root splits at x = 1.5: elements 1 and 3 (x <= 1.5) keep their order in front, the
  // exchanges leave 2 before 0 behind; each half splits once more into single elements.
  EXPECT_EQ(tree.element_perm, (std::vector<std::int64_t>{1, 3, 2, 0}));
  EXPECT_EQ(tree.cluster_start, (std::vector<std::int64_t>{0, 0, 2, 0, 1, 2, 3}));
  EXPECT_EQ(tree.cluster_count, (std::vector<std::int64_t>{4, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(tree.cluster_code, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(tree.parent, (std::vector<std::int64_t>{no_cluster, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(tree.leaves, (std::vector<std::int64_t>{3, 4, 5, 6}));
  EXPECT_EQ(tree.nlevels, 2);
  ASSERT_EQ(tree.level_start.size(), 102u);
  EXPECT_EQ(std::vector<std::int64_t>(tree.level_start.begin(), tree.level_start.begin() + 4),
            (std::vector<std::int64_t>{0, 1, 3, 7}));
  EXPECT_EQ(tree.level_start.back(), 7);
  EXPECT_EQ(tree.sibling(5), 6);
  EXPECT_EQ(tree.sibling(0), no_cluster);

  // Every sibling pair lies apart (centres 2 apart, radii 0.5; then single elements).
  const BlockPartition blocks = aca_partition_blocks(tree, 1);
  ASSERT_EQ(blocks.low_rank.size(), 6u);
  EXPECT_EQ(blocks.low_rank[0].rows, 1);
  EXPECT_EQ(blocks.low_rank[1].rows, 2);
  EXPECT_EQ(blocks.low_rank[5].columns, 5);
  EXPECT_EQ(blocks.dense.size(), 4u);
  const HMatrixStorageCount count = aca_count_hmatrix_storage(tree, blocks, 10);
  EXPECT_EQ(count.dense_count, 4);
  EXPECT_EQ(count.lowrank_count, 2 * 4 * 10 + 4 * 2 * 10);
}

struct LimitCase {
  std::string name;
  std::int64_t ncellmx;
  std::int64_t nleafmx;
  std::string message;  // empty: the tree is built
};

class ClusterTreeLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(ClusterTreeLimits, ExactlyAtTheLimitIsAccepted) {
  const LimitCase& c = GetParam();
  testing::internal::CaptureStdout();
  try {
    const ClusterTree tree = aca_build_cluster_tree(four_on_a_line(), 1, c.ncellmx, c.nleafmx);
    EXPECT_TRUE(c.message.empty());
    EXPECT_EQ(tree.cluster_total(), 7);
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, "");
    EXPECT_FALSE(c.message.empty()) << "stopped";
  }
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, c.message.empty() ? "" : " " + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, ClusterTreeLimits,
                         testing::Values(LimitCase{"AtBothLimits", 7, 4, ""},
                                         LimitCase{"OneClusterTooMany", 6, 4, " ncellmx error"},
                                         LimitCase{"OneLeafTooMany", 7, 3, " nleafmx error"}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(ClusterTree, SingleElementAndPointOnThePlane) {
  const ClusterTree one = aca_build_cluster_tree(std::vector<Point3>{{1, 2, 3}}, 40, unlimited, unlimited);
  EXPECT_EQ(one.cluster_code, (std::vector<std::int64_t>{0, 1, 3}));
  EXPECT_EQ(one.leaves, (std::vector<std::int64_t>{2}));
  EXPECT_EQ(one.nlevels, 2);
  const HMatrixStorageCount count = aca_count_hmatrix_storage(one, aca_partition_blocks(one, 40), 10);
  EXPECT_EQ(count.dense_count, 1);
  EXPECT_EQ(count.lowrank_count, 0);

  // x = 1 lies on the plane through the mean: it goes with the lower half (then split from x = 0).
  const ClusterTree three = aca_build_cluster_tree(std::vector<Point3>{{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 40,
                                                   unlimited, unlimited);
  EXPECT_EQ(three.cluster_count[1], 2);
  EXPECT_EQ(three.element_perm, (std::vector<std::int64_t>{2, 1, 0}));
}

// Elements with one common centroid never separate: a chain of single children runs to
// the deepest level, whose cluster becomes a leaf above the leaf size. The codes stop
// counting where they would leave 64 bits.
TEST(ClusterTree, CommonCentroidMakesAChainToTheDeepestLevel) {
  const ClusterTree tree = aca_build_cluster_tree(std::vector<Point3>(5, {0.5, 0.5, 0.5}), 2, unlimited, unlimited);
  EXPECT_EQ(tree.cluster_total(), cluster_depth_limit + 1);
  EXPECT_EQ(tree.nlevels, cluster_depth_limit);
  ASSERT_EQ(tree.leaves.size(), 1u);
  EXPECT_EQ(tree.cluster_count[tree.leaves[0]], 5);
  EXPECT_EQ(tree.cluster_code[62], (std::int64_t{1} << 62) - 1);
  EXPECT_EQ(tree.cluster_code[63], std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tree.cluster_code[64], no_cluster);
  EXPECT_EQ(tree.cluster_code[100], no_cluster);
  const BlockPartition blocks = aca_partition_blocks(tree, 2);
  EXPECT_EQ(blocks.dense.size(), 1u);
  EXPECT_TRUE(blocks.low_rank.empty());
}

// Two pairs of elements whose centroids lie far apart, one pair small, the other spanning
// the gap: by the centroids the two halves are admissible, by the vertices they are not.
TEST(ClusterTree, RadiiCoverTheElementsVertices) {
  const auto triangle = [](Point3 c, double size) {
    return SourceTriangle{{c[0] - size, c[1], c[2]}, {c[0] + size, c[1], c[2]}, {c[0], c[1] + size, c[2]},
                          {0.0, 0.0, 1.0}, size * size};
  };
  const std::vector<SourceTriangle> elements{triangle({0.0, 0.0, 0.0}, 0.01), triangle({0.1, 0.0, 0.0}, 0.01),
                                             triangle({3.0, 0.0, 0.0}, 3.0), triangle({3.1, 0.0, 0.0}, 3.0)};
  std::vector<Point3> centroids;
  for (const SourceTriangle& t : elements) {
    centroids.push_back({(t.p1[0] + t.p2[0] + t.p3[0]) / 3, (t.p1[1] + t.p2[1] + t.p3[1]) / 3, 0.0});
  }
  ClusterTree tree = aca_build_cluster_tree(centroids, 2, unlimited, unlimited);
  const std::int64_t a = tree.children[0][0];
  const std::int64_t b = tree.children[0][1];
  EXPECT_TRUE(clusters_admissible(tree, a, b));
  aca_cover_element_vertices(tree, elements);
  EXPECT_FALSE(clusters_admissible(tree, a, b));
  // The large pair's radius reaches its farthest vertices, 3.05 from the centroids' mean
  // along x and 1 below it.
  const std::int64_t large = tree.centre[a][0] > 1.0 ? a : b;
  EXPECT_NEAR(tree.radius[large], std::hypot(3.05, 1.0), 1e-12);
}

// On a sphere every matrix entry belongs to exactly one block, and the dense store the
// product keeps is the counted one.
TEST(ClusterTree, BlocksCoverTheMatrixOnce) {
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 3));
  const std::int64_t n = model.nelem;
  const ClusterTree tree = aca_build_cluster_tree(model.centroid, 40, unlimited, unlimited);
  const BlockPartition blocks = aca_partition_blocks(tree, 40);
  EXPECT_GE(tree.nlevels, 2);
  std::vector<int> cover(n * n);
  for (const auto* list : {&blocks.dense, &blocks.low_rank}) {
    for (const MatrixBlock& b : *list) {
      for (const std::int64_t j : tree.elements(b.columns))
        for (const std::int64_t i : tree.elements(b.rows)) ++cover[j * n + i];
    }
  }
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), n * n);
  EXPECT_FALSE(blocks.low_rank.empty());

  const std::vector<SourceTriangle> triangles = source_triangles(model);
  const BurtonMillerEquation eq;
  const HMatrixOperator op{tree, blocks, {model, eq, triangles, model.bc_type}, 10, 1e-4};
  const HMatrixStores stores = make_hmatrix_stores(op, 0);
  EXPECT_EQ(static_cast<std::int64_t>(stores.dense_store.size()),
            aca_count_hmatrix_storage(tree, blocks, 10).dense_count);
}

struct SizeCase {
  std::string name;
  std::int64_t nelem;
  double kd;
  std::int64_t max_leaf_elements;
  std::int64_t expansion_order;
  std::int64_t leaf_size;
  std::int64_t rank_limit;
};

class AcaSizesCase : public testing::TestWithParam<SizeCase> {};

TEST_P(AcaSizesCase, FollowTheModel) {
  const SizeCase& c = GetParam();
  FmmParameters fmm;
  fmm.max_leaf_elements = c.max_leaf_elements;
  fmm.expansion_order = c.expansion_order;
  const AcaSizes sizes = aca_sizes(c.nelem, 2.0, Complex(0.0, c.kd / 2.0), fmm);
  EXPECT_EQ(sizes.leaf_size, c.leaf_size);
  EXPECT_EQ(sizes.rank_limit, c.rank_limit);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AcaSizesCase,
    testing::Values(SizeCase{"N10000", 10000, 1.0, 0, 0, 40, 10}, SizeCase{"N10001", 10001, 1.0, 0, 0, 70, 10},
                    SizeCase{"N50000", 50000, 30.0, 0, 0, 70, 28}, SizeCase{"N50001", 50001, 60.0, 0, 0, 90, 54},
                    SizeCase{"Kd20", 500, 20.0, 0, 0, 40, 10}, SizeCase{"Kd50", 500, 50.0, 0, 0, 40, 16},
                    SizeCase{"KdAbove50", 500, 50.5, 0, 0, 40, 24},
                    SizeCase{"LargeLeafKeepsTheDefaultRank", 500, 30.0, 100, 0, 100, 16},
                    SizeCase{"SmallLeafChangesNothing", 500, 1.0, 10, 0, 40, 10},
                    SizeCase{"ExpansionOrderRaisesTheRank", 500, 1.0, 0, 30, 40, 30}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanta
