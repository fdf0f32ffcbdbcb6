// Random models of one to three bodies (spheres, boxes and long boxes) up to 100 m apart, at
// ka up to 20, in the full space and in half spaces (every symmetry plane, RHCoef 1, -1 and
// 0.6, the bodies on either side of the plane, the nearest a fraction of a millimetre to
// tens of centimetres off it), with field points from 0.5 mm off the surfaces (between the
// bodies and the plane as well) to 100 body sizes away: the FMM product against the dense
// matrix row by row, within 1e-3 of what the row gathers (the sum of the magnitudes of its
// terms, so that a far body's small share is checked as strictly as the near field), and
// the field FMM against the direct sums point by point at the accuracy the README states:
// within the run's accuracy of what the point gathers, and within an eighth of it of the
// largest direct value. Cells many wavelengths wide and bodies far apart are
// where expansions of one order fail; the pair plan has to notice. Near the plane the
// field cube, its corner at the smallest coordinates, has cells reaching across the plane,
// whose images then fall among the sources: every pair must hold for the image as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fmm_test_models.h"
#include "gathered_magnitudes.h"
#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "mesh_fixtures/graded_box.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/fmm/fmm_product.h"
#include "solver/fmm/truncation_estimate.h"
#include "support/air.h"

namespace orvanta {
namespace {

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

// One model of the table: its seed, the leaf size, and in a half space the plane and the
// side of it the bodies stand on.
struct ModelCase {
  unsigned seed;
  std::int64_t max_leaf;
  std::int64_t plane = 0;    // SymPlane: 1 x, 2 y, 3 z mirrored; 0 in the full space
  double coefficient = 0.0;  // RHCoef
  int side = 1;              // +1 the bodies' coordinates along the mirrored axis positive, -1 negative

  bool half() const { return plane != 0; }
  int axis() const { return static_cast<int>(plane) - 1; }
};

void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << "seed " << c.seed << ", leaves of " << c.max_leaf;
  if (c.half()) *os << ", SymPlane " << c.plane << ", RHCoef " << c.coefficient << ", side " << c.side;
}

struct RandomModel {
  test::FmmModel m;
  std::vector<Point3> body_centre;
  std::vector<double> body_size;
  double gap = 0.0;       // in a half space, from the plane to the nearest node
  Point3 nearest_node{};  // that node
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

RandomModel make_random_model(const ModelCase& c) {
  std::mt19937 rng(c.seed);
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
  const double ka = std::exp(uniform(std::log(0.5), std::log(20.0)));
  if (c.half()) {
    // Every body on the case's side of the plane, the nearest node `gap` off it.
    const int a = c.axis();
    r.gap = std::exp(uniform(std::log(2e-4), std::log(0.4)));
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < all.nodes.size(); ++i) {
      if (c.side * all.nodes[i][a] < c.side * all.nodes[nearest][a]) nearest = i;
    }
    Point3 by{};
    by[a] = c.side * r.gap - all.nodes[nearest][a];
    shift(all, by);
    for (Point3& centre : r.body_centre) centre[a] += by[a];
    r.nearest_node = all.nodes[nearest];
  }
  r.m.model = test::make_boundary_model(all);
  const test::FmmCase fmm_case{"random", c.half(), true, 0};
  test::set_case_conditions(r.m, fmm_case, Complex(ka / (0.5 * largest), 0.001));
  if (c.half()) r.m.eq.plane = {c.axis(), c.coefficient};
  std::ostringstream description;
  description << "seed " << c.seed << ": " << bodies << " bodies, " << r.m.model.nelem << " elements, ka " << ka;
  if (c.half()) {
    description << ", half space " << "xyz"[c.axis()] << (c.side > 0 ? " > 0" : " < 0") << ", RHCoef "
                << c.coefficient << ", " << 1e3 * r.gap << " mm off the plane";
  } else {
    description << ", full space";
  }
  r.description = description.str();
  return r;
}

// The largest of a set of differences, and the row or point where it is.
struct Worst {
  double value = 0.0;
  std::int64_t index = -1;

  void take(double v, std::int64_t i) {
    if (index < 0 || v > value) {
      value = v;
      index = i;
    }
  }
};

class RandomModels : public ::testing::TestWithParam<ModelCase> {};

// The solve cube of these models is centred on them (test::make_boundary_model), so that
// near a symmetry plane its cells reach across the plane as well.
TEST_P(RandomModels, FmmProductMatchesTheDenseMatrixRowByRow) {
  set_triangle_rule(3);
  const ModelCase& c = GetParam();
  const RandomModel r = make_random_model(c);
  const BoundaryModel& model = r.m.model;
  const std::int64_t n = model.nelem;
  const FmmSystem system = test::sphere_system(r.m, c.max_leaf, 16, 1e-4);
  const std::vector<Complex> x = test::random_vector(n, c.seed);
  const std::vector<Complex> y = test::fmm_product_in_element_order(system, x);
  const test::DenseProduct dense = test::dense_product(r.m, x);
  Worst worst;
  for (std::int64_t i = 0; i < n; ++i) worst.take(std::abs(y[i] - dense.y[i]) / dense.gathered[i], i);
  const Point3& centroid = model.centroid[worst.index];
  std::ostringstream at;
  at << "worst at row " << worst.index + 1 << ", centroid (" << centroid[0] << ", " << centroid[1] << ", "
     << centroid[2] << ")";
  EXPECT_LT(worst.value, 1e-3) << r.description << ", " << system.tree.nlevels << " levels, "
                               << system.plan.report.descended_for_order << " pairs descended for the order; "
                               << at.str();
}

// Four points in a small square (one field cell, so that the velocity is checked too)
// about `centre`, facing `normal`.
using Probe = std::array<Point3, 4>;

Probe make_probe(const Point3& centre, const Point3& normal, double side) {
  Point3 u = std::abs(normal[0]) < 0.9 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  Point3 v{normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2], normal[0] * u[1] - normal[1] * u[0]};
  const double lv = std::hypot(v[0], v[1], v[2]);
  for (double& a : v) a /= lv;
  u = {v[1] * normal[2] - v[2] * normal[1], v[2] * normal[0] - v[0] * normal[2], v[0] * normal[1] - v[1] * normal[0]};
  Probe probe;
  for (int b = 0; b < 2; ++b) {
    for (int a = 0; a < 2; ++a) {
      for (int d = 0; d < 3; ++d) probe[a + 2 * b][d] = centre[d] + side * ((a - 0.5) * u[d] + (b - 0.5) * v[d]);
    }
  }
  return probe;
}

void add_probe(BoundaryModel& model, const Probe& probe) {
  test::add_field_grid(model, 2, [&](int a, int b) { return probe[a + 2 * b]; });
}

// In a half space the points stand on the bodies' side of the plane (beyond it there is no
// fluid), at least 0.1 mm off it.
bool on_the_bodies_side(const Probe& probe, const ModelCase& c) {
  if (!c.half()) return true;
  return std::ranges::all_of(probe, [&](const Point3& x) { return c.side * x[c.axis()] >= 1e-4; });
}

// Outside every body's bounding sphere (its size about its centre holds all its nodes).
bool clear_of_the_bodies(const Probe& probe, const RandomModel& r) {
  for (std::size_t b = 0; b < r.body_centre.size(); ++b) {
    const Point3& centre = r.body_centre[b];
    for (const Point3& x : probe) {
      if (std::hypot(x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]) < r.body_size[b] + 5e-4) return false;
    }
  }
  return true;
}

// The field points of a model with, for each probe, where it was put (for the messages).
struct Probes {
  std::vector<Probe> probes;
  std::vector<std::string> where;
};

// Near the surfaces: 0.5 mm to 0.3 m off random elements on the fluid side. In a half
// space also between the bodies and the plane, where the gap leaves room for points 0.5 mm
// off the surface, and one to 30 body sizes out from the plane: their images come close to
// the centre of a cell that holds the bodies and reaches across the plane. Far: up to 100
// body sizes from the first body.
Probes make_probes(const RandomModel& r, const ModelCase& c) {
  const BoundaryModel& model = r.m.model;
  std::mt19937 rng(c.seed + 1000);
  const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  const auto log_uniform = [&](double low, double high) { return std::exp(uniform(std::log(low), std::log(high))); };
  const double size = r.body_size.front();
  Probes p;
  const auto add = [&](const Probe& probe, const std::ostringstream& where) {
    p.probes.push_back(probe);
    p.where.push_back(where.str());
  };
  for (int i = 0; i < 12;) {
    const auto e = std::uniform_int_distribution<std::int64_t>(0, model.nelem - 1)(rng);
    const double off = log_uniform(5e-4, 0.3);
    const Point3 outward{-model.normal[e][0], -model.normal[e][1], -model.normal[e][2]};
    Point3 x{};
    for (int d = 0; d < 3; ++d) x[d] = model.centroid[e][d] + off * outward[d];
    const Probe probe = make_probe(x, outward, 0.01);
    if (!on_the_bodies_side(probe, c)) continue;
    std::ostringstream where;
    where << 1e3 * off << " mm off element " << e + 1;
    add(probe, where);
    ++i;
  }
  if (c.half()) {
    const int a = c.axis();
    Point3 facing{};
    facing[a] = c.side;
    for (int i = 0; r.gap > 6e-4 && i < 4; ++i) {
      const double height = log_uniform(1e-4, r.gap - 5e-4);
      Point3 x = r.nearest_node;
      for (int d = 0; d < 3; ++d) x[d] += d == a ? 0.0 : uniform(-0.3, 0.3);
      x[a] = c.side * height;
      std::ostringstream where;
      where << "between the bodies and the plane, " << 1e3 * height << " mm off the plane";
      add(make_probe(x, facing, 0.01), where);
    }
    for (int i = 0; i < 12;) {
      const double distance = size * log_uniform(1.0, 30.0);
      Point3 direction = random_direction(rng);
      direction[a] = c.side * (std::abs(direction[a]) + 1.5);
      const double length = std::hypot(direction[0], direction[1], direction[2]);
      for (double& d : direction) d /= length;
      Point3 x{};
      for (int d = 0; d < 3; ++d) x[d] = r.body_centre.front()[d] + distance * direction[d];
      const Probe probe = make_probe(x, direction, 0.05);
      if (!on_the_bodies_side(probe, c) || !clear_of_the_bodies(probe, r)) continue;
      std::ostringstream where;
      where << distance / size << " body sizes from the first body, out from the plane";
      add(probe, where);
      ++i;
    }
  }
  for (int i = 0; i < 12;) {
    const double distance = size * log_uniform(2.0, 100.0);
    Point3 direction = random_direction(rng);
    if (c.half()) direction[c.axis()] = c.side * std::abs(direction[c.axis()]);
    Point3 x{};
    for (int d = 0; d < 3; ++d) x[d] = r.body_centre.front()[d] + distance * direction[d];
    const Probe probe = make_probe(x, direction, 0.05);
    if (!on_the_bodies_side(probe, c) || !clear_of_the_bodies(probe, r)) continue;
    std::ostringstream where;
    where << distance / size << " body sizes from the first body";
    add(probe, where);
    ++i;
  }
  return p;
}

TEST_P(RandomModels, FieldFmmMatchesTheDirectSumsPointByPoint) {
  set_triangle_rule(3);
  const ModelCase& c = GetParam();
  RandomModel r = make_random_model(c);
  BoundaryModel& model = r.m.model;
  const Probes probes = make_probes(r, c);
  for (const Probe& probe : probes.probes) add_probe(model, probe);
  test::set_field_point_cube(model);
  std::vector<Complex> p, q;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    p.push_back(std::polar(1.0, 0.7 * e));
    q.push_back(std::polar(0.5 + 0.5 * std::cos(0.3 * e), -1.1 * e));
  }
  const RunParameters run = test::air(c.half() ? half_space : full_space, c.plane, c.coefficient);
  FrequencyState state;
  state.k = r.m.eq.k;
  state.omega = state.k.real() * run.cspeed;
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
  for (const FieldResults* field : {&direct, &by_fmm}) {
    ASSERT_EQ(field->field_p.size(), static_cast<std::size_t>(model.nfield));
    ASSERT_EQ(field->field_v.size(), static_cast<std::size_t>(model.nfield));
  }

  const test::GatheredMagnitudes gathered = test::gathered_magnitudes(model, r.m.eq, p, q);
  const Complex to_velocity = Complex(0.0, state.omega * run.rou);
  Worst p_gathered, v_gathered, p_largest, v_largest;
  double largest_p = 0.0, largest_v = 0.0;
  for (std::int64_t i = 0; i < model.nfield; ++i) {
    const double dp = std::abs(by_fmm.field_p[i] - direct.field_p[i]);
    const double dv = std::abs(by_fmm.field_v[i] - direct.field_v[i]);
    p_gathered.take(dp / gathered.p[i], i);
    v_gathered.take(std::abs(to_velocity) * dv / gathered.dpdn[i], i);
    p_largest.take(dp, i);
    v_largest.take(dv, i);
    largest_p = std::max(largest_p, std::abs(direct.field_p[i]));
    largest_v = std::max(largest_v, std::abs(direct.field_v[i]));
  }
  p_largest.value /= largest_p;
  v_largest.value /= largest_v;
  const auto at = [&](const Worst& w, bool velocity) {
    const std::int64_t i = w.index;
    const Point3& x = model.field_xyz[i];
    std::ostringstream s;
    s << r.description << "; worst at field point " << i + 1 << " (" << x[0] << ", " << x[1] << ", " << x[2]
      << "), " << probes.where[static_cast<std::size_t>(i / 4)] << ": FMM "
      << (velocity ? by_fmm.field_v[i] : by_fmm.field_p[i]) << ", direct "
      << (velocity ? direct.field_v[i] : direct.field_p[i]);
    return s.str();
  };
  const double accuracy = expansion_accuracy(fmm.tolerance);
  EXPECT_LT(p_gathered.value, accuracy) << "pressure over what the point gathers; " << at(p_gathered, false);
  EXPECT_LT(v_gathered.value, accuracy) << "velocity over what the point gathers; " << at(v_gathered, true);
  EXPECT_LT(p_largest.value, accuracy / 8) << "pressure over the largest direct value; " << at(p_largest, false);
  EXPECT_LT(v_largest.value, accuracy / 8) << "velocity over the largest direct value; " << at(v_largest, true);
}

// The full space, and every plane with every kind of reflection, the bodies on either side.
std::vector<ModelCase> model_cases() {
  std::vector<ModelCase> cases{{1, 30}, {2, 60}, {3, 30}, {4, 20}, {5, 60},  {6, 30},
                               {7, 20}, {8, 40}, {9, 30}, {10, 30}, {11, 40}, {12, 60},
                               // a far point taking the multipole of a cell built from one
                               // too large in wavelengths for its order
                               {1134, 20}};
  constexpr std::array<std::int64_t, 4> leaves{30, 60, 20, 40};
  unsigned seed = 101;
  for (int round = 0; round < 4; ++round) {
    for (std::int64_t plane = 1; plane <= 3; ++plane) {
      for (const double coefficient : {1.0, -1.0, 0.6}) {
        for (const int side : {1, -1}) {
          cases.push_back({seed, leaves[(seed / 2) % 4], plane, coefficient, side});
          ++seed;
        }
      }
    }
  }
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<ModelCase>& info) {
  const ModelCase& c = info.param;
  std::string name = "seed" + std::to_string(c.seed);
  if (c.half()) {
    name += std::string("_half_") + "xyz"[c.axis()] + (c.side > 0 ? "_positive" : "_negative") + "_rhcoef_" +
            (c.coefficient == 1.0 ? "1" : c.coefficient == -1.0 ? "minus1" : "0p6");
  } else {
    name += "_full";
  }
  return name + "_leaf" + std::to_string(c.max_leaf);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModels, ::testing::ValuesIn(model_cases()), case_name);

}  // namespace
}  // namespace orvanta
