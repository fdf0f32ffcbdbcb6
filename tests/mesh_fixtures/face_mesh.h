#pragma once
// Meshes of flat faces cut into squares: boxes, closed or open, and a box with an internal
// wall, as FE tools mesh skins, spars and ribs.
#include <array>
#include <cstdint>
#include <map>

#include "mesh_fixtures/icosphere.h"

namespace orvanta::test {

// Meshes of flat faces cut into squares, each square two triangles; a node met twice at
// one spot is one node, as an FE mesh's merged grids are.
class FaceMesh {
 public:
  // The face o + a·u + b·w, 0 <= a <= nu, 0 <= b <= nw: nu x nw squares, u running first.
  FaceMesh& face(Point3 o, Point3 u, Point3 w, int nu = 1, int nw = 1) {
    for (int i = 0; i < nu; ++i) {
      for (int j = 0; j < nw; ++j) {
        std::array<std::int64_t, 4> q{};
        const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c) {
          const double a = i + corners[c][0];
          const double b = j + corners[c][1];
          q[c] = node({o[0] + a * u[0] + b * w[0], o[1] + a * u[1] + b * w[1], o[2] + a * u[2] + b * w[2]});
        }
        mesh_.triangles.push_back({q[0], q[1], q[2]});
        mesh_.triangles.push_back({q[0], q[2], q[3]});
      }
    }
    return *this;
  }
  FaceMesh& triangle(const Point3& a, const Point3& b, const Point3& c) {
    mesh_.triangles.push_back({node(a), node(b), node(c)});
    return *this;
  }
  const TriangleMesh& mesh() const { return mesh_; }

 private:
  std::int64_t node(const Point3& p) {
    const auto [at, added] = index_.emplace(p, static_cast<std::int64_t>(mesh_.nodes.size()));
    if (added) mesh_.nodes.push_back(p);
    return at->second;
  }
  TriangleMesh mesh_;
  std::map<Point3, std::int64_t> index_;
};

// The box [x0, x0 + 1] x [0, 1] x [z0, z0 + 1], one square a face, without its bottom
// face z = z0 when `bottom` is false.
inline FaceMesh unit_box(double x0 = 0.0, double z0 = 0.0, bool bottom = true) {
  FaceMesh box;
  box.face({x0, 0, z0}, {0, 1, 0}, {0, 0, 1})
      .face({x0 + 1, 0, z0}, {0, 1, 0}, {0, 0, 1})
      .face({x0, 0, z0}, {1, 0, 0}, {0, 0, 1})
      .face({x0, 1, z0}, {1, 0, 0}, {0, 0, 1})
      .face({x0, 0, z0 + 1}, {1, 0, 0}, {0, 1, 0});
  if (bottom) box.face({x0, 0, z0}, {1, 0, 0}, {0, 1, 0});
  return box;
}

// The box [0, 2] x [0, 1] x [0, 1] with the wall x = 1 inside it: two closed cells with
// the wall in common, as a skin with a spar or a rib is meshed.
inline FaceMesh box_with_internal_wall() {
  FaceMesh box;
  box.face({0, 0, 0}, {0, 1, 0}, {0, 0, 1})
      .face({2, 0, 0}, {0, 1, 0}, {0, 0, 1})
      .face({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1)
      .face({0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1)
      .face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1)
      .face({0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2, 1)
      .face({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  return box;
}

}  // namespace orvanta::test
