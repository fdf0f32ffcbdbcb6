// Timing of the start check for field points on the boundary surface: an icosphere of
// 20 * 4^level elements (radius 1) and NPOINTS field points, a share of them on element
// centroids and the rest at random in the shell 0.9 < r < 1.1 around the surface, where
// every point has elements near it. The grid search is timed whole (bucketing and
// queries); the direct test of every point with every element is timed on the first
// SAMPLE points and scaled to all of them.
//   bench_field_points_on_surface LEVEL NPOINTS SAMPLE
// The thread count is OpenMP's (OMP_NUM_THREADS).
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/element_integrals.h"
#include "solver/control/field_points_on_surface.h"

namespace {

using namespace orvanta;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether p lies within on_surface_fraction of the width of the triangle, tested as the
// distance to its plane inside it and to its edges outside.
bool on_triangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
  const Point3 n = cross(difference(b, a), difference(c, a));
  const double twice_area = std::sqrt(dot(n, n));
  double longest = 0.0;
  for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    longest = std::max(longest, std::sqrt(dot(difference(v, u), difference(v, u))));
  }
  const double tolerance = on_surface_fraction * twice_area / longest;
  const auto side = [&](const Point3& u, const Point3& v) { return dot(cross(difference(v, u), difference(p, u)), n); };
  if (side(a, b) >= 0 && side(b, c) >= 0 && side(c, a) >= 0) {
    return std::abs(dot(difference(p, a), n)) / twice_area <= tolerance;
  }
  for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    const Point3 e = difference(v, u);
    const double t = std::clamp(dot(difference(p, u), e) / dot(e, e), 0.0, 1.0);
    const Point3 d{p[0] - u[0] - t * e[0], p[1] - u[1] - t * e[1], p[2] - u[2] - t * e[2]};
    if (dot(d, d) <= tolerance * tolerance) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_field_points_on_surface LEVEL NPOINTS SAMPLE\n");
    return 2;
  }
  const int level = std::atoi(argv[1]);
  const long npoints = std::atol(argv[2]);
  const long sample = std::min(std::atol(argv[3]), npoints);

  const test::TriangleMesh mesh = test::make_icosphere(1.0, level);
  BoundaryModel model;
  model.node_xyz = mesh.nodes;
  model.element_nodes = mesh.triangles;
  model.nelem = static_cast<std::int64_t>(mesh.triangles.size());
  std::mt19937 rng(27);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal;
  for (long i = 0; i < npoints; ++i) {
    if (i % 100 == 99) {  // one point in a hundred on a centroid
      const auto& t = mesh.triangles[(i * 7919) % mesh.triangles.size()];
      Point3 c{};
      for (int a = 0; a < 3; ++a) c[a] = (mesh.nodes[t[0]][a] + mesh.nodes[t[1]][a] + mesh.nodes[t[2]][a]) / 3.0;
      model.field_xyz.push_back(c);
      continue;
    }
    Point3 d{normal(rng), normal(rng), normal(rng)};
    const double r = (0.9 + 0.2 * unit(rng)) / std::sqrt(dot(d, d));
    model.field_xyz.push_back({r * d[0], r * d[1], r * d[2]});
  }
  model.nfield = npoints;

  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::int64_t> under = elements_under_field_points(model);
  const double grid_seconds = seconds_since(start);
  long on = 0;
  for (const std::int64_t e : under) on += e >= 0;

  const auto direct_start = std::chrono::steady_clock::now();
  long mismatches = 0;
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : mismatches)
  for (long i = 0; i < sample; ++i) {
    std::int64_t first = -1;
    for (std::size_t e = 0; e < mesh.triangles.size() && first < 0; ++e) {
      const auto& t = mesh.triangles[e];
      if (on_triangle(model.field_xyz[i], mesh.nodes[t[0]], mesh.nodes[t[1]], mesh.nodes[t[2]])) {
        first = static_cast<std::int64_t>(e);
      }
    }
    mismatches += first != under[i];
  }
  const double direct_seconds = seconds_since(direct_start) * static_cast<double>(npoints) / static_cast<double>(sample);

  std::printf("elements %lld, field points %ld, threads %d\n", static_cast<long long>(model.nelem), npoints,
              omp_get_max_threads());
  std::printf("grid search: %.3f s, %ld points on the surface\n", grid_seconds, on);
  std::printf("direct test: %.1f s (scaled from %ld points), %ld differences on them\n", direct_seconds, sample,
              mismatches);
  return mismatches == 0 ? 0 : 1;
}
