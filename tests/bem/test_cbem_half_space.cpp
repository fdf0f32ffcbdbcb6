// A half space with a rigid plane (RHCoef = 1) is the full space with the model and every
// source mirrored in the plane: both solves must give the same boundary values, to rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/quadrature.h"

namespace orvanta {
namespace {

// Two solves are compared for each symmetry axis and for each form of the equation: the half-space
// solve of a sphere lifted off a rigid plane, and the full-space solve of that sphere, its mirror
// image and mirrored sources. Their element values must agree, and so must each mirrored element
// with its original. `mirror` negates one coordinate, reflecting a point or direction in the plane
// where that coordinate is zero.
Point3 mirror(const Point3& p, int axis) {
  Point3 m = p;
  m[axis] = -m[axis];
  return m;
}

// Every element gets one of the three boundary conditions with its own value.
void assign_mixed_conditions(BoundaryModel& model) {
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    const Point3& x = model.centroid[e];
    // Types cycle by index: e % 3 of 0, 1 and 2 gives velocity, pressure and impedance. Impedance
    // gets a constant value; the others vary with the centroid, so at (1, 0, 0) the value is 1.3 +
    // 0i.
    model.bc_type[e] = e % 3 == 0 ? bc_velocity : e % 3 == 1 ? bc_pressure : bc_impedance;
    model.bc_value[e] = e % 3 == 2 ? Complex(0.4, -0.3) : Complex(1.0 + 0.3 * x[0], 0.2 * x[1] - 0.1 * x[2]);
  }
}

IncidentSources some_sources() {
  IncidentSources s;
  s.nplane = 1;
  s.plane_amplitude = {{1.0, 0.5}};
  // The direction has unit length: 0.09 + 0.16 + 0.75 = 1.
  s.plane_direction = {{0.3, 0.4, -std::sqrt(1.0 - 0.25)}};
  s.nsource = 1;
  s.monopole_strength = {{0.2, 0.1}};
  s.monopole_position = {{1.0, 0.5, 0.4}};
  s.ndipole = 1;
  s.dipole_strength = {{0.3, -0.2}};
  s.dipole_position = {{-0.5, 0.7, 0.8}};
  s.dipole_direction = {{0.6, 0.0, 0.8}};
  return s;
}

// The model and its mirror image (mirrored nodes, reversed vertex order, so that the
// mirrored normals still point into the mirrored body) with the same conditions.
BoundaryModel with_mirror_image(const BoundaryModel& model, int axis) {
  test::TriangleMesh mesh;
  mesh.nodes = model.node_xyz;
  mesh.triangles = model.element_nodes;
  // Mirrored nodes follow the originals, so mirrored node i has index i + nnode.
  for (const auto& p : model.node_xyz) mesh.nodes.push_back(mirror(p, axis));
  for (const auto& t : model.element_nodes)
    mesh.triangles.push_back({t[0] + model.nnode, t[2] + model.nnode, t[1] + model.nnode});
  BoundaryModel both = test::make_boundary_model(mesh);
  // Element e and its mirror e + nelem share one condition through e % nelem.
  for (std::int64_t e = 0; e < both.nelem; ++e) {
    both.bc_type[e] = model.bc_type[e % model.nelem];
    both.bc_value[e] = model.bc_value[e % model.nelem];
  }
  return both;
}

IncidentSources with_image_sources(const IncidentSources& s, int axis) {
  IncidentSources both = s;
  // Only the first entry of each kind is copied, so each count goes from one to two.
  both.nplane *= 2;
  both.plane_amplitude.push_back(s.plane_amplitude[0]);
  both.plane_direction.push_back(mirror(s.plane_direction[0], axis));
  both.nsource *= 2;
  both.monopole_strength.push_back(s.monopole_strength[0]);
  both.monopole_position.push_back(mirror(s.monopole_position[0], axis));
  both.ndipole *= 2;
  both.dipole_strength.push_back(s.dipole_strength[0]);
  both.dipole_position.push_back(mirror(s.dipole_position[0], axis));
  both.dipole_direction.push_back(mirror(s.dipole_direction[0], axis));
  return both;
}

std::vector<Complex> solve(const BoundaryModel& model, const RunParameters& run, const IncidentSources& sources,
                           const FrequencyState& state) {
  std::vector<Complex> solution(model.nelem);
  // The solver's console output is captured and dropped.
  testing::internal::CaptureStdout();
  cbem_solve(model, run, sources, state, solution);
  testing::internal::GetCapturedStdout();
  return solution;
}

TEST(CbemHalfSpace, RigidPlaneEqualsMirroredModel) {
  set_triangle_rule(8);  // symmetric under swapping the last two vertices
  for (std::int64_t sym_plane = 1; sym_plane <= 3; ++sym_plane) {
    const int axis = static_cast<int>(sym_plane) - 1;
    Point3 centre = {0.3, -0.2, 0.1};
    // With radius 1.0 and centre 1.6 on the axis, the sphere spans 0.6 to 2.6 there and stays
    // clear of its image at -2.6 to -0.6.
    centre[axis] = 1.6;
    BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 2, centre));
    assign_mixed_conditions(model);
    const IncidentSources sources = some_sources();
    for (const bool hbie : {false, true}) {
      SCOPED_TRACE(testing::Message() << "SymPlane " << sym_plane << " hbie " << hbie);
      FrequencyState state;
      state.k = Complex(1.7, 0.02);
      state.hbie_coupling = hbie ? Complex(0.0, -0.12) : Complex{};
      RunParameters half;
      half.problem_space = half_space;
      // SymPlane 1 to 3 selects axis 0 to 2, the axis that `mirror` negates.
      half.SymPlane = sym_plane;
      half.RHCoef = 1.0;
      const std::vector<Complex> u_half = solve(model, half, sources, state);

      RunParameters full;
      full.problem_space = full_space;
      const std::vector<Complex> u_full =
          solve(with_mirror_image(model, axis), full, with_image_sources(sources, axis), state);
      // The tolerance is relative to the largest modulus of the half-space solution.
      double scale = 0.0;
      for (const Complex v : u_half) scale = std::max(scale, std::abs(v));
      for (std::int64_t e = 0; e < model.nelem; ++e) {
        EXPECT_LT(std::abs(u_half[e] - u_full[e]), 1e-11 * scale) << e;
        // The mirrored half of the full-space solution must repeat the original half.
        EXPECT_LT(std::abs(u_full[e + model.nelem] - u_full[e]), 1e-11 * scale) << e;
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
