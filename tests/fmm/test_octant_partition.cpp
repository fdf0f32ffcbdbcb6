/*
 * Tests the split of an item list around a centre point into eight octants. Bit 0 of the octant
 * index is set when x exceeds the centre's x, bit 1 for y and bit 2 for z. fmm_split_into_octants
 * reorders the items in place and returns how many fell into each octant. The tests read the
 * reordered list as consecutive runs in octant order 0 to 7, whose lengths are those counts.
 */
#include "solver/fmm/octant_partition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvanta {
namespace {

// Names the instance, and gives the octant a lone point must land in when split about the origin.
struct SinglePointCase {
  const char* name;
  Point3 point;
  int octant;
};

class SinglePoint : public ::testing::TestWithParam<SinglePointCase> {};

TEST_P(SinglePoint, FallsIntoItsOctant) {
  const std::vector<Point3> coordinates{GetParam().point};
  std::vector<std::int64_t> items{0};
  const OctantCounts counts = fmm_split_into_octants(coordinates, items, {0.0, 0.0, 0.0});
  for (int o = 0; o < 8; ++o) EXPECT_EQ(counts[o], o == GetParam().octant ? 1 : 0) << o;
}

// A NaN compares false with everything, yet the NanGoesUpper case expects the split to put it on
// the upper side in x, so in octant 1.
const double nan = std::numeric_limits<double>::quiet_NaN();

// A point on the centre goes to octant 0, as only a strictly greater coordinate sets a bit; {-1,
// 2, -3} is above only in y, giving 2.
INSTANTIATE_TEST_SUITE_P(
    OctantPartition, SinglePoint,
    ::testing::Values(SinglePointCase{"OnTheCentre", {0.0, 0.0, 0.0}, 0},
                      SinglePointCase{"AboveInXOnly", {1.0, 0.0, 0.0}, 1},
                      SinglePointCase{"AboveInYOnly", {-1.0, 2.0, -3.0}, 2},
                      SinglePointCase{"AboveInZOnly", {0.0, 0.0, 1.0}, 4},
                      SinglePointCase{"AboveInAll", {1.0, 1.0, 1.0}, 7},
                      SinglePointCase{"NanGoesUpper", {nan, -1.0, -1.0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OctantPartition, GroupsRandomItemsByOctantAndKeepsEveryItem) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Point3> coordinates(500);
  for (auto& p : coordinates) p = {u(rng), u(rng), u(rng)};
  const Point3 centre{0.1, -0.2, 0.05};
  std::vector<std::int64_t> items(coordinates.size());
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::int64_t>(i);

  const OctantCounts counts = fmm_split_into_octants(coordinates, items, centre);

  // position walks the reordered items; each run of counts[o] items must lie in octant o by the
  // same strict comparison.
  std::int64_t position = 0;
  for (int o = 0; o < 8; ++o) {
    for (std::int64_t i = 0; i < counts[o]; ++i, ++position) {
      const Point3& p = coordinates[static_cast<std::size_t>(items[position])];
      const int octant = (p[0] > centre[0]) + 2 * (p[1] > centre[1]) + 4 * (p[2] > centre[2]);
      EXPECT_EQ(octant, o);
    }
  }
  EXPECT_EQ(position, 500);
  // Sorting must give back 0 to 499 exactly, so the split only permutes the items, losing or
  // duplicating none.
  std::sort(items.begin(), items.end());
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], static_cast<std::int64_t>(i));
}

TEST(OctantPartition, ItemsAllInOneOctantKeepTheirOrder) {
  const std::vector<Point3> coordinates{{1, 1, 1}, {2, 3, 1}, {1, 5, 2}, {4, 1, 1}};
  std::vector<std::int64_t> items{2, 0, 3, 1};
  const OctantCounts counts = fmm_split_into_octants(coordinates, items, {0.0, 0.0, 0.0});
  EXPECT_EQ(counts, (OctantCounts{0, 0, 0, 0, 0, 0, 0, 4}));
  // Every item is on the upper side, so no swap happens.
  EXPECT_EQ(items, (std::vector<std::int64_t>{2, 0, 3, 1}));
}

TEST(OctantPartition, NoItemsGiveZeroCounts) {
  const std::vector<Point3> coordinates{{1, 1, 1}};
  std::vector<std::int64_t> items;
  // With an empty item list every count is zero.
  EXPECT_EQ(fmm_split_into_octants(coordinates, items, {0.0, 0.0, 0.0}), OctantCounts{});
}

}  // namespace
}  // namespace orvanta
