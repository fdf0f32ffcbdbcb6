// Fields much weaker than what their points gather: a rigid sphere at a very low frequency,
// whose scattered field is a small remainder of its surface layers, alone and just above a
// rigid or a pressure-release plane, and a plate vibrating just above a pressure-release
// plane, whose image all but cancels it. The boundary is solved densely, and the field FMM
// must meet the run's accuracy against the field's scale where the direct evaluation is the
// reference; these cases meet it against the largest value of each column, most of them
// within an eighth of it: the FMM hands the weak points to the direct evaluation, or all
// of them with a warning. Then the estimate against the FMM's own errors, and strong
// fields, where no point leaves the FMM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "mesh_fixtures/graded_box.h"
#include "mesh_fixtures/icosphere.h"
#include "small_source_fixtures.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/field_error_estimate.h"
#include "solver/bem/field_point_normal.h"
#include "solver/fmm/expansion_work.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/fmm/translation_rule.h"
#include "solver/fmm/truncation_estimate.h"
#include "support/air.h"
#include "support/relative_difference.h"
#include "textio/messages.h"

namespace orvanta {
namespace {

using test::air;
using test::at_wave_number;
using test::max_relative_difference;

constexpr double density = test::air_density;

// One model with its solved boundary, its incident field and the run around it.
struct WeakFieldCase {
  BoundaryModel model;
  RunParameters run;
  FrequencyState state;
  IncidentSources sources;
  std::vector<Complex> p, q;
};

// p and q = dp/dn of every element after the dense solve (3-point rule): every element has
// its normal velocity given (bc_value holds it times i omega rou, as the solves take it).
void solve_boundary(WeakFieldCase& c) {
  set_triangle_rule(3);
  std::vector<Complex> u(static_cast<std::size_t>(c.model.nelem));
  testing::internal::CaptureStdout();
  cbem_solve(c.model, c.run, c.sources, c.state, u);
  testing::internal::GetCapturedStdout();
  c.p = u;
  c.q = c.model.bc_value;
}

// n x n points on the part of a sphere about `centre` below the polar angle `cap` from -z,
// joined into cells.
void add_cap_points(BoundaryModel& model, const Point3& centre, double radius, double cap, int n) {
  test::add_field_grid(model, n, [&](int a, int b) {
    const double theta = cap * (a + 0.5) / n;
    const double phi = 2.0 * std::numbers::pi * b / n;
    return Point3{centre[0] + radius * std::sin(theta) * std::cos(phi),
                  centre[1] + radius * std::sin(theta) * std::sin(phi), centre[2] - radius * std::cos(theta)};
  });
}

// A rigid sphere of radius 1 under a plane wave, its points on a cap of a sphere about its
// centre. At ka = 0.001 its scattered field is of the order (ka)^2 of the incident one, the
// remainder of a double layer of almost the same pressure all over a closed surface. In the
// half space it lies 1 cm below the plane z = 0, of reflection `coefficient`, its image 2 cm
// away.
struct RigidSphere {
  bool half = false;
  double coefficient = 1.0;
  double ka = 0.001;
  double points_radius = 3.0;
  double cap = std::numbers::pi;  // the cap's polar angle from -z
  int n = 24;                     // n x n points
  int subdivisions = 3;           // of the icosahedron: 1,280 elements
};

WeakFieldCase rigid_sphere(const RigidSphere& s) {
  WeakFieldCase c;
  const Point3 centre{0.0, 0.0, -1.01};
  c.model = test::make_boundary_model(test::make_icosphere(1.0, s.subdivisions, centre));
  add_cap_points(c.model, centre, s.points_radius, s.cap, s.n);
  test::set_field_point_cube(c.model);
  c.run = s.half ? air(half_space, 3, s.coefficient) : air(full_space, 0, 0.0);
  c.state = at_wave_number(s.ka);
  c.sources.nplane = 1;
  c.sources.plane_amplitude = {Complex(1.0, 0.0)};
  c.sources.plane_direction = {{0.2822162605, 0.1881441737, -0.9407208684}};
  solve_boundary(c);
  return c;
}

// At ka = 0.001, on a whole sphere of 3 m or, beside the plane, on the cap below it 7 m away.
WeakFieldCase rigid_sphere(bool half, int n = 24, double coefficient = 1.0) {
  if (half) return rigid_sphere({true, coefficient, 0.001, 7.0, 0.48 * std::numbers::pi, n});
  return rigid_sphere({false, coefficient, 0.001, 3.0, std::numbers::pi, n});
}

// A rigid box of 1 m under the same plane wave at ka 0.01, one face in 24 x 24 squares
// and the others in 4 x 4 (1,312 elements), its points on a sphere of 3 m about its
// centre: a weak scattered field on a graded mesh.
WeakFieldCase graded_rigid_box() {
  WeakFieldCase c;
  test::GradedBox box;
  box.divisions = {24, 4, 4, 4, 4, 4};
  c.model = test::make_boundary_model(test::make_graded_box(box));
  add_cap_points(c.model, box.centre, 3.0, std::numbers::pi, 24);
  test::set_field_point_cube(c.model);
  c.run = air(full_space, 0, 0.0);
  c.state = at_wave_number(0.01);
  c.sources.nplane = 1;
  c.sources.plane_amplitude = {Complex(1.0, 0.0)};
  c.sources.plane_direction = {{0.2822162605, 0.1881441737, -0.9407208684}};
  solve_boundary(c);
  return c;
}

// A thin box (0.6 x 0.4 x 0.02 m) 0.3 mm above the plane z = 0 of a pressure-release
// surface (RHCoef -1), its lower face vibrating at 2.8 Hz: the image, 0.6 mm away, all but
// cancels it at the points above.
WeakFieldCase plate_over_soft_plane() {
  WeakFieldCase c;
  test::GradedBox box;
  box.sides = {0.6, 0.4, 0.02};
  box.divisions = {1, 1, 1, 1, 12, 12};
  box.centre = {0.0, 0.0, 0.0003 + 0.01};
  c.model = test::make_boundary_model(test::make_graded_box(box));
  test::add_field_grid(c.model, 20, [](int a, int b) { return Point3{-0.5 + 0.05 * a, -0.4 + 0.04 * b, 0.3}; });
  test::set_field_point_cube(c.model);
  c.run = air(half_space, 3, -1.0);
  c.state = at_wave_number(0.0516);
  const Complex i_omega_rou(0.0, c.state.omega * density);
  for (std::int64_t e = 0; e < c.model.nelem; ++e) {
    if (c.model.normal[e][2] > 0.9) c.model.bc_value[e] = i_omega_rou;  // the lower face, its normal into the box
  }
  solve_boundary(c);
  return c;
}

FmmParameters weak_field_settings() {
  FmmParameters fmm;
  fmm.max_leaf_elements = 16;
  fmm.max_level = 10;
  fmm.tolerance = 1e-4;
  fmm.ncellmx = 100000;
  fmm.nleafmx = 100000;
  fmm.field_fmm_flag = 1;
  fmm.field_expansion_order = 16;
  return fmm;
}

// The direct evaluation and the forced FMM of a case, with the FMM's report.
struct BothEvaluations {
  FieldResults direct;
  FieldResults by_fmm;
  FieldFmmReport report;
};

BothEvaluations evaluate_both(const WeakFieldCase& c) {
  set_triangle_rule(3);
  BothEvaluations r;
  evaluate_field_points_direct(c.model, c.run, c.sources, c.state, {c.p, c.q}, {}, r.direct);
  testing::internal::CaptureStdout();
  fmm_evaluate_field_points(c.model, c.run, weak_field_settings(), c.sources, c.state, {c.p, c.q}, {}, r.by_fmm,
                            &r.report);
  testing::internal::GetCapturedStdout();
  return r;
}

struct WeakFieldMaker {
  const char* name;
  WeakFieldCase (*make)();
  double share = 1.0;  // of the accuracy, that every column must keep against its largest value
};

void PrintTo(const WeakFieldMaker& m, std::ostream* os) { *os << m.name; }

// Every column of the FMM's results within `allowed` of its largest direct value (the
// scattered columns zero where the run has no incident field).
void expect_every_column_within(const BothEvaluations& r, double allowed, const std::string& name) {
  EXPECT_LT(max_relative_difference(r.by_fmm.field_p, r.direct.field_p), allowed) << name;
  EXPECT_LT(max_relative_difference(r.by_fmm.field_v, r.direct.field_v), allowed) << name;
  if (std::ranges::any_of(r.direct.field_p_scat, [](Complex v) { return v != 0.0; })) {
    EXPECT_LT(max_relative_difference(r.by_fmm.field_p_scat, r.direct.field_p_scat), allowed) << name;
    EXPECT_LT(max_relative_difference(r.by_fmm.field_v_scat, r.direct.field_v_scat), allowed) << name;
  }
}

class WeakFields : public ::testing::TestWithParam<WeakFieldMaker> {};

TEST_P(WeakFields, MeetTheAccuracyAgainstTheLargestValueOfEveryColumn) {
  const BothEvaluations r = evaluate_both(GetParam().make());
  ASSERT_EQ(r.by_fmm.field_p.size(), r.direct.field_p.size());
  // The FMM ran, and found points too weak for it.
  EXPECT_GT(r.report.translations, 0) << GetParam().name;
  EXPECT_GT(r.report.weak_points, 0) << GetParam().name;
  expect_every_column_within(r, GetParam().share * expansion_accuracy(weak_field_settings().tolerance),
                             GetParam().name);
}

constexpr double cap_below = 0.48 * std::numbers::pi;

// Where the estimate lies far above the errors (the first four, within an eighth of the
// accuracy) it hands the weak points on by itself. The sphere below a pressure-release
// plane (RHCoef -1), the points 7 m away: its elements sit in the far corners of the
// coarse cells that translate them. Then the sphere where its field is 10 to 3,000 times
// weaker than what the points gather and the estimate lies within 10 to 20 times of the
// errors: in the full space at ka 0.03 and 0.1, or 1 cm below a plane of RHCoef -0.5 at
// ka 0.001 and 0.01. There the estimate stays below the share of the accuracy that hands
// points on by itself, and by the estimate alone the scattered velocity misses 6e-4 to
// 2.4e-3 of its largest value; the sample of direct sums must find it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeakFields,
    ::testing::Values(
        WeakFieldMaker{"rigid_sphere", [] { return rigid_sphere(false); }, 1.0 / 8},
        WeakFieldMaker{"rigid_sphere_below_a_rigid_plane", [] { return rigid_sphere(true); }, 1.0 / 8},
        WeakFieldMaker{"plate_over_a_soft_plane", &plate_over_soft_plane, 1.0 / 8},
        WeakFieldMaker{"graded_rigid_box", &graded_rigid_box, 1.0 / 8},
        WeakFieldMaker{"elements_off_their_cell_centre_below_a_soft_plane",
                       [] { return rigid_sphere(true, 24, -1.0); }},
        WeakFieldMaker{"full_space_ka_0_03_points_7_m_away",
                       [] { return rigid_sphere({false, 0.0, 0.03, 7.0, cap_below, 24}); }},
        WeakFieldMaker{"full_space_ka_0_1_points_3_m_away",
                       [] { return rigid_sphere({false, 0.0, 0.1, 3.0, cap_below, 20}); }},
        WeakFieldMaker{"below_a_plane_of_rhcoef_minus_half_ka_0_001",
                       [] { return rigid_sphere({true, -0.5, 0.001, 7.0, cap_below, 24}); }},
        WeakFieldMaker{"below_a_plane_of_rhcoef_minus_half_ka_0_01",
                       [] { return rigid_sphere({true, -0.5, 0.01, 7.0, cap_below, 24}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// At ka 0.3, 1 cm below a plane of RHCoef -0.5, the sample finds about two points in three
// too weak for the FMM: they take the direct evaluation's values to the last bit, sampled
// or not, and the rest keep the FMM's; output.log counts them each way.
TEST(PartlyWeakField, PointsHandedOnTakeTheDirectValuesTheRestTheFmms) {
  std::ostringstream log;
  textio::set_log_stream(&log);
  const BothEvaluations r = evaluate_both(rigid_sphere({true, -0.5, 0.3, 7.0, cap_below, 24}));
  textio::set_log_stream(nullptr);
  ASSERT_EQ(r.by_fmm.field_p.size(), r.direct.field_p.size());
  const auto n = static_cast<std::int64_t>(r.direct.field_p.size());
  ASSERT_LT(n, 1000) << "the counts below are written without a thousands separator";
  const std::string counted = std::to_string(n - r.report.weak_points) + " of " + std::to_string(n) +
                              " field points by FMM, " + std::to_string(r.report.weak_points) + " directly\n";
  EXPECT_NE(log.str().find(counted), std::string::npos) << log.str();
  EXPECT_GT(r.report.weak_points, n / 2);
  EXPECT_LT(r.report.weak_points, n * 9 / 10);
  std::int64_t direct_values = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const bool same = r.by_fmm.field_p[i] == r.direct.field_p[i] && r.by_fmm.field_v[i] == r.direct.field_v[i] &&
                      r.by_fmm.field_p_scat[i] == r.direct.field_p_scat[i] &&
                      r.by_fmm.field_v_scat[i] == r.direct.field_v_scat[i];
    direct_values += same ? 1 : 0;
  }
  EXPECT_EQ(direct_values, r.report.weak_points);
  expect_every_column_within(r, expansion_accuracy(weak_field_settings().tolerance), "partly weak");
}

// A double layer alone: a square of 0.1 m (two triangles) at z = -1.23 with a pressure and
// no velocity, its field read 1 m below and 1.2 m to the side, at the corner of the field
// cube, at k = 0.755 with field order 24 and leaves of one element. A double layer's
// expansions converge like a derivative at the source side, which the estimate does not
// count: the FMM misses 6.6e-4 of the pressure there while the estimate is 30 times the
// accuracy, below the share that hands points on by itself.
TEST(DoubleLayer, ThePointTheEstimateUnderratesGoesToTheDirectEvaluation) {
  test::TriangleMesh square;
  square.nodes = {{0.8, 0.8, -1.23}, {0.9, 0.8, -1.23}, {0.9, 0.9, -1.23}, {0.8, 0.9, -1.23}};
  square.triangles = {{0, 1, 2}, {0, 2, 3}};
  BoundaryModel model = test::make_boundary_model(square);
  model.field_xyz = {{0.0, 0.0, -2.19}};
  model.nfield = 1;
  test::set_field_point_cube(model);
  const RunParameters run = air(full_space, 0, 0.0);
  const FrequencyState state = at_wave_number(0.755);
  const std::vector<Complex> p(2, Complex(1.0, 0.0));
  const std::vector<Complex> q(2, Complex(0.0, 0.0));
  FmmParameters fmm = weak_field_settings();
  fmm.max_leaf_elements = 1;
  fmm.field_expansion_order = 24;
  set_triangle_rule(3);
  FieldResults direct, by_fmm;
  FieldFmmReport report;
  evaluate_field_points_direct(model, run, {}, state, {p, q}, {}, direct);
  fmm_evaluate_field_points(model, run, fmm, {}, state, {p, q}, {}, by_fmm, &report);
  EXPECT_GT(report.translations + report.point_evaluations, 0);
  EXPECT_LT(max_relative_difference(by_fmm.field_p, direct.field_p), expansion_accuracy(fmm.tolerance));
}

// Where nearly every point is too weak the run hands them all to the direct evaluation
// and says so, leaving the results to it; forced, the FMM gives the direct values itself.
// (1,600 points: work enough for the run to weigh the FMM at all.)
TEST(WeakFieldsHandOn, NearlyAllPointsTooWeakGoToTheDirectEvaluation) {
  const WeakFieldCase c = rigid_sphere(false, 40);
  set_triangle_rule(3);
  FieldResults field;
  field.field_p = {Complex(7.0, -7.0)};
  testing::internal::CaptureStdout();
  const bool by_fmm =
      fmm_evaluate_field_points_if_faster(c.model, c.run, weak_field_settings(), c.sources, c.state, {c.p, c.q}, {},
                                          field);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(by_fmm);
  EXPECT_NE(out.find(" Warning: the field is much weaker than what the points gather for the field FMM to reach the "
                     "accuracy; the field points are computed directly."),
            std::string::npos)
      << out;
  EXPECT_EQ(field.field_p, std::vector<Complex>{Complex(7.0, -7.0)});

  const auto [direct, forced, report] = evaluate_both(c);
  EXPECT_EQ(report.weak_points, c.model.nfield);
  EXPECT_EQ(forced.field_p, direct.field_p);
  EXPECT_EQ(forced.field_v, direct.field_v);
  EXPECT_EQ(forced.field_p_scat, direct.field_p_scat);
  EXPECT_EQ(forced.field_v_scat, direct.field_v_scat);
}

// The FMM's own boundary sums at every point, before any point is handed on, with the
// estimate of what its expansions miss there.
struct RawFmm {
  FmmBoundarySums sums;
  FieldErrorBounds bounds;
};

RawFmm raw_fmm(const WeakFieldCase& c, const FmmParameters& fmm) {
  set_triangle_rule(3);
  const BurtonMillerEquation eq = make_burton_miller_equation(c.run, c.state);
  const FieldFmmPlan planned = plan_field_fmm(c.model, fmm, eq);
  const std::vector<Point3> normals = field_point_normal(c.model);
  const BoundarySolution boundary{c.p, c.q};
  return {fmm_boundary_sums(c.model, eq, boundary, planned, normals),
          estimate_field_fmm_errors(c.model, boundary, planned.tree, planned.extents, planned.plan, planned.layout,
                                    eq, normals)};
}

// A source of a few elements (small_source_fixtures.h) at k = 0.5, with the same pressure
// and normal velocity on every element, and the field FMM at tolerance 1e-4.
WeakFieldCase small_source(BoundaryModel model, const RunParameters& run) {
  WeakFieldCase c;
  c.model = std::move(model);
  c.run = run;
  c.state = at_wave_number(0.5);
  c.p.assign(static_cast<std::size_t>(c.model.nelem), Complex(1.0, 0.5));
  c.q.assign(static_cast<std::size_t>(c.model.nelem), Complex(0.3, -1.0));
  return c;
}

FmmParameters small_source_settings(std::int64_t order, std::int64_t max_level, std::int64_t max_leaf_elements) {
  FmmParameters fmm = weak_field_settings();
  fmm.field_expansion_order = order;
  fmm.max_level = max_level;
  fmm.max_leaf_elements = max_leaf_elements;
  return fmm;
}

// The estimate bounds what the expansions miss at every point, in the pressure and in its
// derivative along the point's normal, where the FMM's errors are not small against it:
//  - the rigid sphere (320 elements) at ka 1 and a tolerance of 1e-2, 1 cm below a rigid
//    plane, where the image's translations miss as much as the real ones;
//  - the sphere of 1,280 elements at ka 0.1, its points 3 m away, where the derivative's
//    errors come nearest their estimate;
//  - a plate just below a rigid plane whose multipole the points 1.8 m below the plane take
//    at their mirror images too: without what the image's evaluation misses, the estimate
//    lies 224 times below the errors;
//  - one element in the corner of its cell, translated at order 12 into a cell 2.5 m away:
//    its local expansion gathers from the sphere about the source's centre, and without
//    the tail from that sphere the estimate lies below the errors.
TEST(EstimateAgainstTheErrors, TheEstimateLiesAboveTheFmmsErrorsAtEveryPoint) {
  struct Case {
    const char* name;
    WeakFieldCase (*make)();
    FmmParameters fmm;
  };
  FmmParameters coarse = weak_field_settings();
  coarse.tolerance = 1e-2;
  const Case cases[] = {
      {"ka 1 below a rigid plane", [] { return rigid_sphere({true, 1.0, 1.0, 7.0, cap_below, 16, 2}); }, coarse},
      {"ka 0.1 in the full space", [] { return rigid_sphere({false, 0.0, 0.1, 3.0, cap_below, 20}); },
       weak_field_settings()},
      {"plate 1.8 below a rigid plane",
       [] { return small_source(test::plate_under_the_plane(1.8), air(half_space, 3, 1.0)); },
       small_source_settings(16, 2, 20)},
      {"an element in the corner of its cell",
       [] { return small_source(test::element_in_a_cell_corner(), air(full_space, 0, 0.0)); },
       small_source_settings(12, 2, 100)},
  };
  for (const Case& k : cases) {
    const WeakFieldCase c = k.make();
    const RawFmm raw = raw_fmm(c, k.fmm);
    const auto n = static_cast<std::size_t>(c.model.nfield);
    ASSERT_EQ(raw.sums.p.size(), n) << k.name;
    ASSERT_EQ(raw.sums.dpdn.size(), n) << k.name;
    ASSERT_EQ(raw.bounds.p.size(), n) << k.name;
    ASSERT_EQ(raw.bounds.dpdn.size(), n) << k.name;
    std::vector<std::int64_t> all(n);
    std::iota(all.begin(), all.end(), std::int64_t{0});
    std::vector<Complex> direct_p(n), direct_dpdn(n);
    integrate_field_points_at(c.model, make_burton_miller_equation(c.run, c.state), {c.p, c.q},
                              field_point_normal(c.model), all, direct_p, direct_dpdn);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_LE(std::abs(raw.sums.p[i] - direct_p[i]), raw.bounds.p[i]) << k.name << ", point " << i;
      EXPECT_LE(std::abs(raw.sums.dpdn[i] - direct_dpdn[i]), raw.bounds.dpdn[i]) << k.name << ", point " << i;
    }
  }
}

// Where the field is as strong as what its points gather (the sphere at ka 1, its points
// 3 m and 1.2 m from its centre, or 7 m away below a rigid plane) the FMM meets the
// accuracy by itself: no point leaves it. At 1.2 m the estimate of the velocity reaches
// 40 times the accuracy against the largest value, within the share that hands points on
// by itself; where the sample finds nothing to fear only the first sample is summed
// directly (a handful of points here, where the full sample takes 40 more).
TEST(StrongFields, NoPointLeavesTheFmm) {
  struct Case {
    const char* name;
    RigidSphere sphere;
    bool first_sample_only;
  };
  const Case cases[] = {
      {"points 3 m away", {false, 1.0, 1.0, 3.0, std::numbers::pi, 16, 2}, true},
      {"points 1.2 m away", {false, 1.0, 1.0, 1.2, std::numbers::pi, 16, 2}, false},
      {"below a rigid plane", {true, 1.0, 1.0, 7.0, 0.48 * std::numbers::pi, 16, 2}, true},
  };
  for (const Case& k : cases) {
    const WeakFieldCase c = rigid_sphere(k.sphere);
    const auto [direct, by_fmm, report] = evaluate_both(c);
    ASSERT_EQ(by_fmm.field_p.size(), direct.field_p.size()) << k.name;
    EXPECT_GT(report.translations, 0) << k.name;
    EXPECT_EQ(report.weak_points, 0) << k.name;
    expect_every_column_within({direct, by_fmm, report}, expansion_accuracy(weak_field_settings().tolerance),
                               k.name);
    EXPECT_GT(report.sampled_points, 0) << k.name;
    if (k.first_sample_only) {
      EXPECT_LE(report.sampled_points, 10) << k.name;
    }
  }
}

// A pulsating sphere (1,280 elements, the field of a monopole at its centre on its
// elements) and 1,600 points on a plane through its centre, tilted against the mesh's own
// planes of symmetry: the normal velocity there is what the mesh's asymmetry leaves, some
// 1e-3 of rho c times it of the pressure. Judged against the field's scale it is held to the
// accuracy of the pressure: no point leaves the FMM and the run says nothing of a weak
// field. Judged against its own largest value, every point went to the direct evaluation.
TEST(SymmetricField, AVelocityVanishingOnAPlaneThroughAPulsatingSphereHandsNoPointOn) {
  WeakFieldCase c;
  c.model = test::make_boundary_model(test::make_icosphere(1.0, 3));
  const Point3 u{0.9, -0.3, 0.0}, w{0.1, 0.3, -0.9};  // two directions across the plane
  test::add_field_grid(c.model, 40, [&](int a, int b) {
    const double r = 1.5 + 3.5 * a / 39.0, phi = 2.0 * std::numbers::pi * b / 40.0;
    const double x = r * std::cos(phi), y = r * std::sin(phi);
    return Point3{x * u[0] + y * w[0], x * u[1] + y * w[1], x * u[2] + y * w[2]};
  });
  test::set_field_point_cube(c.model);
  c.run = air(full_space, 0, 0.0);
  c.state = at_wave_number(1.0);
  const Complex ik(0.0, 1.0);
  for (std::int64_t e = 0; e < c.model.nelem; ++e) {
    const Point3& x = c.model.centroid[e];
    const double r = std::sqrt(dot(x, x));
    const Complex g = std::exp(ik * r) / (4.0 * std::numbers::pi * r);
    c.p.push_back(g);
    c.q.push_back(g * (ik - 1.0 / r) * dot(x, c.model.normal[e]) / r);
  }
  const auto [direct, by_fmm, report] = evaluate_both(c);
  ASSERT_EQ(by_fmm.field_p.size(), direct.field_p.size());
  ASSERT_EQ(by_fmm.field_v.size(), direct.field_v.size());
  EXPECT_GT(report.translations, 0);
  EXPECT_EQ(report.weak_points, 0);
  const double rho_c = c.run.rou * c.run.cspeed;
  double p_largest = 0.0, v_largest = 0.0, p_error = 0.0, v_error = 0.0;
  for (std::size_t i = 0; i < direct.field_p.size(); ++i) {
    p_largest = std::max(p_largest, std::abs(direct.field_p[i]));
    v_largest = std::max(v_largest, rho_c * std::abs(direct.field_v[i]));
    p_error = std::max(p_error, std::abs(by_fmm.field_p[i] - direct.field_p[i]));
    v_error = std::max(v_error, rho_c * std::abs(by_fmm.field_v[i] - direct.field_v[i]));
  }
  ASSERT_LT(v_largest, 1e-2 * p_largest) << "the velocity does not vanish on the plane";
  const double accuracy = expansion_accuracy(weak_field_settings().tolerance);
  EXPECT_LT(std::max(p_error, v_error), accuracy * p_largest);

  FieldResults field;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(fmm_evaluate_field_points_if_faster(c.model, c.run, weak_field_settings(), c.sources, c.state,
                                                  {c.p, c.q}, {}, field));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Warning"), std::string::npos);
}

}  // namespace
}  // namespace orvanta
