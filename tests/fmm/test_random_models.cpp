// Random models of one to three bodies (spheres, boxes and long boxes) up to 100 m apart, at
// ka up to 20, in the full space and above a symmetry plane, with field points close to the
// surfaces and up to 100 body sizes away: the FMM product against the dense matrix row by
// row, and the field FMM against the direct sums point by point, each within 1e-3 of what
// the row or the point gathers (the sum of the magnitudes of its terms, so that a far body's
// small share is checked as strictly as the near field). Cells many wavelengths wide and
// bodies far apart are where expansions of one order fail; the pair plan has to notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fmm_test_models.h"
#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "mesh_fixtures/graded_box.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/fmm/fmm_product.h"

namespace orvanta {
namespace {

constexpr double sound_speed = 343.0;
constexpr double density = 1.21;

struct Body {
  test::TriangleMesh mesh;
  double size = 0.0;  // largest extent
};

void shift(test::TriangleMesh& mesh, const Point3& by) {
  for (Point3& x : mesh.nodes) {
    for (int d = 0; d < 3; ++d) x[d] += by[d];
  }
}

Body random_body(std::mt19937& rng) {
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
    case 0: {
      const double radius = uniform(0.5, 1.0);
      return {test::make_icosphere(radius, 2), 2.0 * radius};
    }
    case 1: {
      test::GradedBox box;
      for (double& s : box.sides) s = uniform(0.6, 1.4);
      box.divisions = {5, 5, 5, 5, 5, 5};
      box.rotation = test::random_rotation(rng);
      return {test::make_graded_box(box), std::max({box.sides[0], box.sides[1], box.sides[2]}) * 1.2};
    }
    default: {
      test::GradedBox box;
      box.sides = {uniform(5.0, 10.0), 0.5, 0.5};
      box.divisions = {2, 2, 16, 16, 16, 16};
      box.rotation = test::random_rotation(rng);
      return {test::make_graded_box(box), box.sides[0]};
    }
  }
}

struct RandomModel {
  test::FmmModel m;
  std::vector<Point3> body_centre;
  std::vector<double> body_size;
  std::string description;
};

// A random direction.
Point3 random_direction(std::mt19937& rng) {
  std::normal_distribution<double> normal;
  Point3 v{normal(rng), normal(rng), normal(rng)};
  const double length = std::hypot(v[0], v[1], v[2]);
  for (double& c : v) c /= length;
  return v;
}

RandomModel make_random_model(unsigned seed, bool half) {
  std::mt19937 rng(seed);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  RandomModel r;
  test::TriangleMesh all;
  const int bodies = std::uniform_int_distribution<int>(1, 3)(rng);
  double largest = 0.0;
  for (int b = 0; b < bodies; ++b) {
    Body body = random_body(rng);
    Point3 centre{};
    if (b > 0) {
      // Far enough apart not to overlap, up to 100 m.
      const double distance = std::exp(uniform(std::log(3.0 * body.size + 3.0), std::log(100.0)));
      const Point3 direction = random_direction(rng);
      for (int d = 0; d < 3; ++d) centre[d] = r.body_centre.front()[d] + distance * direction[d];
    }
    shift(body.mesh, centre);
    const auto offset = static_cast<std::int64_t>(all.nodes.size());
    all.nodes.insert(all.nodes.end(), body.mesh.nodes.begin(), body.mesh.nodes.end());
    for (auto t : body.mesh.triangles) {
      for (auto& v : t) v += offset;
      all.triangles.push_back(t);
    }
    r.body_centre.push_back(centre);
    r.body_size.push_back(body.size);
    largest = std::max(largest, body.size);
  }
  if (half) {
    // Every body above the plane z = 0, the lowest 0.2 off it.
    double lowest = all.nodes.front()[2];
    for (const Point3& x : all.nodes) lowest = std::min(lowest, x[2]);
    shift(all, {0.0, 0.0, 0.2 - lowest});
    for (Point3& c : r.body_centre) c[2] += 0.2 - lowest;
  }
  r.m.model = test::make_boundary_model(all);
  const double ka = std::exp(uniform(std::log(0.5), std::log(20.0)));
  const test::FmmCase c{"random", half, true, 0};
  test::set_case_conditions(r.m, c, Complex(ka / (0.5 * largest), 0.001));
  if (half) r.m.eq.plane = {2, std::vector<double>{1.0, -1.0, 0.6}[seed % 3]};
  r.description = std::to_string(bodies) + " bodies, " + std::to_string(r.m.model.nelem) + " elements, ka " +
                  std::to_string(ka) + (half ? ", half space" : "");
  return r;
}

struct ModelCase {
  unsigned seed;
  bool half;
  std::int64_t max_leaf;
};

class RandomModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(RandomModels, FmmProductMatchesTheDenseMatrixRowByRow) {
  set_triangle_rule(3);
  const ModelCase& c = GetParam();
  const RandomModel r = make_random_model(c.seed, c.half);
  const BoundaryModel& model = r.m.model;
  const std::int64_t n = model.nelem;
  const FmmSystem system = test::sphere_system(r.m, c.max_leaf, 16, 1e-4);
  const std::vector<Complex> x = test::random_vector(n, c.seed);
  const std::vector<Complex> y = test::fmm_product_in_element_order(system, x);
  const test::DenseProduct dense = test::dense_product(r.m, x);
  double worst = 0.0;
  for (std::int64_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(y[i] - dense.y[i]) / dense.gathered[i]);
  EXPECT_LT(worst, 1e-3) << r.description << ", " << system.tree.nlevels << " levels, "
                         << system.plan.report.descended_for_order << " pairs descended for the order";
}

// Four points in a small square (one field cell, so that the velocity is checked too)
// at `centre`, facing `normal`.
void add_probe(BoundaryModel& model, const Point3& centre, const Point3& normal, double side) {
  Point3 u = std::abs(normal[0]) < 0.9 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  Point3 v{normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2], normal[0] * u[1] - normal[1] * u[0]};
  const double lv = std::hypot(v[0], v[1], v[2]);
  for (double& a : v) a /= lv;
  u = {v[1] * normal[2] - v[2] * normal[1], v[2] * normal[0] - v[0] * normal[2], v[0] * normal[1] - v[1] * normal[0]};
  test::add_field_grid(model, 2, [&](int a, int b) {
    Point3 x{};
    for (int d = 0; d < 3; ++d) x[d] = centre[d] + side * ((a - 0.5) * u[d] + (b - 0.5) * v[d]);
    return x;
  });
}

TEST_P(RandomModels, FieldFmmMatchesTheDirectSumsPointByPoint) {
  set_triangle_rule(3);
  const ModelCase& c = GetParam();
  RandomModel r = make_random_model(c.seed, c.half);
  BoundaryModel& model = r.m.model;
  std::mt19937 rng(c.seed + 1000);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  // Near the surfaces: just off random elements, on the fluid side; far: up to 100 body
  // sizes from the first body.
  for (int i = 0; i < 12; ++i) {
    const auto e = std::uniform_int_distribution<std::int64_t>(0, model.nelem - 1)(rng);
    const double off = uniform(0.02, 0.3);
    Point3 x{};
    for (int d = 0; d < 3; ++d) x[d] = model.centroid[e][d] - off * model.normal[e][d];
    add_probe(model, x, {-model.normal[e][0], -model.normal[e][1], -model.normal[e][2]}, 0.01);
  }
  for (int i = 0; i < 12; ++i) {
    const double distance = r.body_size.front() * std::exp(uniform(std::log(2.0), std::log(100.0)));
    Point3 direction = random_direction(rng);
    if (c.half) direction[2] = std::abs(direction[2]);
    Point3 x{};
    for (int d = 0; d < 3; ++d) x[d] = r.body_centre.front()[d] + distance * direction[d];
    add_probe(model, x, direction, 0.05);
  }
  test::set_field_point_cube(model);
  std::vector<Complex> p, q;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    p.push_back(std::polar(1.0, 0.7 * e));
    q.push_back(std::polar(0.5 + 0.5 * std::cos(0.3 * e), -1.1 * e));
  }
  RunParameters run;
  run.cspeed = sound_speed;
  run.rou = density;
  run.problem_space = c.half ? half_space : full_space;
  run.SymPlane = c.half ? 3 : 0;
  run.RHCoef = c.half ? r.m.eq.plane.coefficient : 0.0;
  FrequencyState state;
  state.k = r.m.eq.k;
  state.omega = state.k.real() * sound_speed;
  state.freq = state.omega / 6.283185307179586;
  FmmParameters fmm;
  fmm.max_leaf_elements = c.max_leaf;
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  fmm.ncellmx = 1000000;
  fmm.nleafmx = 1000000;
  fmm.field_fmm_flag = 1;
  fmm.field_expansion_order = 24;
  FieldResults direct, by_fmm;
  evaluate_field_points_direct(model, run, {}, state, {p, q}, {}, direct);
  fmm_evaluate_field_points(model, run, fmm, {}, state, {p, q}, {}, by_fmm);

  // What each point gathers: the magnitudes of every element's terms.
  BurtonMillerEquation eq = r.m.eq;
  const std::vector<Point3> normals = field_point_normal(model);
  const std::vector<SourceTriangle> elements = source_triangles(model);
  double worst_p = 0.0, worst_v = 0.0;
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    double gathered_p = 0.0, gathered_v = 0.0;
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      const ElementKernelIntegrals in = element_kernel_integrals(eq, {model.field_xyz[i], normals[i]}, elements[e], true);
      gathered_p += std::abs(q[e] * in.single_layer) + std::abs(p[e] * in.double_layer);
      gathered_v += std::abs(q[e] * in.adjoint) + std::abs(p[e] * in.hypersingular);
    }
    const Complex to_velocity = Complex(0.0, state.omega * density);
    worst_p = std::max(worst_p, std::abs(by_fmm.field_p[i] - direct.field_p[i]) / gathered_p);
    worst_v = std::max(worst_v, std::abs(to_velocity * (by_fmm.field_v[i] - direct.field_v[i])) / gathered_v);
  }
  EXPECT_LT(worst_p, 1e-3) << r.description;
  EXPECT_LT(worst_v, 1e-3) << r.description;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModels,
                         ::testing::Values(ModelCase{1, false, 30}, ModelCase{2, false, 60}, ModelCase{3, true, 30},
                                           ModelCase{4, false, 20}, ModelCase{5, true, 60}, ModelCase{6, false, 30},
                                           ModelCase{7, true, 20}, ModelCase{8, false, 40}, ModelCase{9, true, 30},
                                           ModelCase{10, false, 30}, ModelCase{11, true, 40},
                                           ModelCase{12, false, 60}),
                         [](const auto& info) {
                           return "seed" + std::to_string(info.param.seed) + (info.param.half ? "_half" : "_full") +
                                  "_leaf" + std::to_string(info.param.max_leaf);
                         });

}  // namespace
}  // namespace orvanta
