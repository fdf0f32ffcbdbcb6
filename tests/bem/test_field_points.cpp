// Field points by direct integration against closed forms, and the half space against a
// mirrored full-space model.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>
#include <string>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "support/air.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

constexpr Complex i_unit(0.0, 1.0);
using test::air;
using test::at_wave_number;

constexpr double sound_speed = test::air_sound_speed;
constexpr double density = test::air_density;

Point3 unit(const Point3& v) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / len, v[1] / len, v[2] / len};
}

double length(const Point3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double dot3(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Appends a small square cell of side 2h centred at c whose normal (from points 1, 2, 4)
// is the unit vector u.
void add_cell(BoundaryModel& model, const Point3& c, const Point3& u, double h) {
  const Point3 helper = std::abs(u[0]) < 0.9 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  const Point3 t1 = unit({helper[1] * u[2] - helper[2] * u[1], helper[2] * u[0] - helper[0] * u[2],
                          helper[0] * u[1] - helper[1] * u[0]});
  const Point3 t2 = {u[1] * t1[2] - u[2] * t1[1], u[2] * t1[0] - u[0] * t1[2], u[0] * t1[1] - u[1] * t1[0]};
  const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::array<std::int64_t, 4> points{};
  for (int j = 0; j < 4; ++j) {
    Point3 x{};
    for (int a = 0; a < 3; ++a) x[a] = c[a] + h * (corner[j][0] * t1[a] + corner[j][1] * t2[a]);
    model.field_xyz.push_back(x);
    points[j] = model.nfield++;
  }
  model.cell_nodes.push_back(points);
  ++model.ncell;
}

// Cells facing away from the centre at each radius, in a few directions.
void add_radial_cells(BoundaryModel& model, const Point3& centre, const std::vector<double>& radii) {
  const Point3 directions[] = {{0, 0, 1}, {1, 0, 0}, {-0.3, 0.8, -0.5}, {0.2, -0.6, -0.77}};
  for (double r : radii) {
    for (const auto& d : directions) {
      const Point3 u = unit(d);
      add_cell(model, {centre[0] + r * u[0], centre[1] + r * u[1], centre[2] + r * u[2]}, u, 0.05);
    }
  }
}

// The unit normal of cell c, shared by its four points (every cell stands alone here).
Point3 cell_normal(const BoundaryModel& model, std::int64_t c) {
  const auto& points = model.cell_nodes[c];
  const Point3& x1 = model.field_xyz[points[0]];
  const Point3& x2 = model.field_xyz[points[1]];
  const Point3& x4 = model.field_xyz[points[3]];
  return unit({(x2[1] - x1[1]) * (x4[2] - x1[2]) - (x2[2] - x1[2]) * (x4[1] - x1[1]),
               (x2[2] - x1[2]) * (x4[0] - x1[0]) - (x2[0] - x1[0]) * (x4[2] - x1[2]),
               (x2[0] - x1[0]) * (x4[1] - x1[1]) - (x2[1] - x1[1]) * (x4[0] - x1[0])});
}

std::vector<Complex> uniform(std::int64_t n, Complex value) { return std::vector<Complex>(n, value); }

// A sphere of radius a pulsating with normal velocity v along the element normal (into
// the body): p(r) = rho c v (ik a^2 / (1 - ik a)) exp(ik(r - a)) / r.
Complex pulsating_sphere_pressure(double k, double a, double v, double r) {
  return density * sound_speed * v * (i_unit * k * a * a / (1.0 - i_unit * k * a)) *
         std::exp(i_unit * k * (r - a)) / r;
}

Complex pulsating_sphere_dpdr(double k, double a, double v, double r) {
  return pulsating_sphere_pressure(k, a, v, r) * (i_unit * k * r - 1.0) / r;
}

// The direct evaluation at the model's field points from the closed form's surface values:
// p on the sphere and q = i omega rho v.
FieldResults pulsating_sphere_field(const BoundaryModel& model, double k, double a, double v) {
  const auto state = at_wave_number(k);
  const auto p = uniform(model.nelem, pulsating_sphere_pressure(k, a, v, a));
  const auto q = uniform(model.nelem, i_unit * state.omega * density * v);
  set_triangle_rule(8);
  FieldResults field;
  evaluate_field_points_direct_full_space(model, air(), IncidentSources{}, state, {p, q}, {}, field);
  return field;
}

// Largest relative pressure error of the pulsating sphere over the field points.
double pulsating_sphere_error(int level, const std::vector<double>& radii) {
  const double a = 1.0, k = 1.0, v = 1.0;
  auto model = test::make_boundary_model(test::make_icosphere(a, level));
  add_radial_cells(model, {0, 0, 0}, radii);
  const FieldResults field = pulsating_sphere_field(model, k, a, v);
  double worst = 0.0;
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const Complex expected = pulsating_sphere_pressure(k, a, v, length(model.field_xyz[i]));
    worst = std::max(worst, std::abs(field.field_p[i] - expected) / std::abs(expected));
  }
  return worst;
}

TEST(FieldPoints, PulsatingSphereErrorShrinksWithTheMesh) {
  const std::vector<double> radii = {1.5, 3.0};
  const double coarse = pulsating_sphere_error(2, radii);
  const double fine = pulsating_sphere_error(3, radii);
  EXPECT_LT(fine, coarse / 3.0) << coarse << " " << fine;
}

TEST(FieldPoints, PulsatingSphereMatchesTheClosedForm) {
  const double a = 1.0, k = 1.0, v = 1.0;
  auto model = test::make_boundary_model(test::make_icosphere(a, 3));
  add_radial_cells(model, {0, 0, 0}, {1.5, 2.0, 4.0});
  const auto state = at_wave_number(k);
  const FieldResults field = pulsating_sphere_field(model, k, a, v);

  ASSERT_EQ(field.nfield, model.nfield);
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const Point3& x = model.field_xyz[i];
    const double r = length(x);
    const Complex expected_p = pulsating_sphere_pressure(k, a, v, r);
    SCOPED_TRACE(i);
    EXPECT_LT(std::abs(field.field_p[i] - expected_p), 0.005 * std::abs(expected_p));
    EXPECT_EQ(field.field_p_scat[i], Complex{});
    EXPECT_EQ(field.field_v_scat[i], Complex{});
    EXPECT_EQ(field.panel(i, 0), field.field_p[i]);
  }
  // Velocities along the cell normals: dp/dr times the cosine between radius and normal.
  for (std::int64_t c = 0; c < model.ncell; ++c) {
    const auto& points = model.cell_nodes[c];
    const Point3 n = cell_normal(model, c);
    for (std::int64_t point : points) {
      const Point3& x = model.field_xyz[point];
      const double r = length(x);
      const Complex expected_v =
          pulsating_sphere_dpdr(k, a, v, r) * (dot3(x, n) / r) / (i_unit * state.omega * density);
      SCOPED_TRACE(point);
      EXPECT_LT(std::abs(field.field_v[point] - expected_v), 0.005 * std::abs(expected_v));
    }
  }
}

// Points a tenth of an element size off the surface, above points spread over elements of
// the mesh: the elements under and around them are integrated over pieces, so pressure
// and normal velocity keep the accuracy of points farther out.
TEST(FieldPoints, PulsatingSphereATenthOfAnElementOffTheSurface) {
  const double a = 1.0, k = 1.0, v = 1.0;
  auto model = test::make_boundary_model(test::make_icosphere(a, 3));
  for (std::int64_t e = 0; e < model.nelem; e += 97) {
    const auto& nodes = model.element_nodes[e];
    const Point3& x1 = model.node_xyz[nodes[0]];
    const Point3& x2 = model.node_xyz[nodes[1]];
    const double size = length({x2[0] - x1[0], x2[1] - x1[1], x2[2] - x1[2]});
    // Off the centroid towards the first node by a varying share, then outwards (the
    // normals point into the body).
    const double shift = 0.3 * static_cast<double>(e % 3);
    Point3 x = model.centroid[e];
    for (int d = 0; d < 3; ++d) x[d] += shift * (x1[d] - x[d]) - 0.1 * size * model.normal[e][d];
    // A tiny cell whose normal is the radial direction, for the velocity.
    add_cell(model, x, unit(x), 1e-4 * size);
  }
  const auto state = at_wave_number(k);
  const FieldResults field = pulsating_sphere_field(model, k, a, v);
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const double r = length(model.field_xyz[i]);
    const Complex expected_p = pulsating_sphere_pressure(k, a, v, r);
    const Complex expected_v = pulsating_sphere_dpdr(k, a, v, r) / (i_unit * state.omega * density);
    SCOPED_TRACE(i);
    EXPECT_LT(std::abs(field.field_p[i] - expected_p), 0.01 * std::abs(expected_p));
    EXPECT_LT(std::abs(field.field_v[i] - expected_v), 0.02 * std::abs(expected_v));
  }
}

// Spherical Hankel function of the first kind and the derivatives of j_n and h_n.
Complex sph_hankel(int n, double x) { return {std::sph_bessel(n, x), std::sph_neumann(n, x)}; }

double sph_bessel_derivative(int n, double x) {
  return n == 0 ? -std::sph_bessel(1, x) : std::sph_bessel(n - 1, x) - (n + 1) / x * std::sph_bessel(n, x);
}

Complex sph_hankel_derivative(int n, double x) {
  return n == 0 ? -sph_hankel(1, x) : sph_hankel(n - 1, x) - (n + 1) / x * sph_hankel(n, x);
}

constexpr int series_terms = 25;

// A rigid sphere of radius a at the origin in the unit plane wave exp(ikz).
Complex rigid_sphere_scattered(double k, double a, double r, double cos_theta) {
  Complex sum;
  Complex i_power(1.0, 0.0);
  for (int n = 0; n < series_terms; ++n, i_power *= i_unit) {
    sum -= (2.0 * n + 1.0) * i_power * (sph_bessel_derivative(n, k * a) / sph_hankel_derivative(n, k * a)) *
           sph_hankel(n, k * r) * std::legendre(n, std::clamp(cos_theta, -1.0, 1.0));
  }
  return sum;
}

Complex plane_wave_along_z(double k, const Point3& x) { return std::exp(i_unit * k * x[2]); }

TEST(FieldPoints, RigidSphereInAPlaneWaveGivesScatteredAndTotalFields) {
  const double a = 1.0, k = 1.0;
  auto model = test::make_boundary_model(test::make_icosphere(a, 3));
  model.npanels = 2;
  add_radial_cells(model, {0, 0, 0}, {1.5, 2.5});
  const auto state = at_wave_number(k);
  // The total surface pressure of the series; a rigid body has q = 0.
  std::vector<Complex> p(model.nelem);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    const Point3& c = model.centroid[e];
    p[e] = plane_wave_along_z(k, c) + rigid_sphere_scattered(k, a, a, c[2] / length(c));
    model.panel_id[e] = c[0] < 0.0 ? 1 : 2;
  }
  const auto q = uniform(model.nelem, Complex{});
  IncidentSources sources;
  sources.nplane = 1;
  sources.plane_amplitude = {Complex(1.0, 0.0)};
  sources.plane_direction = {{0.0, 0.0, 1.0}};

  set_triangle_rule(8);
  FieldResults field;
  evaluate_field_points_direct_full_space(model, air(), sources, state, {p, q}, {}, field);

  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const Point3& x = model.field_xyz[i];
    const double r = length(x);
    const Complex scattered = rigid_sphere_scattered(k, a, r, x[2] / r);
    const Complex incident = plane_wave_along_z(k, x);
    SCOPED_TRACE(i);
    EXPECT_LT(std::abs(field.field_p_scat[i] - scattered), 0.01 * std::abs(scattered));
    EXPECT_LT(std::abs(field.field_p[i] - (incident + scattered)), 0.005 * std::abs(incident + scattered));
    EXPECT_LT(std::abs(field.field_p[i] - field.field_p_scat[i] - incident), 1e-13);
    EXPECT_LT(std::abs(field.panel(i, 0) + field.panel(i, 1) - field.field_p_scat[i]), 1e-13);
  }
  // The incident part of the velocity along each cell normal n: ik (d.n) exp(ikz) / (i omega rho).
  for (std::int64_t c = 0; c < model.ncell; ++c) {
    const Point3 n = cell_normal(model, c);
    for (std::int64_t point : model.cell_nodes[c]) {
      const Complex incident_v = i_unit * k * n[2] * plane_wave_along_z(k, model.field_xyz[point]) /
                                 (i_unit * state.omega * density);
      EXPECT_LT(std::abs(field.field_v[point] - field.field_v_scat[point] - incident_v), 1e-15) << point;
    }
  }
}

// The model mirrored in the plane of `axis` (0 x, 1 y, 2 z) added to itself: mirrored
// triangles with reversed vertex order (so that their normals are the mirrored ones), the
// same panels, and `coefficient` times the boundary values.
struct MirroredModel {
  BoundaryModel model;
  std::vector<Complex> p, q;
};

MirroredModel mirrored_full_space(const BoundaryModel& half, std::span<const Complex> p,
                                  std::span<const Complex> q, int axis, double coefficient) {
  test::TriangleMesh mesh;
  mesh.nodes = half.node_xyz;
  for (auto x : half.node_xyz) {
    x[axis] = -x[axis];
    mesh.nodes.push_back(x);
  }
  mesh.triangles = half.element_nodes;
  for (const auto& t : half.element_nodes) mesh.triangles.push_back({t[0] + half.nnode, t[2] + half.nnode, t[1] + half.nnode});
  MirroredModel full{test::make_boundary_model(mesh), {}, {}};
  full.model.npanels = half.npanels;
  for (std::int64_t e = 0; e < half.nelem; ++e) full.model.panel_id[half.nelem + e] = full.model.panel_id[e] = half.panel_id[e];
  full.model.nfield = half.nfield;
  full.model.ncell = half.ncell;
  full.model.field_xyz = half.field_xyz;
  full.model.cell_nodes = half.cell_nodes;
  full.p.assign(p.begin(), p.end());
  full.q.assign(q.begin(), q.end());
  for (std::int64_t e = 0; e < half.nelem; ++e) {
    full.p.push_back(coefficient * p[e]);
    full.q.push_back(coefficient * q[e]);
  }
  return full;
}

// Every source of `sources` followed by its image: the reflected wave and the image
// monopole and dipole, each with `coefficient` times the strength.
IncidentSources with_images(const IncidentSources& sources, int axis, double coefficient) {
  auto mirror = [axis](Point3 x) {
    x[axis] = -x[axis];
    return x;
  };
  IncidentSources all;
  for (std::int64_t w = 0; w < sources.nplane; ++w) {
    all.plane_amplitude.push_back(sources.plane_amplitude[w]);
    all.plane_direction.push_back(sources.plane_direction[w]);
    all.plane_amplitude.push_back(coefficient * sources.plane_amplitude[w]);
    all.plane_direction.push_back(mirror(sources.plane_direction[w]));
  }
  for (std::int64_t m = 0; m < sources.nsource; ++m) {
    all.monopole_strength.push_back(sources.monopole_strength[m]);
    all.monopole_position.push_back(sources.monopole_position[m]);
    all.monopole_strength.push_back(coefficient * sources.monopole_strength[m]);
    all.monopole_position.push_back(mirror(sources.monopole_position[m]));
  }
  for (std::int64_t d = 0; d < sources.ndipole; ++d) {
    all.dipole_strength.push_back(sources.dipole_strength[d]);
    all.dipole_position.push_back(sources.dipole_position[d]);
    all.dipole_direction.push_back(sources.dipole_direction[d]);
    all.dipole_strength.push_back(coefficient * sources.dipole_strength[d]);
    all.dipole_position.push_back(mirror(sources.dipole_position[d]));
    all.dipole_direction.push_back(mirror(sources.dipole_direction[d]));
  }
  all.nplane = 2 * sources.nplane;
  all.nsource = 2 * sources.nsource;
  all.ndipole = 2 * sources.ndipole;
  return all;
}

IncidentSources one_source_of_each_kind() {
  IncidentSources sources;
  sources.nplane = 1;
  sources.plane_amplitude = {Complex(0.8, 0.3)};
  sources.plane_direction = {unit({0.3, 0.1, -0.9})};
  sources.nsource = 1;
  sources.monopole_strength = {Complex(0.5, -0.2)};
  sources.monopole_position = {{0.4, 0.2, 3.6}};
  sources.ndipole = 1;
  sources.dipole_strength = {Complex(-0.3, 0.7)};
  sources.dipole_position = {{-0.5, 0.1, 3.1}};
  sources.dipole_direction = {unit({0.0, 0.6, 0.8})};
  return sources;
}

void expect_same_field(const FieldResults& actual, const FieldResults& expected) {
  ASSERT_EQ(actual.nfield, expected.nfield);
  ASSERT_EQ(actual.npanels, expected.npanels);
  auto near = [](Complex a, Complex b) { return std::abs(a - b) <= 1e-11 * std::max(1.0, std::abs(b)); };
  for (std::int64_t i = 0; i < actual.nfield; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(near(actual.field_p[i], expected.field_p[i])) << actual.field_p[i] << " " << expected.field_p[i];
    EXPECT_TRUE(near(actual.field_v[i], expected.field_v[i])) << actual.field_v[i] << " " << expected.field_v[i];
    EXPECT_TRUE(near(actual.field_p_scat[i], expected.field_p_scat[i]));
    EXPECT_TRUE(near(actual.field_v_scat[i], expected.field_v_scat[i]));
    for (std::int64_t j = 0; j < actual.npanels; ++j) EXPECT_TRUE(near(actual.panel(i, j), expected.panel(i, j)));
  }
}

TEST(FieldPoints, HalfSpaceEqualsTheMirroredFullSpaceModel) {
  // A sphere above the plane z = 0 with smooth, arbitrary boundary values in two panels.
  const int axis = 2;
  const double coefficient = 0.6;
  auto half = test::make_boundary_model(test::make_icosphere(1.0, 2, {0.2, -0.1, 1.5}));
  half.npanels = 2;
  std::vector<Complex> p(half.nelem), q(half.nelem);
  for (std::int64_t e = 0; e < half.nelem; ++e) {
    const Point3& c = half.centroid[e];
    p[e] = Complex(1.0 + 0.3 * c[0], 0.5 * c[1] - 0.2 * c[2]);
    q[e] = Complex(0.4 * c[2], -1.0 + 0.1 * c[0]);
    half.panel_id[e] = c[1] < -0.1 ? 1 : 2;
  }
  add_radial_cells(half, {0.2, -0.1, 1.5}, {1.4, 2.2});
  const auto sources = one_source_of_each_kind();

  RunParameters run = air();
  run.problem_space = half_space;
  run.SymPlane = axis + 1;
  run.RHCoef = coefficient;
  const auto state = at_wave_number(1.3);
  set_triangle_rule(8);
  FieldResults half_field;
  evaluate_field_points_direct(half, run, sources, state, {p, q}, {}, half_field);

  const auto full = mirrored_full_space(half, p, q, axis, coefficient);
  FieldResults full_field;
  evaluate_field_points_direct(full.model, air(), with_images(sources, axis, coefficient), state,
                               {full.p, full.q}, {}, full_field);
  expect_same_field(half_field, full_field);
}

TEST(FieldPoints, ResultsDoNotDependOnTheThreadCount) {
  auto model = test::make_boundary_model(test::make_icosphere(1.0, 2));
  add_radial_cells(model, {0, 0, 0}, {1.3, 1.7, 2.9});
  std::vector<Complex> p(model.nelem), q(model.nelem);
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    p[e] = Complex(std::sin(1.0 + e), std::cos(2.0 * e));
    q[e] = Complex(std::cos(0.5 * e), -std::sin(3.0 + e));
  }
  const auto state = at_wave_number(2.0);
  set_triangle_rule(11);
  const int threads_before = omp_get_max_threads();
  FieldResults serial, parallel;
  omp_set_num_threads(1);
  evaluate_field_points_direct(model, air(), one_source_of_each_kind(), state, {p, q}, {}, serial);
  omp_set_num_threads(4);
  evaluate_field_points_direct(model, air(), one_source_of_each_kind(), state, {p, q}, {}, parallel);
  omp_set_num_threads(threads_before);
  EXPECT_EQ(serial.field_p, parallel.field_p);
  EXPECT_EQ(serial.field_v, parallel.field_v);
  EXPECT_EQ(serial.field_p_scat, parallel.field_p_scat);
  EXPECT_EQ(serial.field_v_scat, parallel.field_v_scat);
  EXPECT_EQ(serial.panel_p, parallel.panel_p);
}

// One triangle in the plane z = 0 and field points without cells.
BoundaryModel one_triangle(std::vector<Point3> field_points) {
  test::TriangleMesh mesh;
  mesh.nodes = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  mesh.triangles = {{0, 1, 2}};
  auto model = test::make_boundary_model(mesh);
  model.nfield = static_cast<std::int64_t>(field_points.size());
  model.field_xyz = std::move(field_points);
  return model;
}

TEST(FieldPoints, IncidentFieldsAtFieldPoints) {
  set_triangle_rule(8);
  const auto state = at_wave_number(0.7);
  const std::vector<Complex> p = {Complex(1.0, 0.5)}, q = {Complex(-0.2, 0.3)};

  // Without incident field the scattered parts stay zero, and without cells every normal
  // derivative is zero, while the pressure is complete.
  auto model = one_triangle({{0.2, 0.3, 1.0}, {2.0, 2.0, -1.0}});
  FieldResults plain;
  evaluate_field_points_direct(model, air(), IncidentSources{}, state, {p, q}, {}, plain);
  for (std::int64_t i = 0; i < 2; ++i) {
    EXPECT_NE(plain.field_p[i], Complex{});
    EXPECT_EQ(plain.field_v[i], Complex{});
    EXPECT_EQ(plain.field_p_scat[i], Complex{});
    EXPECT_EQ(plain.field_v_scat[i], Complex{});
  }

  // A plane wave without direction adds its amplitude everywhere and no derivative.
  IncidentSources flat;
  flat.nplane = 1;
  flat.plane_amplitude = {Complex(2.0, -1.0)};
  flat.plane_direction = {{0.0, 0.0, 0.0}};
  FieldResults with_wave;
  evaluate_field_points_direct(model, air(), flat, state, {p, q}, {}, with_wave);
  for (std::int64_t i = 0; i < 2; ++i) {
    EXPECT_EQ(with_wave.field_p_scat[i], plain.field_p[i]);
    EXPECT_EQ(with_wave.field_p[i], plain.field_p[i] + Complex(2.0, -1.0));
    EXPECT_EQ(with_wave.field_v[i], Complex{});
  }

  // The field group of input.inc enters the totals only, the derivative as a velocity.
  IncidentSources user;
  user.user_incident_flag = 1;
  const std::vector<IncidentValue> group = {{Complex(1.0, 1.0), Complex(0.0, 2.0)}, {Complex(-3.0, 0.0), {}}};
  FieldResults with_user;
  evaluate_field_points_direct(model, air(), user, state, {p, q}, group, with_user);
  EXPECT_EQ(with_user.field_p[0], plain.field_p[0] + Complex(1.0, 1.0));
  EXPECT_EQ(with_user.field_p[1], plain.field_p[1] + Complex(-3.0, 0.0));
  EXPECT_NEAR(std::abs(with_user.field_v[0] - 2.0 / (state.omega * density)), 0.0, 1e-18);
  EXPECT_EQ(with_user.field_p_scat[0], plain.field_p[0]);
  EXPECT_EQ(with_user.field_v_scat[1], Complex{});
}

TEST(FieldPoints, FieldPointOnTheBoundaryGivesFiniteValues) {
  // The centroid rule's only point, computed as the integration computes it: the point lies
  // on the element, where the integrals are singular; what comes out must still be finite.
  set_triangle_rule(1);
  const Point3 rule_centroid = rule_point(current_triangle_rule(), 0, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});
  auto model = one_triangle({rule_centroid});
  const std::vector<Complex> p = {Complex(1.0, 0.0)}, q = {Complex(1.0, 0.0)};
  FieldResults field;
  evaluate_field_points_direct(model, air(), IncidentSources{}, at_wave_number(1.0), {p, q}, {}, field);
  EXPECT_TRUE(std::isfinite(std::abs(field.field_p[0]))) << field.field_p[0];
  EXPECT_EQ(field.field_v[0], Complex{});
  set_triangle_rule(8);
}

TEST(FieldPoints, SourceOnAFieldPointStops) {
  const Point3 point = {0.5, 0.5, 2.0};
  auto model = one_triangle({{3.0, 0.0, 1.0}, point});
  const std::vector<Complex> p = {Complex(1.0, 0.0)}, q = {Complex{}};
  IncidentSources monopole;
  monopole.nsource = 1;
  monopole.monopole_strength = {Complex(1.0, 0.0)};
  monopole.monopole_position = {point};
  IncidentSources dipole;
  dipole.ndipole = 1;
  dipole.dipole_strength = {Complex(1.0, 0.0)};
  dipole.dipole_position = {point};
  dipole.dipole_direction = {{0.0, 0.0, 1.0}};
  // In a half space over z = 0 the image of a source at z = -2 lands on the point.
  IncidentSources image = monopole;
  image.monopole_position = {{0.5, 0.5, -2.0}};
  // A dipole on the first point and a monopole on the second: all monopoles are taken
  // before any dipole.
  IncidentSources both = monopole;
  both.ndipole = 1;
  both.dipole_strength = {Complex(1.0, 0.0)};
  both.dipole_position = {{3.0, 0.0, 1.0}};
  both.dipole_direction = {{0.0, 0.0, 1.0}};
  RunParameters half = air();
  half.problem_space = half_space;
  half.SymPlane = 3;
  half.RHCoef = 1.0;

  struct Case {
    const char* what;
    const IncidentSources& sources;
    const RunParameters& run;
    std::string message;
  };
  const RunParameters full = air();
  const Case cases[] = {
      {"monopole", monopole, full, " A source is located at one field point (r=0). Program stopped!"},
      {"dipole", dipole, full, " A dipole source is located at one field point (r=0). Program stopped!"},
      {"image monopole", image, half, " A source is located at one field point (r=0). Program stopped!"},
      {"dipole first, monopole later", both, full, " A source is located at one field point (r=0). Program stopped!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FieldResults field;
    try {
      evaluate_field_points_direct(model, c.run, c.sources, at_wave_number(1.0), {p, q}, {}, field);
      ADD_FAILURE() << "no stop";
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, c.message);
    }
  }
}

// The surface solved by the conventional solve, then the field: the whole chain of a
// complete job with given normal velocities (the solve yields p, q stays as given).
std::vector<Complex> solve_surface(const BoundaryModel& model, const IncidentSources& sources,
                                   const FrequencyState& state) {
  std::vector<Complex> p(model.nelem);
  testing::internal::CaptureStdout();
  cbem_solve(model, air(), sources, state, p);
  testing::internal::GetCapturedStdout();
  return p;
}

TEST(FieldPoints, SolvedPulsatingSphereGivesTheClosedFormField) {
  const double a = 1.0, k = 1.0, v = 1.0;
  auto model = test::make_boundary_model(test::make_icosphere(a, 3));
  add_radial_cells(model, {0, 0, 0}, {1.5, 2.0, 4.0});
  const auto state = at_wave_number(k);
  model.bc_value.assign(model.nelem, i_unit * state.omega * density * v);
  set_triangle_rule(8);
  const auto p = solve_surface(model, IncidentSources{}, state);

  FieldResults field;
  evaluate_field_points_direct(model, air(), IncidentSources{}, state, {p, model.bc_value}, {}, field);
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const Complex expected = pulsating_sphere_pressure(k, a, v, length(model.field_xyz[i]));
    EXPECT_LT(std::abs(field.field_p[i] - expected), 0.01 * std::abs(expected)) << i;
  }
}

TEST(FieldPoints, SolvedRigidSphereGivesTheSeriesField) {
  const double a = 1.0, k = 1.0;
  auto model = test::make_boundary_model(test::make_icosphere(a, 3));
  add_radial_cells(model, {0, 0, 0}, {1.5, 2.5});
  const auto state = at_wave_number(k);
  IncidentSources sources;
  sources.nplane = 1;
  sources.plane_amplitude = {Complex(1.0, 0.0)};
  sources.plane_direction = {{0.0, 0.0, 1.0}};
  set_triangle_rule(8);
  const auto p = solve_surface(model, sources, state);  // bc_value: q = 0, a rigid body

  FieldResults field;
  evaluate_field_points_direct(model, air(), sources, state, {p, model.bc_value}, {}, field);
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const Point3& x = model.field_xyz[i];
    const double r = length(x);
    const Complex scattered = rigid_sphere_scattered(k, a, r, x[2] / r);
    const Complex total = plane_wave_along_z(k, x) + scattered;
    SCOPED_TRACE(i);
    EXPECT_LT(std::abs(field.field_p_scat[i] - scattered), 0.02 * std::abs(scattered));
    EXPECT_LT(std::abs(field.field_p[i] - total), 0.01 * std::abs(total));
  }
}

}  // namespace
}  // namespace orvanta
