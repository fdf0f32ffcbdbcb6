#pragma once
// Point clouds for the field-tree tests: element centroids and field points spread
// uniformly, gathered in tight clusters, or lying in one plane, and the field-point cube
// over both as the solver forms it (corner at the smallest coordinates, side 1.05 times
// the largest extent), and the cells a tree puts them in.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "solver/common/geometry_types.h"
#include "solver/fmm/field_tree.h"

namespace orvanta::test {

enum class CloudShape { random, clustered, planar };

inline std::string name_of(CloudShape shape) {
  switch (shape) {
    case CloudShape::random:
      return "random";
    case CloudShape::clustered:
      return "clustered";
    default:
      return "planar";
  }
}

inline std::vector<Point3> make_cloud(CloudShape shape, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::normal_distribution<double> spread(0.0, 0.02);
  const Point3 cluster_centres[] = {{-0.7, -0.6, 0.5}, {0.3, 0.4, -0.2}, {0.8, -0.9, 0.9}};
  std::vector<Point3> cloud;
  for (int i = 0; i < count; ++i) {
    switch (shape) {
      case CloudShape::random:
        cloud.push_back({uniform(rng), uniform(rng), uniform(rng)});
        break;
      case CloudShape::clustered: {
        const Point3& c = cluster_centres[i % 3];
        cloud.push_back({c[0] + spread(rng), c[1] + spread(rng), c[2] + spread(rng)});
        break;
      }
      case CloudShape::planar:
        cloud.push_back({uniform(rng), uniform(rng), 0.25});
        break;
    }
  }
  return cloud;
}

struct Cube {
  Point3 corner{};
  double size = 0.0;
};

inline Cube cube_around(const std::vector<Point3>& a, const std::vector<Point3>& b) {
  Point3 low = a.front();
  Point3 high = a.front();
  for (const auto* cloud : {&a, &b}) {
    for (const auto& p : *cloud) {
      for (int d = 0; d < 3; ++d) {
        low[d] = std::min(low[d], p[d]);
        high[d] = std::max(high[d], p[d]);
      }
    }
  }
  return {low, 1.05 * std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]})};
}

// The cell of `level` that holds field point i, or element e; -1 where none does.
inline std::int64_t cell_of_point(const FieldTree& tree, std::int64_t level, std::int64_t i) {
  for (std::int64_t c = tree.level_start[level]; c < tree.level_start[level + 1]; ++c) {
    if (std::ranges::count(tree.points_of(c), i) > 0) return c;
  }
  return -1;
}

inline std::int64_t cell_of_element(const FieldTree& tree, std::int64_t level, std::int64_t e) {
  for (std::int64_t c = tree.level_start[level]; c < tree.level_start[level + 1]; ++c) {
    if (std::ranges::count(tree.elements_of(c), e) > 0) return c;
  }
  return -1;
}

}  // namespace orvanta::test
