#pragma once
// Closed boxes with graded meshes for tests of the fast methods: each of the six faces is
// divided into its own number of near-square rectangles of two triangles, so that large
// elements meet small ones along the box's edges. The faces share no nodes, which
// collocation at the centroids does not need. The vertex order of each triangle makes
// (x2-x1)x(x3-x1) point INTO the box, the mesh convention of the boundary equations.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "mesh_fixtures/icosphere.h"

namespace orvanta::test {

using Rotation = std::array<Point3, 3>;  // rows of an orthogonal matrix

inline constexpr Rotation no_rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// One face of the box about the origin, in the box's own axes: the rectangle origin + s
// edge1 + t edge2 (s, t in [0, 1]) with its outward unit normal.
struct BoxFace {
  Point3 origin{};
  Point3 edge1{};
  Point3 edge2{};
  Point3 outward{};
};

// A box of the given sides, centred at the origin in its own axes, turned by `rotation`
// and moved to `centre`. Face f (order -x, +x, -y, +y, -z, +z) is divided into
// divisions[f] rectangles along its longer edge and as many along the shorter one as keep
// them closest to square (at least one).
struct GradedBox {
  Point3 sides{1.0, 1.0, 1.0};
  std::array<int, 6> divisions{1, 1, 1, 1, 1, 1};
  Rotation rotation = no_rotation;
  Point3 centre{};

  BoxFace face(int f) const {
    const int a = f / 2;
    const double sign = f % 2 == 0 ? -1.0 : 1.0;
    const int u = (a + 1) % 3;
    const int v = (a + 2) % 3;
    BoxFace face;
    for (int d = 0; d < 3; ++d) face.origin[d] = -0.5 * sides[d];
    face.origin[a] = 0.5 * sign * sides[a];
    face.edge1[u] = sides[u];
    face.edge2[v] = sides[v];
    face.outward[a] = sign;
    return face;
  }

  // A point or a direction of the box's own axes in the model.
  Point3 turned(const Point3& local) const {
    Point3 x{};
    for (int i = 0; i < 3; ++i) x[i] = rotation[i][0] * local[0] + rotation[i][1] * local[1] + rotation[i][2] * local[2];
    return x;
  }
  Point3 placed(const Point3& local) const {
    Point3 x = turned(local);
    for (int i = 0; i < 3; ++i) x[i] += centre[i];
    return x;
  }

  // Moves the box so that its lowest corner along `axis` lies `gap` above 0: the model of a
  // half space on the positive side of the plane.
  void lift_above_plane(int axis, double gap) {
    double lowest = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
      Point3 local{};
      for (int d = 0; d < 3; ++d) local[d] = ((corner >> d) & 1 ? 0.5 : -0.5) * sides[d];
      lowest = std::min(lowest, turned(local)[axis]);
    }
    centre[axis] = gap - lowest;
  }

  std::string describe() const {
    std::ostringstream text;
    text << "sides";
    for (const double s : sides) text << ' ' << s;
    text << ", divisions";
    for (const int n : divisions) text << ' ' << n;
    if (rotation != no_rotation) text << ", rotated";
    return text.str();
  }
};

inline TriangleMesh make_graded_box(const GradedBox& box) {
  using icosphere_detail::cross;
  using icosphere_detail::minus;
  TriangleMesh mesh;
  for (int f = 0; f < 6; ++f) {
    const BoxFace face = box.face(f);
    const double long_edge = std::max(box.sides[(f / 2 + 1) % 3], box.sides[(f / 2 + 2) % 3]);
    const auto squares_along = [&](double edge) {
      return std::max(1, static_cast<int>(std::lround(box.divisions[f] * edge / long_edge)));
    };
    const int n1 = squares_along(box.sides[(f / 2 + 1) % 3]);
    const int n2 = squares_along(box.sides[(f / 2 + 2) % 3]);
    const auto first = static_cast<std::int64_t>(mesh.nodes.size());
    for (int j = 0; j <= n2; ++j) {
      for (int i = 0; i <= n1; ++i) {
        Point3 local{};
        for (int d = 0; d < 3; ++d) local[d] = face.origin[d] + face.edge1[d] * i / n1 + face.edge2[d] * j / n2;
        mesh.nodes.push_back(box.placed(local));
      }
    }
    const Point3 inward = box.turned({-face.outward[0], -face.outward[1], -face.outward[2]});
    const auto add = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
      const Point3 n = cross(minus(mesh.nodes[b], mesh.nodes[a]), minus(mesh.nodes[c], mesh.nodes[a]));
      if (n[0] * inward[0] + n[1] * inward[1] + n[2] * inward[2] < 0.0) std::swap(b, c);
      mesh.triangles.push_back({a, b, c});
    };
    for (int j = 0; j < n2; ++j) {
      for (int i = 0; i < n1; ++i) {
        const std::int64_t a = first + j * (n1 + 1) + i;
        add(a, a + 1, a + n1 + 2);
        add(a, a + n1 + 2, a + n1 + 1);
      }
    }
  }
  return mesh;
}

// A random uniformly distributed rotation (from a random unit quaternion).
inline Rotation random_rotation(std::mt19937& rng) {
  std::normal_distribution<double> normal;
  std::array<double, 4> q{};
  double length = 0.0;
  for (double& c : q) {
    c = normal(rng);
    length += c * c;
  }
  length = std::sqrt(length);
  const double w = q[0] / length, x = q[1] / length, y = q[2] / length, z = q[3] / length;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// A random graded box of about 600 to 1000 elements, centred at the origin. Odd seeds give
// a thin box (two sides 1, the third 0.04 to 0.08, on a random axis), even seeds sides of
// 0.6 to 1.4. One of the larger faces is fine; every other face has elements 10 to 30 times
// as large as the fine face's, so the fine face's neighbours differ from it by that factor.
inline GradedBox random_graded_box(unsigned seed, bool rotated) {
  std::mt19937 rng(seed);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  GradedBox box;
  if (seed % 2 == 1) {
    box.sides = {1.0, 1.0, 1.0};
    box.sides[std::uniform_int_distribution<int>(0, 2)(rng)] = uniform(0.04, 0.08);
  } else {
    for (double& s : box.sides) s = uniform(0.6, 1.4);
  }
  const auto edges = [&](int f) {
    const double a = box.sides[(f / 2 + 1) % 3], b = box.sides[(f / 2 + 2) % 3];
    return std::pair{std::max(a, b), std::min(a, b)};
  };
  double largest_area = 0.0;
  for (int f = 0; f < 6; ++f) largest_area = std::max(largest_area, edges(f).first * edges(f).second);
  int fine = 0;
  do {
    fine = std::uniform_int_distribution<int>(0, 5)(rng);
  } while (edges(fine).first * edges(fine).second < 0.5 * largest_area);
  // n by n b / a rectangles of two triangles make 2 n^2 b / a elements.
  const auto [a, b] = edges(fine);
  const double elements = uniform(600.0, 1000.0);
  box.divisions[fine] = static_cast<int>(std::lround(std::sqrt(0.5 * elements * a / b)));
  const double fine_size = a / box.divisions[fine];
  for (int f = 0; f < 6; ++f) {
    if (f == fine) continue;
    const double size = uniform(10.0, 30.0) * fine_size;
    box.divisions[f] = std::max(1, static_cast<int>(std::lround(edges(f).first / size)));
  }
  if (rotated) box.rotation = random_rotation(rng);
  return box;
}

}  // namespace orvanta::test
