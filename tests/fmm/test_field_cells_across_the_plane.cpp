// The field FMM in a half space whose field cube has cells reaching across the symmetry
// plane. The cube's corner lies at the smallest coordinates of the nodes and points, not on
// the plane: with the model below the plane z = 0, the layer of cells nearest the plane can
// reach above it, so that a cell holding elements or points just below the plane has its
// centre above it. Its mirrored centre, or its points' mirror images, then lie nearer the
// sources than the real ones, and every expansion used over an image has to hold there.
// The FMM's own sums, before any point is handed to the direct evaluation, held to the
// direct sums: within the run's accuracy of what each point gathers, and within an eighth
// of it of the largest value of the pressure and of its normal derivative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <vector>

#include "mesh_fixtures/field_point_cube.h"
#include "mesh_fixtures/field_point_grid.h"
#include "field_tree_fixtures.h"
#include "gathered_magnitudes.h"
#include "small_source_fixtures.h"
#include "mesh_fixtures/icosphere.h"
#include "solver/bem/field_point_normal.h"
#include "solver/bem/field_points.h"
#include "solver/bem/quadrature.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/fmm/truncation_estimate.h"
#include "support/air.h"
#include "support/relative_difference.h"

namespace orvanta {
namespace {

using test::cell_of_element;
using test::cell_of_point;
using test::max_relative_difference;
using test::add_point_grid;
using test::place_field_cube;
using test::plate_under_the_plane;

constexpr double tolerance = 1e-4;

// The field FMM's differences from the direct sums, pressure or velocity, with the same
// pressure and normal velocity on every element: over what the point gathers, and over the
// largest direct value of its column.
struct Misses {
  double gathered = 0.0;
  double largest = 0.0;
  std::vector<std::int64_t> level_orders;
};

// A run above a soft (RHCoef -1) or rigid (1) plane z = 0 at k = 0.5, and its field FMM with
// leaves of 20 at tolerance 1e-4.
struct HalfSpaceRun {
  RunParameters run;
  FrequencyState state;
  FmmParameters fmm;

  HalfSpaceRun(double coefficient, std::int64_t order, std::int64_t max_level)
      : run(test::air(half_space, 3, coefficient)) {
    state.k = Complex(0.5, 0.0);
    state.omega = 0.5 * run.cspeed;
    state.freq = state.omega / (2.0 * std::numbers::pi);
    fmm.max_leaf_elements = 20;
    fmm.max_level = max_level;
    fmm.tolerance = tolerance;
    fmm.ncellmx = 100000;
    fmm.nleafmx = 100000;
    fmm.field_fmm_flag = 1;
    fmm.field_expansion_order = order;
  }

  FieldFmmPlan plan(const BoundaryModel& model) const {
    set_triangle_rule(3);
    return plan_field_fmm(model, fmm, make_burton_miller_equation(run, state));
  }

  // The FMM's own sums, before any point is handed to the direct evaluation: where the
  // hand-on took the points an expansion misses, it would hide the miss.
  Misses compare_with_direct(const BoundaryModel& model) const {
    const std::vector<Complex> p(model.nelem, Complex(1.0, 0.5));
    const std::vector<Complex> q(model.nelem, Complex(0.3, -1.0));
    const BurtonMillerEquation eq = make_burton_miller_equation(run, state);
    const FieldFmmPlan planned = plan(model);
    const std::vector<Point3> normals = field_point_normal(model);
    const FmmBoundarySums by_fmm = fmm_boundary_sums(model, eq, {p, q}, planned, normals);
    const auto n = static_cast<std::size_t>(model.nfield);
    std::vector<std::int64_t> all(n);
    std::iota(all.begin(), all.end(), std::int64_t{0});
    std::vector<Complex> direct_p(n), direct_dpdn(n);
    integrate_field_points_at(model, eq, {p, q}, normals, all, direct_p, direct_dpdn);
    const test::GatheredMagnitudes gathered = test::gathered_magnitudes(model, eq, p, q);
    Misses m{0.0, 0.0, planned.layout.level_order};
    m.largest = std::max(max_relative_difference(by_fmm.p, direct_p),
                         max_relative_difference(by_fmm.dpdn, direct_dpdn));
    if (!std::isfinite(m.largest)) return m;  // a short or not-a-number column fails on m.largest
    for (std::size_t i = 0; i < n; ++i) {
      m.gathered = std::max(m.gathered, std::abs(by_fmm.p[i] - direct_p[i]) / gathered.p[i]);
      if (gathered.dpdn[i] > 0.0) {
        m.gathered = std::max(m.gathered, std::abs(by_fmm.dpdn[i] - direct_dpdn[i]) / gathered.dpdn[i]);
      }
    }
    return m;
  }
};

void expect_the_stated_accuracy(const Misses& m) {
  const double accuracy = expansion_accuracy(tolerance);
  EXPECT_LT(m.gathered, accuracy) << "level orders " << ::testing::PrintToString(m.level_orders);
  EXPECT_LT(m.largest, accuracy / 8) << "level orders " << ::testing::PrintToString(m.level_orders);
}

class ChildrenOfACellAcrossThePlane : public ::testing::TestWithParam<double> {};

// One element 1.3 below the plane, and 64 points 0.17 below it in a cell of level 2 that
// reaches from 0.2 below the plane to 0.8 above it: its centre lies 0.3 above the plane, its
// mirrored centre 0.3 below. The element's multipole is translated into that cell and into
// its image; about the mirrored centre the element lies 1.26 away, about the real one 1.77.
// The cell's children, which hold the points, take on both local expansions at the order of
// their level, which has to carry the image's from the nearer distance: at the order the
// real distance asks (12 in place of 20) the velocities would miss an eighth of the accuracy
// against the largest value 5 (soft plane) and 28 (rigid plane) times over.
TEST_P(ChildrenOfACellAcrossThePlane, CarryItsImageExpansionAtTheOrderItsMirroredCentreAsks) {
  test::TriangleMesh mesh;
  // Its normal down, the fluid above it.
  mesh.nodes = {{1.8, 0.75, -1.3}, {2.15, 0.75, -1.3}, {2.15, 1.1, -1.3}};
  mesh.triangles = {{0, 2, 1}};
  BoundaryModel model = test::make_boundary_model(mesh);
  add_point_grid(model, 8, 1.25, 1.75, 1.35, 1.45, -0.17);
  place_field_cube(model, -0.2);
  const HalfSpaceRun r(GetParam(), 24, 3);
  const FieldFmmPlan planned = r.plan(model);
  const std::int64_t target = cell_of_point(planned.tree, 2, 0);
  ASSERT_GE(target, 0);
  ASSERT_NEAR(planned.tree.centre(target)[2], 0.3, 1e-12);
  ASSERT_TRUE(planned.tree.has_children(target));
  ASSERT_EQ(planned.plan.translations.of(target).size(), 1u) << "the element reaches the points elsewhere";
  ASSERT_EQ(planned.plan.translations.of(target)[0], cell_of_element(planned.tree, 2, 0));
  expect_the_stated_accuracy(r.compare_with_direct(model));
}

INSTANTIATE_TEST_SUITE_P(Planes, ChildrenOfACellAcrossThePlane, ::testing::Values(-1.0, 1.0),
                         [](const auto& info) { return info.param < 0.0 ? "soft" : "rigid"; });

class PlateUnderThePlane : public ::testing::TestWithParam<double> {};

// Points 1.55 below the plane lie 2.0 or more from the plate's cell centre, beyond 1.35,
// the least distance at which its multipole holds at order 16; their mirror images, 1.55
// above the plane, lie 1.1 to 1.27 from it, within. A point takes the multipole only where
// its image lies beyond that distance too: here every one sums the plate directly. Taking
// the multipole at the images would leave the points some 20 times the accuracy of what
// they gather off.
TEST_P(PlateUnderThePlane, PointsWhoseImagesTheMultipoleDoesNotReachSumThePlateDirectly) {
  const BoundaryModel model = plate_under_the_plane(1.55);
  const HalfSpaceRun r(GetParam(), 16, 2);
  const FieldFmmPlan planned = r.plan(model);
  const std::int64_t source = cell_of_element(planned.tree, 2, 0);
  ASSERT_GE(source, 0);
  ASSERT_NEAR(planned.tree.centre(source)[2], 0.45, 1e-12);
  expect_the_stated_accuracy(r.compare_with_direct(model));
}

INSTANTIATE_TEST_SUITE_P(Planes, PlateUnderThePlane, ::testing::Values(-1.0, 1.0),
                         [](const auto& info) { return info.param < 0.0 ? "soft" : "rigid"; });

// Points 1.8 below the plane: their images lie 1.35 to 1.49 from the plate's cell centre,
// most of them beyond 1.35, the least distance at which its multipole holds at order 16,
// and the points farther still. That distance is searched from the nearest of the points
// and their images: searched from the points alone, it would stop at the nearest point,
// 2.25 away, where the multipole already holds, beyond every image, and every point would
// sum the 512 elements directly. Here most points take the multipole.
TEST(PlateUnderTheRigidPlane, PointsWhoseImagesTheMultipoleReachesTakeIt) {
  const BoundaryModel model = plate_under_the_plane(1.8);
  const FieldFmmPlan planned = HalfSpaceRun(1.0, 16, 2).plan(model);
  const std::int64_t target = cell_of_point(planned.tree, 2, 0);
  ASSERT_GE(target, 0);
  const auto points = static_cast<std::int64_t>(planned.tree.points_of(target).size());
  ASSERT_EQ(points, 64);
  EXPECT_GE(planned.plan.report.point_evaluations, 48);
  EXPECT_LE(planned.plan.report.direct_entries, model.nelem * points / 4);
}

}  // namespace
}  // namespace orvanta
