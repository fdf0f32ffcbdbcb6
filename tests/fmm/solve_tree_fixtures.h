#pragma once
// Centroid sets for the tests of the solve tree and its pair plan: a lattice with one
// centroid per level-2 cell, random points, tight clusters of very different sizes, a
// plane on a dividing plane of the cube, a sphere; and the cube and limits around them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/fmm/solve_tree.h"

namespace orvanta::test {

inline OctreeCube cube_around(const std::vector<Point3>& points) {
  Point3 lo = points.front(), hi = points.front();
  for (const auto& p : points) {
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], p[d]);
      hi[d] = std::max(hi[d], p[d]);
    }
  }
  const double side = 1.05 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  return {{0.5 * (lo[0] + hi[0] - side), 0.5 * (lo[1] + hi[1] - side), 0.5 * (lo[2] + hi[2] - side)}, side};
}

inline SolveTreeLimits limits(std::int64_t max_leaf, std::int64_t max_level) {
  return {max_leaf, max_level, 1'000'000, 1'000'000, 100'000'000};
}

// Centroids on a 4 x 4 x 4 grid: one per cell of level 2.
inline std::vector<Point3> lattice_points() {
  std::vector<Point3> points;
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) points.push_back({double(x), double(y), double(z)});
  return points;
}

inline std::vector<Point3> random_points(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Point3> points(n);
  for (auto& p : points) p = {u(rng), u(rng), u(rng)};
  return points;
}

// Three tight clusters of very different sizes in a large box: deep, uneven branches.
inline std::vector<Point3> clustered_points() {
  std::mt19937 rng(7);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<Point3> points;
  const std::array<std::pair<Point3, double>, 3> clusters{{{{0.1, 0.2, 0.3}, 0.01}, {{0.9, 0.8, 0.1}, 0.05},
                                                            {{0.5, 0.1, 0.9}, 0.2}}};
  for (const auto& [c, s] : clusters)
    for (int i = 0; i < 300; ++i) points.push_back({c[0] + s * g(rng), c[1] + s * g(rng), c[2] + s * g(rng)});
  points.push_back({0.0, 0.0, 0.0});
  points.push_back({1.0, 1.0, 1.0});
  return points;
}

// A plane: every centroid has z = 0, which lies on a dividing plane of the cube.
inline std::vector<Point3> planar_points() {
  std::vector<Point3> points;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) points.push_back({x / 29.0, y / 29.0 + 0.01 * std::sin(x), 0.0});
  return points;
}

inline std::vector<Point3> sphere_centroids(int level) {
  return test::make_boundary_model(test::make_icosphere(1.0, level)).centroid;
}

}  // namespace orvanta::test
