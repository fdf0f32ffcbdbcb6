// The per-frequency scalars of the loop: wave number and Burton-Miller coupling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/quadrature.h"
#include "solver/control/element_geometry.h"
#include "solver/control/frequency_loop.h"

namespace orvanta {
namespace {

TEST(FrequencyLoop, WaveNumberWithLossRatio) {
  RunParameters run;
  run.cspeed = 343.0;
  run.k_ratio = 0.0;
  EXPECT_EQ(wave_number(686.0, run), Complex(2.0, 0.0));
  run.k_ratio = 0.05;
  EXPECT_EQ(wave_number(686.0, run), Complex(2.0, 0.1));
}

TEST(FrequencyLoop, HypersingularCouplingOnlyWhenHbieIsOne) {
  RunParameters run;
  BoundaryModel model;
  model.nelem = 100;
  model.box_size = 2.1;
  model.surface_area = 12.6;  // a closed body: the area exceeds the square of the box
  run.HBIE = 1;
  const Complex on = hbie_coupling_of(run, model);
  EXPECT_NEAR(on.real(), 0.0, 1e-15);
  EXPECT_NEAR(on.imag(), -0.42, 1e-15);
  for (std::int64_t hbie : {0, 2, -1}) {
    run.HBIE = hbie;
    EXPECT_EQ(hbie_coupling_of(run, model), Complex{});
  }
}

// A far part widens the box but adds next to no area: the coupling follows the area, so
// that it stays a length of the order of an element.
TEST(FrequencyLoop, HypersingularCouplingDoesNotGrowWithTheBox) {
  RunParameters run;
  run.HBIE = 1;
  BoundaryModel model;
  model.nelem = 400;
  model.surface_area = 4.0;
  model.box_size = 105.0;
  EXPECT_NEAR(hbie_coupling_of(run, model).imag(), -2.0 * 2.0 / 20.0, 1e-15);
  model.box_size = 1.05;  // an open square plate of side 1: its area binds, 5 % below the box
  model.surface_area = 1.0;
  EXPECT_NEAR(hbie_coupling_of(run, model).imag(), -2.0 * 1.0 / 20.0, 1e-15);
}

// The 320-element pulsating sphere (normal velocity 1) at ka 4.58, alone and with a rigid
// sphere of 1 cm and 20 elements 100 m away, which scatters nothing measurable: a dense
// solve in the Burton-Miller form with the coupling of the frequency loop. Were the coupling
// to follow the box, the relative L2 error of the sphere's pressures against the closed
// form would be 5 % alone and 140 % with the speck.
double pulsating_sphere_error(bool with_speck) {
  test::TriangleMesh mesh = test::make_icosphere(1.0, 2);
  const auto sphere_elements = static_cast<std::int64_t>(mesh.triangles.size());
  if (with_speck) {
    const test::TriangleMesh speck = test::make_icosphere(0.01, 0, {100.0, 0.0, 0.0});
    const auto offset = static_cast<std::int64_t>(mesh.nodes.size());
    mesh.nodes.insert(mesh.nodes.end(), speck.nodes.begin(), speck.nodes.end());
    for (const auto& t : speck.triangles) mesh.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  }
  BoundaryModel model = test::make_boundary_model(mesh);
  RunParameters run;
  run.problem_space = full_space;
  run.HBIE = 1;
  compute_element_geometry(model, run);
  const double rho = 1.21;
  const double c = 343.0;
  FrequencyState state;
  state.k = 4.58;
  state.omega = 4.58 * c;
  state.hbie_coupling = hbie_coupling_of(run, model);
  for (std::int64_t e = 0; e < sphere_elements; ++e) model.bc_value[e] = Complex(0.0, state.omega * rho);
  set_triangle_rule(8);
  std::vector<Complex> p(model.nelem);
  testing::internal::CaptureStdout();
  cbem_solve(model, run, IncidentSources{}, state, p);
  testing::internal::GetCapturedStdout();
  const Complex ik(0.0, 4.58);
  const Complex exact = rho * c * ik / (1.0 - ik);
  double error = 0.0;
  for (std::int64_t e = 0; e < sphere_elements; ++e) error += std::norm(p[e] - exact);
  return std::sqrt(error / (static_cast<double>(sphere_elements) * std::norm(exact)));
}

TEST(FrequencyLoop, AFarSpeckLeavesTheBurtonMillerSolutionAlone) {
  EXPECT_LT(pulsating_sphere_error(false), 0.06);
  EXPECT_LT(pulsating_sphere_error(true), 0.1);
}

}  // namespace
}  // namespace orvanta
