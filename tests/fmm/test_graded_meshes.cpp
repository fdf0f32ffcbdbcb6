// The FMM on random graded and thin boxes, where elements reach far out of their cells:
// the solve's product against the dense matrix row by row, and the field points by FMM
// against the direct sums, both within 1e-3 of the largest value. Settings as users
// choose them: leaves of 30 to 100 elements, order 16 and tolerance 1e-4 for the solve,
// field orders 10, 16 and 24. The field's velocities converge more slowly with the order
// than its pressures (the coarse partners of the field tree translate at the edge of
// convergence even where elements fit their cells): order 10 holds the pressures to
// 1e-3, the velocities need 16.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fmm_test_models.h"
#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "mesh_fixtures/graded_box.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/fmm/fmm_product.h"
#include "support/relative_difference.h"

namespace orvanta {
namespace {

using test::max_relative_difference;

struct GradedCase {
  std::string name;
  unsigned seed;  // odd seeds make thin boxes
  bool rotated;
  bool half_space;
  double kl;  // the wave number times the box's largest side
  std::int64_t max_leaf_elements;
};

double largest_side(const test::GradedBox& box) { return std::max({box.sides[0], box.sides[1], box.sides[2]}); }

test::GradedBox box_of(const GradedCase& c) {
  test::GradedBox box = test::random_graded_box(c.seed, c.rotated);
  // Off the plane z = 0 by less than the coarse elements' size, so that images come close.
  if (c.half_space) box.lift_above_plane(2, 0.15 * largest_side(box));
  return box;
}

// The model with every boundary-condition type and the Burton-Miller form, its bounding
// cube in the half space starting on the plane when it would reach beyond it, as the
// solver places it.
test::FmmModel graded_model(const GradedCase& c, const test::GradedBox& box) {
  test::FmmModel m{test::make_boundary_model(test::make_graded_box(box)), {}};
  const double k = c.kl / largest_side(box);
  test::set_case_conditions(m, {c.name, c.half_space, true, 0}, Complex(k, 0.002 * k));
  if (c.half_space && m.model.box_corner[2] < 0.0) m.model.box_corner[2] = 0.0;
  return m;
}

void PrintTo(const GradedCase& c, std::ostream* out) { *out << c.name; }

// A measured difference, kept in the test's XML report.
void record(const std::string& key, double value) {
  std::ostringstream text;
  text << std::setprecision(3) << value;
  ::testing::Test::RecordProperty(key, text.str());
}

class GradedBoxes : public ::testing::TestWithParam<GradedCase> {};

// The mesh convention holds: closed, normals into the body. By the divergence theorem the
// sum of (centroid . normal) area over a closed surface with inward normals is -3 V.
TEST_P(GradedBoxes, MeshIsAClosedBoxWithNormalsInward) {
  const test::GradedBox box = box_of(GetParam());
  const test::TriangleMesh mesh = test::make_graded_box(box);
  const BoundaryModel model = test::make_boundary_model(mesh);
  ASSERT_GE(model.nelem, 600);
  ASSERT_LE(model.nelem, 1500);
  double flux = 0.0;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    const auto& t = mesh.triangles[e];
    const double area = triangle_area(mesh.nodes[t[0]], mesh.nodes[t[1]], mesh.nodes[t[2]]);
    const Point3& c = model.centroid[e];
    const Point3& n = model.normal[e];
    flux += area * (c[0] * n[0] + c[1] * n[1] + c[2] * n[2]);
    // A box is convex: an inward normal points from the element towards the centre.
    const Point3 inward{box.centre[0] - c[0], box.centre[1] - c[1], box.centre[2] - c[2]};
    EXPECT_GT(inward[0] * n[0] + inward[1] * n[1] + inward[2] * n[2], 0.0) << e;
  }
  const double volume = box.sides[0] * box.sides[1] * box.sides[2];
  EXPECT_NEAR(flux, -3.0 * volume, 1e-9 * volume) << box.describe();
}

// The product as GMRES asks for it, with the tolerance's accuracy, against the dense
// matrix: the largest difference over all rows, over the largest row.
TEST_P(GradedBoxes, FmmProductMatchesTheDenseMatrixOnEveryRow) {
  set_triangle_rule(3);
  const test::GradedBox box = box_of(GetParam());
  const test::FmmModel m = graded_model(GetParam(), box);
  const BoundaryModel& model = m.model;
  const std::int64_t n = model.nelem;
  const FmmSystem system = test::sphere_system(m, GetParam().max_leaf_elements, 16, 1e-4);
  const std::vector<Complex> x = test::random_vector(n, GetParam().seed);
  const std::vector<Complex> y_elements = test::fmm_product_in_element_order(system, x);
  const std::vector<Complex> y_dense = test::dense_product(m, x).y;

  const double difference = max_relative_difference(y_elements, y_dense);
  record("product_difference", difference);
  EXPECT_LT(difference, 1e-3) << box.describe() << ", " << n << " elements, " << system.tree.nlevels << " levels";
}

// Field points 0.05 of the box's largest side off every face, on grids joined into cells
// so that the velocity along their normals is checked too.
void add_field_grids(BoundaryModel& model, const test::GradedBox& box) {
  constexpr int m = 5;
  const double offset = 0.05 * largest_side(box);
  for (int f = 0; f < 6; ++f) {
    const test::BoxFace face = box.face(f);
    test::add_field_grid(model, m, [&](int a, int b) {
      Point3 local{};
      for (int d = 0; d < 3; ++d)
        local[d] = face.origin[d] + offset * face.outward[d] + (face.edge1[d] * a + face.edge2[d] * b) / (m - 1);
      return box.placed(local);
    });
  }
  test::set_field_point_cube(model);
}

struct FieldDifference {
  double p = 0.0, v = 0.0;
  double worst() const { return std::max(p, v); }
};

// The field by FMM at each order against the direct sums of the same boundary values.
std::vector<FieldDifference> field_differences(const GradedCase& c, std::initializer_list<std::int64_t> orders) {
  const test::GradedBox box = box_of(c);
  test::FmmModel m = graded_model(c, box);
  BoundaryModel& model = m.model;
  add_field_grids(model, box);
  // Smooth but uneven boundary values: a wave along x with a varying amplitude.
  const Complex k = m.eq.k;
  const double size = largest_side(box);
  std::vector<Complex> p, q;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    Point3 r{};
    for (int d = 0; d < 3; ++d) r[d] = (model.centroid[e][d] - box.centre[d]) / size;
    p.push_back(std::exp(Complex(0.0, 1.0) * k * size * r[0]) * (1.0 + 0.5 * r[1] * r[2]));
    q.push_back(Complex(0.3 * r[2] - 1.0, 2.0 * r[0] * r[1]));
  }
  RunParameters run;
  run.cspeed = 343.0;
  run.rou = 1.21;
  run.problem_space = c.half_space ? half_space : full_space;
  run.SymPlane = c.half_space ? 3 : 0;
  run.RHCoef = c.half_space ? m.eq.plane.coefficient : 0.0;
  FrequencyState state;
  state.k = k;
  state.omega = k.real() * run.cspeed;
  state.freq = state.omega / 6.283185307179586;
  FmmParameters fmm;
  fmm.max_leaf_elements = c.max_leaf_elements;
  fmm.max_level = 10;
  fmm.ncellmx = 100000;
  fmm.nleafmx = 50000;
  fmm.field_fmm_flag = 1;
  set_triangle_rule(3);
  FieldResults direct;
  evaluate_field_points_direct(model, run, {}, state, {p, q}, {}, direct);
  std::vector<FieldDifference> differences;
  for (const std::int64_t order : orders) {
    fmm.field_expansion_order = order;
    FieldResults by_fmm;
    fmm_evaluate_field_points(model, run, fmm, {}, state, {p, q}, {}, by_fmm);
    differences.push_back({max_relative_difference(by_fmm.field_p, direct.field_p),
                           max_relative_difference(by_fmm.field_v, direct.field_v)});
  }
  return differences;
}

TEST_P(GradedBoxes, FieldFmmMatchesTheDirectSumsAndGainsWithTheOrder) {
  const std::vector<FieldDifference> d = field_differences(GetParam(), {10, 16, 24});
  const FieldDifference& low = d[0];
  const FieldDifference& middle = d[1];
  const FieldDifference& high = d[2];
  record("field_difference_order_10", low.worst());
  record("field_difference_order_16", middle.worst());
  record("field_difference_order_24", high.worst());
  const std::string box = box_of(GetParam()).describe();
  EXPECT_LT(low.p, 1e-3) << box << ": p " << low.p;
  EXPECT_LT(middle.worst(), 1e-3) << box << ": p " << middle.p << ", v " << middle.v;
  EXPECT_LT(high.worst(), 1e-3) << box << ": p " << high.p << ", v " << high.v;
  // An expansion evaluated where it does not converge gets worse with the order: raising
  // the cap must not. (The levels take the orders the accuracy asks for, so a higher cap
  // need not gain either.)
  EXPECT_LE(high.p, std::max(3.0 * low.p, 1e-5)) << box;
  EXPECT_LE(high.v, std::max(3.0 * low.v, 1e-5)) << box;
}

INSTANTIATE_TEST_SUITE_P(Seeds, GradedBoxes,
                         ::testing::Values(GradedCase{"thin_full", 1, false, false, 3.0, 100},
                                           GradedCase{"thin_half_rotated", 1, true, true, 3.0, 50},
                                           GradedCase{"box_full_rotated", 2, true, false, 6.0, 50},
                                           GradedCase{"box_half", 2, false, true, 1.0, 30},
                                           GradedCase{"thin_full_rotated", 3, true, false, 0.5, 30},
                                           GradedCase{"thin_half", 3, false, true, 8.0, 100},
                                           GradedCase{"box_full", 4, false, false, 0.5, 100},
                                           GradedCase{"box_half_rotated", 4, true, true, 4.0, 50}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvanta
