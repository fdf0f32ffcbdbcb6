// The field points by FMM against the direct evaluation of the same boundary values, in
// the full and the half space, with every kind of incident field; where the FMM hands the
// points to the direct evaluation.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "support/air.h"
#include "support/relative_difference.h"
#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "mesh_fixtures/field_point_shells.h"
#include "mesh_fixtures/graded_box.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/bem/collocation_entry.h"
#include "solver/bem/quadrature.h"
#include "solver/bem/dense_matrix.h"
#include "solver/bem/field_point_normal.h"
#include "support/memory_reading.h"
#include "solver/fmm/cell_extents.h"
#include "solver/fmm/expansion_passes.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/fmm/field_interactions.h"
#include "solver/fmm/field_tree.h"
#include "solver/fmm/interaction_plan.h"
#include "solver/fmm/level_orders.h"
#include "solver/fmm/plan_translations.h"
#include "solver/fmm/truncation_estimate.h"
#include "textio/stop.h"
#include "solver/bem/field_points.h"
#include "small_source_fixtures.h"

namespace orvanta {
namespace {

using test::air;
using test::max_relative_difference;

constexpr Complex i_unit(0.0, 1.0);
constexpr double sound_speed = test::air_sound_speed;
constexpr double density = test::air_density;
constexpr double wave_number = 2.0;

// A square grid of n x n field points in the plane through `origin` spanned by u and v
// (spacing h), joined into (n-1)^2 quadrilateral cells.
void add_grid(BoundaryModel& model, const Point3& origin, const Point3& u, const Point3& v, int n, double h) {
  test::add_field_grid(model, n, [&](int a, int b) {
    Point3 x{};
    for (int d = 0; d < 3; ++d) x[d] = origin[d] + h * (a * u[d] + b * v[d]);
    return x;
  });
}

// A sphere of radius 1 (320 elements) centred at `centre`, with two grids of field points
// through and around it, and smooth but uneven boundary values.
struct Scene {
  BoundaryModel model;
  std::vector<Complex> p, q;
};

Scene make_scene(const Point3& centre) {
  Scene s;
  s.model = test::make_boundary_model(test::make_icosphere(1.0, 2, centre));
  add_grid(s.model, {centre[0] - 2.0, centre[1] - 2.0, centre[2] + 1.1}, {1, 0, 0}, {0, 1, 0}, 21, 0.2);
  add_grid(s.model, {centre[0] - 1.9, centre[1] + 1.2, centre[2] - 1.5}, {1, 0, 0}, {0, 0.6, 0.8}, 16, 0.25);
  test::set_field_point_cube(s.model);
  for (std::int64_t e = 0; e < s.model.nelem; ++e) {
    const Point3& c = s.model.centroid[e];
    const double x = c[0] - centre[0], y = c[1] - centre[1], z = c[2] - centre[2];
    s.p.push_back(std::exp(i_unit * wave_number * x) * (1.0 + 0.5 * y * z));
    s.q.push_back(Complex(0.3 * z - 1.0, 2.0 * x * y));
  }
  return s;
}

FrequencyState frequency() {
  FrequencyState state;
  state.omega = wave_number * sound_speed;
  state.freq = state.omega / 6.283185307179586;
  state.k = Complex(wave_number, 0.0);
  return state;
}

FmmParameters fmm_settings(std::int64_t order, std::int64_t max_leaf_elements = 12) {
  FmmParameters fmm;
  fmm.max_leaf_elements = max_leaf_elements;
  fmm.max_level = 6;
  fmm.ncellmx = 100000;
  fmm.nleafmx = 100000;
  fmm.field_fmm_flag = 1;
  fmm.field_expansion_order = order;
  return fmm;
}

IncidentSources every_source(const Point3& centre) {
  IncidentSources sources;
  sources.nplane = 1;
  sources.plane_amplitude = {Complex(1.0, 0.5)};
  sources.plane_direction = {{0.6, 0.0, -0.8}};
  sources.nsource = 1;
  sources.monopole_strength = {Complex(0.0, 2.0)};
  sources.monopole_position = {{centre[0] + 2.7, centre[1] - 0.4, centre[2] + 0.9}};
  sources.ndipole = 1;
  sources.dipole_strength = {Complex(1.5, 0.0)};
  sources.dipole_position = {{centre[0] - 2.6, centre[1] + 0.5, centre[2] + 1.1}};
  sources.dipole_direction = {{0.0, 0.6, 0.8}};
  sources.user_incident_flag = 1;
  return sources;
}

std::vector<IncidentValue> user_field_of(const BoundaryModel& model) {
  std::vector<IncidentValue> values;
  for (std::int64_t i = 0; i < model.nfield; ++i) values.push_back({Complex(0.1 * i, 1.0), Complex(-1.0, 0.01 * i)});
  return values;
}

struct Comparison {
  double p = 0.0, v = 0.0, p_scat = 0.0, v_scat = 0.0;
  FieldFmmReport report;
  double worst() const { return std::max({p, v, p_scat, v_scat}); }
};

struct SpaceCase {
  std::string name;
  std::int64_t space;
  std::int64_t plane;  // SymPlane
  double coefficient;  // RHCoef
  bool with_sources;
};

Point3 centre_for(const SpaceCase& c) {
  // In a half space the body stands off the symmetry plane on its positive side.
  Point3 centre{0.1, -0.2, 0.05};
  if (c.space == half_space) centre[c.plane - 1] = 2.2;
  return centre;
}

Comparison compare_with_direct(const SpaceCase& c, std::int64_t order) {
  const Point3 centre = centre_for(c);
  const Scene s = make_scene(centre);
  const RunParameters run = air(c.space, c.plane, c.coefficient);
  const IncidentSources sources = c.with_sources ? every_source(centre) : IncidentSources{};
  const std::vector<IncidentValue> user = c.with_sources ? user_field_of(s.model) : std::vector<IncidentValue>{};
  const FrequencyState state = frequency();
  set_triangle_rule(3);
  FieldResults direct;
  FieldResults fmm;
  evaluate_field_points_direct(s.model, run, sources, state, {s.p, s.q}, user, direct);
  Comparison r;
  fmm_evaluate_field_points(s.model, run, fmm_settings(order), sources, state, {s.p, s.q}, user, fmm, &r.report);
  r.p = max_relative_difference(fmm.field_p, direct.field_p);
  r.v = max_relative_difference(fmm.field_v, direct.field_v);
  if (c.with_sources) {
    r.p_scat = max_relative_difference(fmm.field_p_scat, direct.field_p_scat);
    r.v_scat = max_relative_difference(fmm.field_v_scat, direct.field_v_scat);
  } else {
    EXPECT_TRUE(std::all_of(fmm.field_p_scat.begin(), fmm.field_p_scat.end(), [](Complex z) { return z == 0.0; }));
    EXPECT_TRUE(std::all_of(fmm.field_v_scat.begin(), fmm.field_v_scat.end(), [](Complex z) { return z == 0.0; }));
  }
  return r;
}

class FieldFmmAgainstDirect : public ::testing::TestWithParam<SpaceCase> {};

// The accuracy holds at any order (an eighth of the run's accuracy against the largest value
// of each column, as the README states): a low order pays for it in direct sums.
TEST_P(FieldFmmAgainstDirect, MeetTheAccuracyAtAnyOrder) {
  const Comparison low = compare_with_direct(GetParam(), 4);
  const Comparison high = compare_with_direct(GetParam(), 12);
  const double accuracy = expansion_accuracy(fmm_settings(4).tolerance);
  for (const Comparison* c : {&low, &high}) {
    EXPECT_LT(c->worst(), accuracy / 8) << c->p << " " << c->v << " " << c->p_scat << " " << c->v_scat;
  }
  EXPECT_GT(high.report.translations, 0);
  EXPECT_GT(low.report.direct_entries, high.report.direct_entries);
}

INSTANTIATE_TEST_SUITE_P(Spaces, FieldFmmAgainstDirect,
                         ::testing::Values(SpaceCase{"full_space", full_space, 0, 0.0, false},
                                           SpaceCase{"full_space_with_sources", full_space, 0, 0.0, true},
                                           SpaceCase{"half_space_z_rigid", half_space, 3, 1.0, true},
                                           SpaceCase{"half_space_x_soft", half_space, 1, -1.0, false},
                                           SpaceCase{"half_space_y_partly", half_space, 2, 0.6, true}),
                         [](const auto& info) { return info.param.name; });

// Two small elements vibrating on the fine face of a graded box (48 squares along it, 4 on
// the others), points on a sphere of 2 m at ka 2: the cells about them lie deep in the
// tree, where the levels' own pairs ask little order, but their multipoles are shifted up
// into those of coarse cells that reach the far points. At the deep levels' own orders the
// far field would be 7e-4 off; they carry what their ancestors' targets need.
TEST(FieldFmm, DeepSourcesCarryWhatTheirAncestorsFarTargetsNeed) {
  test::GradedBox box;
  box.sides = {0.2, 0.16, 0.24};
  box.divisions = {48, 4, 4, 4, 4, 4};
  BoundaryModel model = test::make_boundary_model(test::make_graded_box(box));
  test::add_field_shells(model, 1, 40, 40);
  const double k = 20.0;
  FrequencyState state;
  state.k = Complex(k, 0.0);
  state.omega = k * sound_speed;
  state.freq = state.omega / 6.283185307179586;
  std::vector<Complex> p(model.nelem), q(model.nelem);
  p[3] = q[3] = Complex(1.0, 0.5);
  p[7] = q[7] = Complex(-0.5, 1.0);
  FmmParameters fmm = fmm_settings(10, 100);
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  const RunParameters run = air(full_space, 0, 0.0);
  set_triangle_rule(3);
  FieldResults direct, by_fmm;
  evaluate_field_points_direct(model, run, {}, state, {p, q}, {}, direct);
  testing::internal::CaptureStdout();
  fmm_evaluate_field_points(model, run, fmm, {}, state, {p, q}, {}, by_fmm);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(max_relative_difference(by_fmm.field_p, direct.field_p), 1e-4);
  EXPECT_LT(max_relative_difference(by_fmm.field_v, direct.field_v), 1e-4);
}

// At k = 1e-5 an order of 40 for a tolerance of 1e-10 would take the translations between
// the smallest cells out of the number range; the levels take the orders their
// translations carry, and the field stays finite and matches the direct sums.
TEST(FieldFmm, HighOrdersAtAVeryLowFrequencyStayInTheNumberRange) {
  const Scene s = make_scene({0.1, -0.2, 0.05});
  const RunParameters run = air(full_space, 0, 0.0);
  FrequencyState state = frequency();
  state.k = Complex(1e-5, 0.0);
  state.omega = 1e-5 * sound_speed;
  FmmParameters fmm = fmm_settings(40, 5);
  fmm.tolerance = 1e-10;
  set_triangle_rule(3);
  FieldResults direct, by_fmm;
  evaluate_field_points_direct(s.model, run, {}, state, {s.p, s.q}, {}, direct);
  FieldFmmReport report;
  fmm_evaluate_field_points(s.model, run, fmm, {}, state, {s.p, s.q}, {}, by_fmm, &report);
  ASSERT_GE(report.level_orders.size(), 4u);
  EXPECT_LT(report.level_orders.back(), 40);
  EXPECT_LT(max_relative_difference(by_fmm.field_p, direct.field_p), 1e-4);
  EXPECT_LT(max_relative_difference(by_fmm.field_v, direct.field_v), 1e-3);
}

// 100,000 points on shells around a pulsating sphere of 5,120 elements, leaves of 100: the
// cells of the points split three levels below the last one that takes translations, and
// those levels carry only their ancestors' local expansions, which they must hold at
// orders high enough for that (at order 4 the velocities would be 1.2e-3 off; at the
// orders they take, 4e-5).
// Checked on every 97th point against its direct sums.
TEST(FieldFmm, LevelsWithoutTranslationsCarryTheirAncestorsLocalExpansions) {
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 4));
  test::add_field_shells(model, 10, 100, 100);
  // A pulsating sphere at ka = 1: p and q the same on every element.
  FrequencyState state = frequency();
  state.k = Complex(1.0, 0.0);
  state.omega = sound_speed;
  const std::vector<Complex> p(model.nelem, Complex(0.5, 0.5) * density * sound_speed);
  const std::vector<Complex> q(model.nelem, i_unit * state.omega * density);
  FmmParameters fmm = fmm_settings(24, 100);
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  set_triangle_rule(8);
  const RunParameters run = air(full_space, 0, 0.0);
  FieldResults by_fmm;
  FieldFmmReport report;
  fmm_evaluate_field_points(model, run, fmm, {}, state, {p, q}, {}, by_fmm, &report);
  ASSERT_GE(report.level_orders.size(), 8u);

  BurtonMillerEquation eq;
  eq.k = state.k;
  const std::vector<Point3> normals = field_point_normal(model);
  const std::vector<SourceTriangle> elements = source_triangles(model);
  const Complex to_velocity = 1.0 / (i_unit * state.omega * density);
  std::vector<Complex> sampled_fmm_p, sampled_fmm_v, direct_p, direct_v;
  for (std::int64_t i = 0; i < model.nfield; i += 97) {
    Complex sum_p = 0.0, sum_dpdn = 0.0;
    for (std::int64_t e = 0; e < model.nelem; ++e) {
      const ElementKernelIntegrals in = element_kernel_integrals(eq, {model.field_xyz[i], normals[i]}, elements[e], true);
      sum_p += q[e] * in.single_layer - p[e] * in.double_layer;
      sum_dpdn += q[e] * in.adjoint - p[e] * in.hypersingular;
    }
    direct_p.push_back(sum_p);
    direct_v.push_back(sum_dpdn * to_velocity);
    sampled_fmm_p.push_back(by_fmm.field_p[i]);
    sampled_fmm_v.push_back(by_fmm.field_v[i]);
  }
  EXPECT_LT(max_relative_difference(sampled_fmm_p, direct_p), 1e-4);
  EXPECT_LT(max_relative_difference(sampled_fmm_v, direct_v), 1e-3);
}

TEST(FieldFmm, HalfSpaceWithoutReflectionEqualsFullSpace) {
  const Point3 centre{0.0, 0.0, 2.2};
  const Scene s = make_scene(centre);
  IncidentSources sources = every_source(centre);
  sources.ndipole = 0;  // an image dipole keeps its strength whatever RHCoef is
  const auto user = user_field_of(s.model);
  set_triangle_rule(3);
  FieldResults full;
  FieldResults half;
  fmm_evaluate_field_points(s.model, air(full_space, 0, 0.0), fmm_settings(6), sources, frequency(), {s.p, s.q},
                            user, full);
  fmm_evaluate_field_points(s.model, air(half_space, 3, 0.0), fmm_settings(6), sources, frequency(), {s.p, s.q},
                            user, half);
  EXPECT_LT(max_relative_difference(half.field_p, full.field_p), 1e-13);
  EXPECT_LT(max_relative_difference(half.field_v, full.field_v), 1e-13);
}

TEST(FieldFmm, ResultsDoNotDependOnTheThreadCount) {
  const SpaceCase c{"half", half_space, 3, 0.8, true};
  const Point3 centre = centre_for(c);
  const Scene s = make_scene(centre);
  const auto user = user_field_of(s.model);
  set_triangle_rule(3);
  std::vector<FieldResults> results(2);
  const int threads[] = {1, 4};
  const int saved = omp_get_max_threads();
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(threads[t]);
    fmm_evaluate_field_points(s.model, air(c.space, c.plane, c.coefficient), fmm_settings(6, 5),
                              every_source(centre), frequency(), {s.p, s.q}, user, results[t]);
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(results[0].field_p, results[1].field_p);
  EXPECT_EQ(results[0].field_v, results[1].field_v);
}

TEST(FieldFmm, WithoutFieldCellsTheVelocityIsTheUserFieldAlone) {
  Scene s = make_scene({0, 0, 0});
  s.model.cell_nodes.clear();
  s.model.ncell = 0;
  IncidentSources sources = every_source({0, 0, 0});
  const auto user = user_field_of(s.model);
  set_triangle_rule(3);
  FieldResults field;
  fmm_evaluate_field_points(s.model, air(full_space, 0, 0.0), fmm_settings(6), sources, frequency(), {s.p, s.q},
                            user, field);
  const Complex i_omega_rou = i_unit * frequency().omega * density;
  for (std::int64_t i = 0; i < s.model.nfield; ++i) {
    EXPECT_EQ(field.field_v[i], user[i].dpdn / i_omega_rou) << i;
    EXPECT_EQ(field.field_v_scat[i], Complex{}) << i;
    EXPECT_NE(field.field_p[i], Complex{}) << i;
  }
}

TEST(FieldFmm, MonopoleOnAFieldPointStopsTheRun) {
  const Scene s = make_scene({0, 0, 0});
  IncidentSources sources;
  sources.nsource = 1;
  sources.monopole_strength = {Complex(1.0, 0.0)};
  sources.monopole_position = {s.model.field_xyz[17]};
  set_triangle_rule(3);
  FieldResults field;
  try {
    fmm_evaluate_field_points(s.model, air(full_space, 0, 0.0), fmm_settings(4), sources, frequency(), {s.p, s.q},
                              {}, field);
    ADD_FAILURE() << "no stop";
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, " A source is located at one field point (r=0). Program stopped!");
  }
}

// A sphere of radius 1 pulsating at wave number k (20 * 4^level elements, the same p and q
// on every element), with the points of `shells` latitude-longitude shells around it.
struct PulsatingScene {
  BoundaryModel model;
  FrequencyState state;
  std::vector<Complex> p, q;
};

PulsatingScene pulsating_scene(int level, double k, int shells, int nlat, int nlon) {
  PulsatingScene s;
  s.model = test::make_boundary_model(test::make_icosphere(1.0, level));
  test::add_field_shells(s.model, shells, nlat, nlon);
  s.state.k = Complex(k, 0.0);
  s.state.omega = k * sound_speed;
  s.state.freq = s.state.omega / 6.283185307179586;
  s.p.assign(s.model.nelem, Complex(0.5, 0.5) * density * sound_speed);
  s.q.assign(s.model.nelem, i_unit * s.state.omega * density);
  return s;
}

// The example's leaves of 300 at order 10, around a sphere of 5,120 elements: a pair of such
// leaves rarely meets the accuracy, and summing it whole would leave 45 % of the
// element-point pairs to the direct sums. The farther points of a leaf take the other
// leaf's multipole, the nearer ones its elements: a third of the pairs, at the accuracy.
TEST(FieldFmm, LargeLeavesTakeTheirNeighboursExpansionsAtTheirFartherPoints) {
  const PulsatingScene s = pulsating_scene(4, 1.0, 4, 40, 60);
  FmmParameters fmm = fmm_settings(10, 300);
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  const RunParameters run = air(full_space, 0, 0.0);
  set_triangle_rule(3);
  FieldResults direct, by_fmm;
  evaluate_field_points_direct(s.model, run, {}, s.state, {s.p, s.q}, {}, direct);
  FieldFmmReport report;
  testing::internal::CaptureStdout();
  fmm_evaluate_field_points(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, by_fmm, &report);
  testing::internal::GetCapturedStdout();
  const double pairs = static_cast<double>(s.model.nelem) * static_cast<double>(s.model.nfield);
  EXPECT_LT(static_cast<double>(report.direct_entries) / pairs, 0.4);
  EXPECT_LT(max_relative_difference(by_fmm.field_p, direct.field_p), 1e-4);
  EXPECT_LT(max_relative_difference(by_fmm.field_v, direct.field_v), 1e-4);
}

// One element in the corner of its cell (small_source_fixtures.h), its multipole
// translated into the points' cell (radius 0.76): its vertices lie 2.55 m from that
// cell's centre and ask order 9 of the local expansion; but the local expansion of the
// truncated multipole gathers from the whole sphere of 0.74 m about the source's centre,
// 1.77 m from the target's, which asks order 12. At order 9 the translation missed 5.6e-4
// of the normal derivative at the points. Each point within the accuracy of the element's
// own field there, whether the order cap is 12 or 16.
TEST(FieldFmm, AnElementInTheCornerOfItsCellIsTranslatedOnlyWhereTheSphereAboutItsCentreAllows) {
  const BoundaryModel model = test::element_in_a_cell_corner();
  FrequencyState state;
  state.k = Complex(0.5, 0.0);
  state.omega = 0.5 * sound_speed;
  const RunParameters run = air(full_space, 0, 0.0);
  const BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  const std::vector<Complex> p{Complex(1.0, 0.5)}, q{Complex(0.3, -1.0)};
  const std::vector<Point3> normals = field_point_normal(model);
  std::vector<std::int64_t> grid;
  for (std::int64_t i = 2; i < model.nfield; ++i) grid.push_back(i);
  set_triangle_rule(3);
  std::vector<Complex> direct_p(model.nfield), direct_dpdn(model.nfield);
  integrate_field_points_at(model, eq, {p, q}, normals, grid, direct_p, direct_dpdn);
  for (const std::int64_t order : {12, 16}) {
    FmmParameters fmm = fmm_settings(order, 100);
    fmm.max_level = 2;
    fmm.tolerance = 1e-4;
    const FieldFmmPlan planned = plan_field_fmm(model, fmm, eq);
    ASSERT_GT(planned.plan.report.translations, 0) << order;
    const FmmBoundarySums sums = fmm_boundary_sums(model, eq, {p, q}, planned, normals);
    for (const std::int64_t i : grid) {
      EXPECT_LT(std::abs(sums.p[i] - direct_p[i]), 1e-4 * std::abs(direct_p[i])) << order << ", point " << i;
      EXPECT_LT(std::abs(sums.dpdn[i] - direct_dpdn[i]), 1e-4 * std::abs(direct_dpdn[i])) << order << ", point " << i;
    }
  }
}

// What the evaluation's field is left holding when it hands the points on.
FieldResults untouched_field() {
  FieldResults field;
  field.field_p = {Complex(7.0, -7.0)};
  return field;
}

// 32 points on a shell of radius 2 around a sphere of 5,120 elements at ka 10, at a
// tolerance of 1e-6: the multipoles of every element, up to order 30 at each of 64 rule
// points, cost several times the direct sums to so few points (1.05e7 rule-point kernels,
// enough for the run to build the tree and weigh the two). The estimate puts the FMM above
// the direct time; the run says so, naming the share it hands on at, and leaves `field` as
// it was. (bench/field_fmm_estimate_bench.py sets the estimate against measured times.)
TEST(FieldFmmHandOn, FewPointsAroundALargeModelGoToTheDirectEvaluation) {
  const PulsatingScene s = pulsating_scene(4, 10.0, 1, 4, 8);
  FmmParameters fmm = fmm_settings(30, 100);
  fmm.tolerance = 1e-6;
  const RunParameters run = air(full_space, 0, 0.0);
  set_triangle_rule(16);
  FieldResults field = untouched_field();
  testing::internal::CaptureStdout();
  const bool by_fmm = fmm_evaluate_field_points_if_faster(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, field);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(by_fmm);
  const std::string share = std::to_string(std::lround(100.0 * fmm_share_handed_on));
  EXPECT_NE(out.find("would take at least " + share + " % of the time of the direct evaluation"), std::string::npos)
      << out;
  EXPECT_NE(out.find("field points are computed directly"), std::string::npos) << out;
  EXPECT_EQ(field.field_p, untouched_field().field_p);

  FieldResults forced, direct;
  FieldFmmReport report;
  testing::internal::CaptureStdout();
  fmm_evaluate_field_points(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, forced, &report);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(report.hands_on);
  EXPECT_GT(report.work.fmm(), report.work.direct);
  evaluate_field_points_direct(s.model, run, {}, s.state, {s.p, s.q}, {}, direct);
  EXPECT_LT(max_relative_difference(forced.field_p, direct.field_p), 1e-4);
}

// 5,000 points on a sphere of radius 4 around a sphere of 1,280 elements at ka 1, with the
// example's leaf size: the FMM still sums some two fifths of the element-point pairs
// directly, and its estimate puts it at 0.5 to 0.8 of the direct time (measured, about 0.6
// on eight threads): below the share the run hands on at, so the run takes the FMM.
TEST(FieldFmmHandOn, TheFmmRunsWhereItSavesAThirdOfTheTime) {
  PulsatingScene s = pulsating_scene(3, 1.0, 1, 50, 100);
  for (Point3& x : s.model.field_xyz) x = {2.0 * x[0], 2.0 * x[1], 2.0 * x[2]};
  test::set_field_point_cube(s.model);
  FmmParameters fmm = fmm_settings(16, 300);
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  const RunParameters run = air(full_space, 0, 0.0);
  set_triangle_rule(3);
  FieldResults field;
  testing::internal::CaptureStdout();
  const bool by_fmm = fmm_evaluate_field_points_if_faster(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, field);
  FieldFmmReport report;
  FieldResults forced;
  fmm_evaluate_field_points(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, forced, &report);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(by_fmm) << out;
  EXPECT_FALSE(report.hands_on);
  EXPECT_GT(report.work.fmm(), 0.5 * report.work.direct);
  EXPECT_LT(report.work.fmm(), 0.8 * report.work.direct);
  EXPECT_EQ(field.field_p, forced.field_p);

  FieldResults direct;
  evaluate_field_points_direct(s.model, run, {}, s.state, {s.p, s.q}, {}, direct);
  EXPECT_LT(max_relative_difference(field.field_p, direct.field_p), 1e-4);
  EXPECT_LT(max_relative_difference(field.field_v, direct.field_v), 1e-4);
}

// Bytes of the arrays the field FMM of a model allocates, measured on arrays built here
// the way the evaluation builds them, not taken from its own count.
struct FieldFmmArrays {
  std::uint64_t expansions = 0;      // multipole, local and, in a half space, image local
  std::uint64_t one_expansion = 0;   // one of them
  std::uint64_t operators = 0;       // the translation operator set
  std::uint64_t operator_steps = 0;  // each step's look-up of its operator
  std::uint64_t all() const { return expansions + operators + operator_steps; }
};

template <typename T>
std::uint64_t bytes_of(const std::vector<T>& values) {
  return values.size() * sizeof(T);
}

FieldFmmArrays field_fmm_arrays(const BoundaryModel& model, const RunParameters& run, const FmmParameters& fmm,
                                const FrequencyState& state) {
  const BurtonMillerEquation eq = make_burton_miller_equation(run, state);
  const FieldFmmPlan planned = plan_field_fmm(model, fmm, eq);
  const Expansions expansions(planned.layout, eq.half_space);
  const PlanTranslations translations = build_plan_translations(
      planned.tree, planned.tree.targets(model.field_xyz), planned.plan, planned.layout, eq);
  FieldFmmArrays arrays;
  arrays.expansions = bytes_of(expansions.multipole) + bytes_of(expansions.local) + bytes_of(expansions.image_local);
  arrays.one_expansion = bytes_of(expansions.local);
  arrays.operators = translations.set.memory_bytes();
  arrays.operator_steps = bytes_of(translations.to_parent) + bytes_of(translations.from_parent) +
                          bytes_of(translations.image_from_parent) + bytes_of(translations.partner) +
                          bytes_of(translations.image_partner);
  return arrays;
}


// 3,600 points on two shells around a sphere of 1,280 elements, where the FMM saves most of
// the work, in the full space and above a reflecting plane, where the images take a third
// expansion array: with room for its expansions and operators the FMM runs; with half an
// expansion array or half the operators short of the memory left, it hands the points on
// before allocating anything. Each shortfall is measured on the arrays themselves, so that
// a count that forgot one of them would go ahead.
TEST(FieldFmmHandOn, ArraysBeyondTheMemoryLeftGoToTheDirectEvaluation) {
  for (const bool half : {false, true}) {
    SCOPED_TRACE(half ? "half space" : "full space");
    PulsatingScene s = pulsating_scene(3, 2.0, 2, 30, 60);
    if (half) {
      // Lifted clear of the plane z = 0, shells and all.
      for (auto* points : {&s.model.node_xyz, &s.model.centroid, &s.model.field_xyz}) {
        for (Point3& x : *points) x[2] += 3.5;
      }
      s.model.box_corner[2] += 3.5;
      test::set_field_point_cube(s.model);
    }
    FmmParameters fmm = fmm_settings(10, 12);
    fmm.tolerance = 1e-4;
    const RunParameters run = half ? air(half_space, 3, 0.6) : air(full_space, 0, 0.0);
    set_triangle_rule(3);
    FieldResults plenty;
    FieldFmmReport report;
    testing::internal::CaptureStdout();
    fmm_evaluate_field_points(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, plenty, &report);
    testing::internal::GetCapturedStdout();
    const FieldFmmArrays arrays = field_fmm_arrays(s.model, run, fmm, s.state);
    ASSERT_EQ(arrays.operators, static_cast<std::uint64_t>(report.operator_bytes))
        << "the arrays measured here are not the evaluation's";
    ASSERT_EQ(arrays.expansions, (half ? 3 : 2) * arrays.one_expansion);
    ASSERT_GT(arrays.operators, arrays.all() / 4);

    const struct {
      std::string name;
      std::uint64_t memory;
      bool by_fmm;
    } cases[] = {
        {"room for all", arrays.all() + arrays.all() / 10, true},
        {"half an expansion array short", arrays.all() - arrays.one_expansion / 2, false},
        {"half the operators short", arrays.all() - arrays.operators / 2, false},
    };
    for (const auto& c : cases) {
      const test::MemoryReading reading(c.memory);
      FieldResults field = untouched_field();
      testing::internal::CaptureStdout();
      const bool by_fmm = fmm_evaluate_field_points_if_faster(s.model, run, fmm, {}, s.state, {s.p, s.q}, {}, field);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(by_fmm, c.by_fmm) << c.name << "\n" << out;
      if (c.by_fmm) {
        EXPECT_EQ(field.field_p, plenty.field_p) << c.name;
      } else {
        EXPECT_NE(out.find("field points are computed directly"), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(field.field_p, untouched_field().field_p) << c.name;
      }
    }
  }
}

// The FMM's own sums, before any point is handed to the direct evaluation (the hand-on
// would hide a miss), against the direct sums on models far from a compact sphere: each
// column against the field's scale, the larger of the largest |p| and of the largest
// |dp/dn| / k (rho c times the largest |v|). Smooth boundary values, tolerance 1e-4, the
// order cap 8 and 24: the worst misses measured were 0.15 and 0.016 of the accuracy (the
// graded box's velocity), none of them near it.
struct UnkindModel {
  std::string name;
  BoundaryModel (*make)();
  double k;
  std::int64_t plane = 0;    // SymPlane; 0 the full space
  double coefficient = 0.0;  // RHCoef
  std::int64_t max_leaf = 20;
};

void PrintTo(const UnkindModel& c, std::ostream* os) { *os << c.name; }

BoundaryModel with_points(const test::TriangleMesh& mesh, const std::vector<std::array<Point3, 3>>& grids, int n) {
  BoundaryModel model = test::make_boundary_model(mesh);
  for (const auto& [origin, u, v] : grids) add_grid(model, origin, u, v, n, 1.0 / (n - 1));
  test::set_field_point_cube(model);
  return model;
}

test::TriangleMesh joined(test::TriangleMesh a, const test::TriangleMesh& b) {
  const auto offset = static_cast<std::int64_t>(a.nodes.size());
  a.nodes.insert(a.nodes.end(), b.nodes.begin(), b.nodes.end());
  for (auto t : b.triangles) {
    for (auto& v : t) v += offset;
    a.triangles.push_back(t);
  }
  return a;
}

// A sphere of 320 elements about (c, c, c) off every symmetry plane, with a grid of points
// through the gap between it and each plane and one beside it.
BoundaryModel sphere_off_the_planes() {
  const double c = 1.3;
  return with_points(test::make_icosphere(1.0, 2, {c, c, c}),
                     {{Point3{0.4, 0.4, 0.1}, Point3{1.6, 0, 0}, Point3{0, 1.6, 0}},
                      {Point3{0.1, 0.4, 0.4}, Point3{0, 1.6, 0}, Point3{0, 0, 1.6}},
                      {Point3{0.4, 0.1, 0.4}, Point3{1.6, 0, 0}, Point3{0, 0, 1.6}},
                      {Point3{0.2, 2.4, 0.2}, Point3{2.2, 0, 0}, Point3{0, 0, 2.2}}},
                     17);
}

// 48 squares along the face x = -0.5, 4 along the others; points 1 cm off the fine face
// and over the top.
BoundaryModel graded_box() {
  test::GradedBox box;
  box.divisions = {48, 4, 4, 4, 4, 4};
  return with_points(test::make_graded_box(box),
                     {{Point3{-0.51, -0.5, -0.5}, Point3{0, 1, 0}, Point3{0, 0, 1}},
                      {Point3{-0.9, -0.6, 0.52}, Point3{1.8, 0, 0}, Point3{0, 1.2, 0}}},
                     21);
}

// Two faces 0.02 apart, their elements 0.125 wide.
BoundaryModel thin_plate() {
  test::GradedBox box;
  box.sides = {1.0, 1.0, 0.02};
  box.divisions = {8, 8, 8, 8, 8, 8};
  return with_points(test::make_graded_box(box),
                     {{Point3{-0.6, -0.6, 0.015}, Point3{1.2, 0, 0}, Point3{0, 1.2, 0}},
                      {Point3{-0.6, 0.0, -0.3}, Point3{1.2, 0, 0}, Point3{0, 0, 0.6}}},
                     21);
}

// 20 elements, points 2 cm over a vertex, through it and 4 m away (leaves of 2 elements).
BoundaryModel coarse_sphere() {
  return with_points(test::make_icosphere(1.0, 0),
                     {{Point3{-1.5, -1.5, 1.02}, Point3{3, 0, 0}, Point3{0, 3, 0}},
                      {Point3{-1.5, 0.1, -1.5}, Point3{3, 0, 0}, Point3{0, 0, 3}},
                      {Point3{-4, -4, 4}, Point3{8, 0, 0}, Point3{0, 8, 0}}},
                     21);
}

// Points near the sphere, 80 to 120 m from it and some 400 m from it.
BoundaryModel far_points() {
  return with_points(test::make_icosphere(1.0, 2),
                     {{Point3{-1.5, -1.5, 1.1}, Point3{3, 0, 0}, Point3{0, 3, 0}},
                      {Point3{80, -40, -40}, Point3{0, 80, 0}, Point3{0, 0, 80}},
                      {Point3{-300, -300, 200}, Point3{600, 0, 0}, Point3{0, 600, 0}}},
                     15);
}

// A sphere and a box 40 m apart, points near each and between them.
BoundaryModel two_distant_bodies() {
  test::GradedBox box;
  box.divisions = {6, 6, 6, 6, 6, 6};
  box.centre = {40.0, 3.0, -2.0};
  return with_points(joined(test::make_icosphere(1.0, 2), test::make_graded_box(box)),
                     {{Point3{-1.5, -1.5, 1.1}, Point3{3, 0, 0}, Point3{0, 3, 0}},
                      {Point3{39, 2, -1.45}, Point3{2, 0, 0}, Point3{0, 2, 0}},
                      {Point3{2, -5, -5}, Point3{36, 0, 0}, Point3{0, 10, 10}}},
                     17);
}

// A sphere of 20 * 4^level elements, points 5 cm over it and through it.
BoundaryModel sphere_with_points(int level) {
  return with_points(test::make_icosphere(1.0, level),
                     {{Point3{-1.5, -1.5, 1.05}, Point3{3, 0, 0}, Point3{0, 3, 0}},
                      {Point3{-3, 0.2, -3}, Point3{6, 0, 0}, Point3{0, 0, 6}}},
                     21);
}

// The FMM's own sums' largest misses, pressure and velocity, over the field's scale.
struct OwnSumsMiss {
  double p = 0.0, v = 0.0;  // over the field's scale
  std::int64_t translations = 0;
};

OwnSumsMiss own_sums_miss(const UnkindModel& c, const BoundaryModel& model, std::int64_t order) {
  const RunParameters run = air(c.plane == 0 ? full_space : half_space, c.plane, c.coefficient);
  const BurtonMillerEquation eq = make_burton_miller_equation(run, test::at_wave_number(c.k));
  std::vector<Complex> p, q;
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    const Point3& x = model.centroid[e];
    p.push_back(std::exp(i_unit * c.k * x[0]) * (1.0 + 0.5 * std::sin(x[1]) * std::cos(x[2])));
    q.push_back(Complex(0.3 * std::sin(x[2]) - 1.0, 2.0 * std::cos(x[0]) * std::sin(x[1])));
  }
  FmmParameters fmm = fmm_settings(order, c.max_leaf);
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  set_triangle_rule(3);
  const FieldFmmPlan planned = plan_field_fmm(model, fmm, eq);
  const std::vector<Point3> normals = field_point_normal(model);
  const FmmBoundarySums sums = fmm_boundary_sums(model, eq, {p, q}, planned, normals);
  std::vector<std::int64_t> all(static_cast<std::size_t>(model.nfield));
  std::iota(all.begin(), all.end(), std::int64_t{0});
  std::vector<Complex> direct_p(model.nfield), direct_dpdn(model.nfield);
  integrate_field_points_at(model, eq, {p, q}, normals, all, direct_p, direct_dpdn);
  OwnSumsMiss miss;
  miss.translations = planned.plan.report.translations;
  if (sums.p.size() != direct_p.size() || sums.dpdn.size() != direct_dpdn.size()) {
    miss.p = miss.v = std::numeric_limits<double>::infinity();
    return miss;
  }
  double scale = 0.0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    scale = std::max({scale, std::abs(direct_p[i]), std::abs(direct_dpdn[i]) / c.k});
    miss.p = std::max(miss.p, std::abs(sums.p[i] - direct_p[i]));
    miss.v = std::max(miss.v, std::abs(sums.dpdn[i] - direct_dpdn[i]) / c.k);
  }
  miss.p /= scale;
  miss.v /= scale;
  return miss;
}

class UnkindModels : public ::testing::TestWithParam<UnkindModel> {};

TEST_P(UnkindModels, TheFmmsOwnSumsMeetTheAccuracyAgainstTheFieldsScale) {
  const UnkindModel& c = GetParam();
  const BoundaryModel model = c.make();
  const double accuracy = expansion_accuracy(1e-4);
  for (const std::int64_t order : {8, 24}) {
    const OwnSumsMiss miss = own_sums_miss(c, model, order);
    EXPECT_LT(miss.p, accuracy) << "pressure, order cap " << order;
    EXPECT_LT(miss.v, accuracy) << "velocity, order cap " << order;
    if (order == 24) {
      EXPECT_GT(miss.translations, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, UnkindModels,
    ::testing::Values(UnkindModel{"graded_box", graded_box, 2.0}, UnkindModel{"thin_plate", thin_plate, 2.0},
                      UnkindModel{"coarse_sphere", coarse_sphere, 1.0, 0, 0.0, 2},
                      UnkindModel{"far_points", far_points, 2.0},
                      UnkindModel{"two_distant_bodies", two_distant_bodies, 1.0},
                      UnkindModel{"ka_10", [] { return sphere_with_points(3); }, 10.0},
                      UnkindModel{"ka_20", [] { return sphere_with_points(3); }, 20.0},
                      UnkindModel{"ka_0p001", [] { return sphere_with_points(2); }, 1e-3},
                      UnkindModel{"plane_x_rigid", sphere_off_the_planes, 2.0, 1, 1.0},
                      UnkindModel{"plane_x_soft", sphere_off_the_planes, 2.0, 1, -1.0},
                      UnkindModel{"plane_x_partly", sphere_off_the_planes, 2.0, 1, 0.6},
                      UnkindModel{"plane_y_rigid", sphere_off_the_planes, 2.0, 2, 1.0},
                      UnkindModel{"plane_y_soft", sphere_off_the_planes, 2.0, 2, -1.0},
                      UnkindModel{"plane_y_partly", sphere_off_the_planes, 2.0, 2, 0.6},
                      UnkindModel{"plane_z_rigid", sphere_off_the_planes, 2.0, 3, 1.0},
                      UnkindModel{"plane_z_soft", sphere_off_the_planes, 2.0, 3, -1.0},
                      UnkindModel{"plane_z_partly", sphere_off_the_planes, 2.0, 3, 0.6},
                      UnkindModel{"plane_z_soft_low_ka", sphere_off_the_planes, 0.01, 3, -1.0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvanta
