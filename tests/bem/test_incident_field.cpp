// Incident fields: formulas against difference quotients, the half-space images, the
// right-hand-side terms and the zero-distance stops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_fixtures/icosphere.h"
#include "solver/bem/incident_field.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

const Complex k{2.3, 0.05};

Point3 shifted(const Point3& p, const Point3& dir, double h) {
  return {p[0] + h * dir[0], p[1] + h * dir[1], p[2] + h * dir[2]};
}

TEST(IncidentField, DerivativesAndDipoleAreDerivativesOfTheField) {
  const Point3 x = {0.4, -0.3, 0.9};
  const Point3 n = {0.0, 0.6, 0.8};
  const Point3 s = {-0.2, 0.5, 0.1};
  const Point3 e = {0.48, 0.6, 0.64};
  const double h = 1e-5;
  auto along = [&](auto field, const Point3& dir) {
    return (field(shifted(x, dir, h)).p - field(shifted(x, dir, -h)).p) / (2 * h);
  };
  auto monopole = [&](const Point3& at) { return monopole_field({0.7, 0.2}, s, k, at, n); };
  auto dipole = [&](const Point3& at) { return dipole_field({0.7, 0.2}, s, e, k, at, n); };
  auto wave = [&](const Point3& at) { return plane_wave_field({1.0, -0.5}, {1.0, 2.0, -2.0}, k, at, n); };
  for (auto [value, derivative] : {std::pair{monopole(x), along(monopole, n)}, std::pair{dipole(x), along(dipole, n)},
                                   std::pair{wave(x), along(wave, n)}}) {
    EXPECT_LT(std::abs(value.dpdn - derivative), 1e-7 * std::abs(derivative));
  }
  // The dipole field is D (e . grad_x G).
  const Complex grad_along_e = along(monopole, e);
  EXPECT_LT(std::abs(dipole(x).p - grad_along_e), 1e-7 * std::abs(grad_along_e));
  // A plane wave of zero direction is its amplitude everywhere, with no derivative.
  const IncidentValue flat = plane_wave_field({2.0, 1.0}, {0, 0, 0}, k, x, n);
  EXPECT_EQ(flat.p, Complex(2.0, 1.0));
  EXPECT_EQ(flat.dpdn, Complex{});
}

BurtonMillerEquation half_space_equation(double rh_coef) {
  BurtonMillerEquation eq;
  eq.k = k;
  eq.hbie_coupling = {0.0, -0.3};
  eq.half_space = true;
  eq.plane = {2, rh_coef};  // x-y plane
  return eq;
}

TEST(IncidentField, ImagesInTheHalfSpace) {
  const Point3 x = {0.4, -0.3, 0.9};
  const Point3 n = {0.0, 0.6, 0.8};
  BurtonMillerEquation full;
  full.k = k;
  for (const double coef : {1.0, -1.0, 0.3}) {
    SCOPED_TRACE(coef);
    const BurtonMillerEquation half = half_space_equation(coef);
    SourceAtPoint hit = SourceAtPoint::none;

    // A monopole on the plane: its image coincides, (1 + RHCoef) times the direct field.
    IncidentSources on_plane;
    on_plane.nsource = 1;
    on_plane.monopole_strength = {{0.5, 0.1}};
    on_plane.monopole_position = {{0.1, 0.2, 0.0}};
    const IncidentValue direct = incident_field_at(on_plane, full, x, n, true, hit);
    const IncidentValue both = incident_field_at(on_plane, half, x, n, true, hit);
    EXPECT_LT(std::abs(both.p - (1.0 + coef) * direct.p), 1e-14);
    EXPECT_LT(std::abs(both.dpdn - (1.0 + coef) * direct.dpdn), 1e-14);
    // Moved off the plane by a rounding error, the field hardly changes.
    on_plane.monopole_position[0][2] = 1e-15;
    EXPECT_LT(std::abs(incident_field_at(on_plane, half, x, n, true, hit).p - both.p), 1e-12);

    // A dipole on the plane with its axis normal to it: the image axis is reversed, so the
    // pair is (1 - RHCoef) times the direct field (nothing left for a rigid plane).
    IncidentSources dipole;
    dipole.ndipole = 1;
    dipole.dipole_strength = {{0.5, 0.1}};
    dipole.dipole_position = {{0.1, 0.2, 0.0}};
    dipole.dipole_direction = {{0.0, 0.0, 1.0}};
    const IncidentValue d_direct = incident_field_at(dipole, full, x, n, true, hit);
    const IncidentValue d_both = incident_field_at(dipole, half, x, n, true, hit);
    EXPECT_LT(std::abs(d_both.p - (1.0 - coef) * d_direct.p), 1e-14);

    // A plane wave parallel to the plane keeps its reflected twin.
    IncidentSources wave;
    wave.nplane = 1;
    wave.plane_amplitude = {1.0};
    wave.plane_direction = {{1.0, 0.0, 0.0}};
    EXPECT_LT(std::abs(incident_field_at(wave, half, x, n, true, hit).p -
                       (1.0 + coef) * incident_field_at(wave, full, x, n, true, hit).p),
              1e-14);
    // An oblique wave: the reflected one travels with the mirrored direction.
    wave.plane_direction = {{0.6, 0.0, -0.8}};
    const Complex reflected = coef * plane_wave_field(1.0, {0.6, 0.0, 0.8}, k, x, n).p;
    EXPECT_LT(std::abs(incident_field_at(wave, half, x, n, true, hit).p -
                       (incident_field_at(wave, full, x, n, true, hit).p + reflected)),
              1e-14);
    EXPECT_EQ(hit, SourceAtPoint::none);
  }
}

TEST(IncidentField, RightHandSideTermsAndWeights) {
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 1));
  IncidentSources sources;
  sources.nplane = 1;
  sources.plane_amplitude = {{1.0, 0.3}};
  sources.plane_direction = {{0.0, 0.0, 2.0}};
  sources.nsource = 1;
  sources.monopole_strength = {{0.5, 0.0}};
  sources.monopole_position = {{0.1, 0.2, 3.0}};
  sources.ndipole = 1;
  sources.dipole_strength = {{0.0, 0.4}};
  sources.dipole_position = {{-2.0, 0.2, 0.3}};
  sources.dipole_direction = {{1.0, 0.0, 0.0}};
  for (const Complex beta : {Complex{}, Complex(0.0, -0.25)}) {
    BurtonMillerEquation eq;
    eq.k = k;
    eq.cbie_weight = 1.0;
    eq.hbie_coupling = beta;
    std::vector<Complex> b(model.nelem, Complex(1.0, 0.0));
    add_incident_terms_to_rhs(model, sources, eq, b);
    for (std::int64_t i = 0; i < model.nelem; ++i) {
      SourceAtPoint hit = SourceAtPoint::none;
      const IncidentValue v = incident_field_at(sources, eq, model.centroid[i], model.normal[i], true, hit);
      EXPECT_LT(std::abs(b[i] - (1.0 + v.p + beta * v.dpdn)), 1e-13);
    }
  }
  // input.inc values: u + beta t, u without the cbie weight.
  BurtonMillerEquation eq;
  eq.cbie_weight = 0.5;
  eq.hbie_coupling = {0.0, 2.0};
  sources.user_boundary_p.assign(model.nelem, {1.0, 0.0});
  sources.user_boundary_dpdn.assign(model.nelem, {0.0, 1.0});
  std::vector<Complex> b(model.nelem);
  add_user_incident_to_rhs(sources, eq, b);
  for (const Complex v : b) EXPECT_EQ(v, Complex(-1.0, 0.0));
}

TEST(IncidentField, SourceOnACollocationPointStopsTheRun) {
  BoundaryModel model = test::make_boundary_model(test::make_icosphere(1.0, 1));
  const Point3 on_point = model.centroid[7];
  struct Case {
    bool half;
    bool dipole;
    Point3 position;
    const char* message;
  };
  const Case cases[] = {
      {false, false, on_point, " A monopole source is located at a boundary node (r=0). Program stopped!"},
      {true, false, on_point, " A source is located at a boundary node (r=0). Program stopped!"},
      {true,
       false,
       {on_point[0], on_point[1], -on_point[2]},
       " A source is located at a boundary node (r=0). Program stopped!"},
      {false, true, on_point, " A dipole source is located at a boundary node (r=0). Program stopped!"},
      {true,
       true,
       {on_point[0], on_point[1], -on_point[2]},
       " A dipole source is located at a boundary node (r=0). Program stopped!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    IncidentSources sources;
    if (c.dipole) {
      sources.ndipole = 1;
      sources.dipole_strength = {1.0};
      sources.dipole_position = {c.position};
      sources.dipole_direction = {{0.0, 0.0, 1.0}};
    } else {
      sources.nsource = 1;
      sources.monopole_strength = {1.0};
      sources.monopole_position = {c.position};
    }
    // Both weights zero: the distance is tested before the weights are looked at.
    BurtonMillerEquation eq = c.half ? half_space_equation(0.0) : BurtonMillerEquation{};
    eq.cbie_weight = 0.0;
    eq.hbie_coupling = {};
    std::vector<Complex> b(model.nelem);
    try {
      add_incident_terms_to_rhs(model, sources, eq, b);
      ADD_FAILURE() << "no stop";
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, c.message);
    }
  }
}

}  // namespace
}  // namespace orvanta
