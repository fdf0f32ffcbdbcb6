// The translation rule: between cells that fit their elements and are small against the
// wavelength every translation the lists make passes, with the ratios of its geometry; an
// element reaching toward the target, a target needing an element's near-singular
// integration, or cells too large in wavelengths for the order available stop it. The
// truncation estimate it rests on bounds the error the code's own translations make.
#include "solver/fmm/translation_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "solver/fmm/expansion_layout.h"
#include "solver/fmm/expansion_tables.h"
#include "solver/fmm/local_expansion_evaluation.h"
#include "solver/fmm/multipole_expansion_evaluation.h"
#include "solver/fmm/regular_wave_functions.h"
#include "solver/fmm/translation_operators.h"

namespace orvanta {
namespace {

constexpr double sqrt3 = 1.7320508075688772;
constexpr double accuracy = 1e-4;

Box3 cube(const Point3& centre, double side) {
  const double h = 0.5 * side;
  return {{centre[0] - h, centre[1] - h, centre[2] - h}, {centre[0] + h, centre[1] + h, centre[2] + h}};
}

// A cube of side `side` centred at `centre` whose elements reach its corners and no
// farther, with elements far smaller than the cube, and target points filling it.
CellExtent fitting(const Point3& centre, double side) {
  return {sqrt3 * 0.5 * side, cube(centre, side), {centre, centre}, sqrt3 * 0.5 * side, cube(centre, side)};
}

struct RatioCase {
  std::string name;
  Point3 source_centre;
  double source_side;
  Point3 target_centre;
  double target_side;
  double multipole;
  double local;
};

class FittingCells : public ::testing::TestWithParam<RatioCase> {};

// The configurations the lists translate at their closest: same level one cell apart, a
// cell twice as large one target cell apart, a cell half as large half a target cell apart.
// Each side needs the static order of its ratio.
TEST_P(FittingCells, TranslateAtTheOrderOfTheirRatio) {
  const RatioCase& c = GetParam();
  TranslationRule rule(accuracy, Complex(1e-3, 0.0));
  const PairVerdict v = rule.judge(fitting(c.source_centre, c.source_side), c.source_centre, 60,
                                   fitting(c.target_centre, c.target_side), c.target_centre, 60);
  EXPECT_TRUE(v.translates());
  EXPECT_EQ(v.multipole.order, order_for_accuracy(c.multipole * (1 - 1e-12), accuracy));
  EXPECT_EQ(v.local.order, order_for_accuracy(c.local * (1 - 1e-12), accuracy));
  // At the example's order the ratio of 0.87 needs more than 16: the geometry of the lists
  // alone limits it, and it still translates at 16.
  const PairVerdict capped = rule.judge(fitting(c.source_centre, c.source_side), c.source_centre, 16,
                                        fitting(c.target_centre, c.target_side), c.target_centre, 16);
  EXPECT_TRUE(capped.translates());
  EXPECT_LE(capped.multipole.order, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FittingCells,
    ::testing::Values(RatioCase{"same_level", {0, 0, 0}, 1, {2, 0, 0}, 1, sqrt3 / 2 / 1.5, sqrt3 / 2 / 1.5},
                      RatioCase{"same_level_diagonal", {0, 0, 0}, 1, {2, 2, 2}, 1, 0.5 / 1.5, 0.5 / 1.5},
                      RatioCase{"coarser_source", {1, 1, 1}, 2, {3.5, 0.5, 0.5}, 1, sqrt3 / 2, sqrt3 / 2 / 1.5},
                      RatioCase{"finer_source", {-0.75, 0.25, 0.25}, 0.5, {0.5, 0.5, 0.5}, 1,
                                sqrt3 / 4 / 0.75, sqrt3 / 2}),
    [](const auto& info) { return info.param.name; });

TEST(TranslationRule, AnElementReachingTowardTheTargetStopsTheTranslation) {
  TranslationRule rule(accuracy, Complex(1e-3, 0.0));
  const Point3 source_centre{0, 0, 0};
  const Point3 target_centre{2, 0, 0};
  const CellExtent target = fitting(target_centre, 1.0);
  CellExtent source = fitting(source_centre, 1.0);
  // Reaching 0.4 beyond the face that looks at the target: the target's corners are 0.87
  // from its centre, the vertex 1.1.
  source.vertices.upper[0] = 0.9;
  source.radius = std::hypot(0.9, std::hypot(0.5, 0.5));
  EXPECT_TRUE(rule.judge(source, source_centre, 60, target, target_centre, 60).translates());
  source.vertices.upper[0] = 1.1;  // local ratio 0.87 / 0.9
  const PairVerdict v = rule.judge(source, source_centre, 60, target, target_centre, 60);
  EXPECT_FALSE(v.local.converges);
  EXPECT_FALSE(v.local.limited_by_order);

  // A vertex far behind the source reaches no closer to the target but spoils its multipole.
  CellExtent behind = fitting(source_centre, 1.0);
  behind.radius = 1.4;  // over the 1.5 to the target cube
  behind.vertices.lower[0] = -1.4;
  EXPECT_FALSE(rule.judge(behind, source_centre, 60, target, target_centre, 60).multipole.converges);
  // Target points that keep to the far half of their cube let it pass.
  CellExtent far_half = target;
  far_half.targets.lower[0] = 2.3;
  EXPECT_TRUE(rule.judge(behind, source_centre, 60, far_half, target_centre, 60).multipole.converges);
}

TEST(TranslationRule, TargetsThatNeedNearSingularIntegrationStopTheTranslation) {
  TranslationRule rule(accuracy, Complex(1e-3, 0.0));
  const Point3 source_centre{0, 0, 0};
  const Point3 target_centre{2, 0, 0};
  CellExtent source = fitting(source_centre, 1.0);
  source.near_zone = {{-0.3, -0.3, -0.3}, {1.49, 0.3, 0.3}};
  EXPECT_TRUE(rule.judge(source, source_centre, 16, fitting(target_centre, 1.0), target_centre, 16).translates());
  source.near_zone.upper[0] = 1.51;
  EXPECT_TRUE(rule.judge(source, source_centre, 16, fitting(target_centre, 1.0), target_centre, 16).near_zone);
}

// Cells one apart, side 1: from a few wavelengths across, order 16 no longer carries them;
// the verdict says so, and names the order that would.
TEST(TranslationRule, CellsLargeInWavelengthsFailForTheirOrder) {
  const Point3 source_centre{0, 0, 0};
  const Point3 target_centre{2, 0, 0};
  const CellExtent source = fitting(source_centre, 1.0);
  const CellExtent target = fitting(target_centre, 1.0);
  for (const double k : {0.5, 3.0}) {
    TranslationRule rule(accuracy, Complex(k, 0.0));
    EXPECT_TRUE(rule.judge(source, source_centre, 16, target, target_centre, 16).translates()) << k;
  }
  TranslationRule rule(accuracy, Complex(20.0, 0.0));
  const PairVerdict v = rule.judge(source, source_centre, 16, target, target_centre, 16);
  EXPECT_FALSE(v.translates());
  for (const ExpansionSide* side : {&v.multipole, &v.local}) {
    EXPECT_TRUE(side->limited_by_order);
    EXPECT_GT(side->lifting_order, 16);
    EXPECT_LE(side->lifting_order, 40);
  }
  EXPECT_TRUE(rule.judge(source, source_centre, v.multipole.lifting_order, target, target_centre,
                         v.local.lifting_order)
                  .translates());
  // Far beyond any order up to the largest estimated one.
  TranslationRule huge(accuracy, Complex(200.0, 0.0));
  EXPECT_EQ(huge.judge(source, source_centre, 60, target, target_centre, 60).multipole.lifting_order,
            WaveFactors::largest_estimated_order + 1);
}

TEST(WaveFactors, AreOneForSmallCellsAndGrowWithTheirSizeInWavelengths) {
  for (const double w : compute_log_wave_factors(1e-4, 2e-4, 30)) EXPECT_EQ(w, 0.0);
  const std::vector<double> moderate = compute_log_wave_factors(0.5, 1.0, 30);
  const std::vector<double> large = compute_log_wave_factors(10.0, 20.0, 30);
  EXPECT_LT(moderate[16], std::log(1.5));
  EXPECT_GT(large[16], std::log(10.0));
  // Past the size in wavelengths the static convergence takes over again.
  EXPECT_LT(large[30], large[16]);
  // A cell many wavelengths across seen from far away: W far beyond any number, q^n far
  // below, their product still the error (here of order 1 at order 24).
  const std::vector<double> far = compute_log_wave_factors(37.0, 1400.0, 60);
  EXPECT_GT(far[24] + 24 * std::log(37.0 / 1400.0), std::log(1e-2));
}

// A cell 37 wavelengths across: no point 140 m away gets its field from an expansion of
// order 24, however small the cell looks from there.
TEST(TranslationRule, DistanceDoesNotMakeUpForACellLargeInWavelengths) {
  TranslationRule rule(accuracy, Complex(10.0, 0.0));
  const ExpansionSide side = rule.judge_side(3.7, 140.0, 24);
  EXPECT_FALSE(side.converges);
  EXPECT_TRUE(side.limited_by_order);
  EXPECT_GT(side.lifting_order, 37);
}

// The field of point sources filling one cube, translated by the code's own operators to
// targets filling the other, against the sum of the two sides' estimates.
double measured_error(double k, std::int64_t p) {
  const Point3 cs{0, 0, 0}, ct{2, 0, 0};
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<Point3> sources, targets;
  for (int i = 0; i < 8; ++i) {
    const Point3 corner{(i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5};
    sources.push_back(corner);
    targets.push_back({ct[0] + corner[0], corner[1], corner[2]});
  }
  for (int i = 0; i < 120; ++i) {
    sources.push_back({u(rng), u(rng), u(rng)});
    targets.push_back({ct[0] + u(rng), u(rng), u(rng)});
  }
  const Complex kk(k, 0.0);
  std::vector<Complex> strength, M(expansion_size(p)), L(expansion_size(p));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    strength.push_back(std::polar(1.0, 6.283 * (u(rng) + 0.5)));
    add_regular_wave_functions_and_derivatives(p, sources[i], M, kk, strength[i] * Complex(0, k) / (4 * M_PI), 0.0,
                                               {0, 0, 1});
  }
  fmm_translate_multipole_to_local({p, L, ct}, {p, M, cs}, kk, build_expansion_tables(p));
  double error = 0.0, largest = 0.0;
  for (const Point3& x : targets) {
    Complex exact = 0.0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const double r = std::hypot(x[0] - sources[i][0], x[1] - sources[i][1], x[2] - sources[i][2]);
      exact += strength[i] * std::exp(Complex(0, k * r)) / (4 * M_PI * r);
    }
    const Complex approx = fmm_evaluate_local_expansion({p, L}, {x[0] - ct[0], x[1], x[2]}, kk, {1.0, 0.0, {}});
    error = std::max(error, std::abs(exact - approx));
    largest = std::max(largest, std::abs(exact));
  }
  return error / largest;
}

TEST(WaveFactors, TheEstimateBoundsTheErrorOfTheTranslations) {
  const double a = sqrt3 / 2, rho = 1.5, q = a / rho;
  // The static constant was fitted at the orders most runs take; above about 20 the static
  // part decays more slowly than q^n, so finer tolerances get a little less than they ask.
  for (const std::int64_t p : {8, 12, 16}) {
    for (const double k : {0.1, 3.0, 10.0, 20.0}) {
      const std::vector<double> log_W = compute_log_wave_factors(k * a, k * rho, p);
      const double per_side = truncation_constant * std::pow(q, double(p)) * std::exp(log_W[p]);
      const double measured = measured_error(k, p);
      // Both sides carry their part; the estimate holds within a factor of 2, and is not
      // pessimistic by more than 10 anywhere.
      EXPECT_LE(measured, 2.0 * 2.0 * per_side) << "p " << p << " k " << k;
      if (measured > 1e-7) {
        EXPECT_GE(10.0 * measured, per_side) << "p " << p << " k " << k;
      }
    }
  }
}

// The gradient along the line from source to target, where both expansions of a point source
// of order n miss most: the multipole expansion about a centre a from the source, at the
// target rho from that centre; the local expansion about a centre rho from the source, at
// the target a from it. Relative to the exact gradient there.
double gradient_error(ExpansionKind kind, double a, double rho, double k, std::int64_t n) {
  const Complex kk(k, 0.0), ik(0.0, k);
  const double R = rho - a;
  const Complex dG_dR = (ik - 1.0 / R) * std::exp(ik * R) / (4 * M_PI * R);
  std::vector<Complex> M(expansion_size(n));
  const Point3 along{1.0, 0.0, 0.0};
  if (kind == ExpansionKind::multipole) {
    add_regular_wave_functions_and_derivatives(n, {a, 0, 0}, M, kk, ik / (4 * M_PI), 0.0, along);
    const LocalExpansionValue at = fmm_evaluate_multipole_expansion({n, M}, {rho, 0, 0}, kk, &along);
    return std::abs(at.derivative - dG_dR) / std::abs(dG_dR);
  }
  std::vector<Complex> L(expansion_size(n));
  add_regular_wave_functions_and_derivatives(n, {0, 0, 0}, M, kk, ik / (4 * M_PI), 0.0, along);
  fmm_translate_multipole_to_local({n, L, {0, 0, 0}}, {n, M, {rho, 0, 0}}, kk, build_expansion_tables(n));
  const LocalExpansionValue at = fmm_evaluate_local_expansion_and_derivative({n, L}, {a, 0, 0}, kk, along);
  return std::abs(at.derivative + dG_dR) / std::abs(dG_dR);  // the target moves toward the source
}

// Where the velocities are wanted each side takes the order at which the normal derivative,
// not the value alone, meets the accuracy: a multipole expansion's gradient misses
// 1 + (n+1)(1 - q) times its value's share, a local expansion's 1/q times more. At the order
// the rule asks, the code's own expansions of a point source at the worst place keep the
// gradient within twice the accuracy, small against the wavelength and at k rho = 2.
TEST(TranslationRule, VelocitiesGetTheOrderTheirGradientNeeds) {
  for (const ExpansionKind kind : {ExpansionKind::multipole, ExpansionKind::local}) {
    for (const double k : {0.01, 2.0}) {
      for (const double q : {0.1, 0.2, 0.3}) {
        for (const double accuracy : {1e-3, 3e-4, 1e-4, 3e-5, 1e-5, 3e-6, 1e-6, 1e-7, 1e-8}) {
          TranslationRule rule(accuracy, Complex(k, 0.0), {false, true});
          const ExpansionSide side = rule.judge_side(q, 1.0, 60, kind);
          ASSERT_TRUE(side.converges);
          EXPECT_LE(gradient_error(kind, q, 1.0, k, side.order), 2.0 * accuracy)
              << (kind == ExpansionKind::local ? "local" : "multipole") << ", k " << k << ", q " << q
              << ", accuracy " << accuracy << ", order " << side.order;
        }
      }
    }
  }
}

// A source whose element lies on the far side of its cell and a target whose point lies on
// the far side of its own: each side converges where its points lie, yet the translation
// between the centres, 2 apart, joins spheres of 1.2 about each and does not converge. The
// code's own translation of that point source misses the field at that point by far more
// than the accuracy; where the accuracy is asked at the points, the rule refuses it.
TEST(TranslationRule, TranslationBetweenOverlappingSpheresIsRefusedAtThePoints) {
  const Point3 source_centre{0, 0, 0}, target_centre{2, 0, 0};
  const Point3 y{-1.2, 0, 0}, x{3.2, 0, 0};
  const CellExtent source{1.2, {y, y}, {y, y}, 0.0, {}};
  const CellExtent target{0.0, {}, {}, 1.2, {x, x}};
  const Complex k(0.1, 0.0);
  TranslationRule solve_rule(accuracy, k);
  TranslationRule field_rule(accuracy, k, {true, false});
  const PairVerdict each_side = solve_rule.judge(source, source_centre, 16, target, target_centre, 16);
  EXPECT_TRUE(each_side.multipole.converges && each_side.local.converges);
  EXPECT_FALSE(field_rule.judge(source, source_centre, 16, target, target_centre, 16).translates());

  constexpr std::int64_t p = 16;
  std::vector<Complex> M(expansion_size(p)), L(expansion_size(p));
  add_regular_wave_functions_and_derivatives(p, y, M, k, Complex(0, k.real()) / (4 * M_PI), 0.0, {0, 0, 1});
  fmm_translate_multipole_to_local({p, L, target_centre}, {p, M, source_centre}, k, build_expansion_tables(p));
  const double r = x[0] - y[0];
  const Complex exact = std::exp(Complex(0, k.real() * r)) / (4 * M_PI * r);
  const Complex approx = fmm_evaluate_local_expansion({p, L}, {1.2, 0, 0}, k, {1.0, 0.0, {}});
  EXPECT_GT(std::abs(approx - exact) / std::abs(exact), 100 * accuracy);
}

}  // namespace
}  // namespace orvanta
