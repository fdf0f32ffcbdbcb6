// What the result files derive from finite values: velocities, moduli, levels,
// intensities, the sound power and its level, panel shares and the Tecplot nodes. Each
// that overflows stops the run before anything is written, naming it, where it lies and
// the frequency.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "solver/control/finite_results.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Two unit right triangles (area 0.5 each) in z = 0 that share nodes 2 and 3, two field
// points, ordinary values everywhere: 1 Pa and 1 mm/s.
struct Frequency {
  BoundaryModel model;
  RunParameters run;
  FrequencyState state;
  std::vector<Complex> solution{Complex(1.0, 0.0), Complex(0.0, 1.0)};
  FieldResults field{2, 1};

  Frequency() {
    model.nelem = 2;
    model.nnode = 4;
    model.nfield = 2;
    model.npanels = 1;
    model.node_xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    model.element_nodes = {{0, 1, 2}, {1, 3, 2}};
    run.rou = 1.0;
    run.phi_ref = 2e-5;
    run.I_ref = 1e-12;
    run.nfreq = 1;  // the Tecplot data set is due at the last frequency
    run.tecplot_data = "One";
    state.ifreq = 1;
    state.freq = 100.0;
    state.omega = 628.3185307179586;
    for (std::size_t e = 0; e < 2; ++e) set_velocity(e, Complex(1e-3, 0.0));
    field.field_p = {Complex(0.5, 0.0), Complex(0.0, 0.25)};
    field.field_v = {Complex(1e-3, 0.0), Complex(0.0, 1e-3)};
  }

  // The normal derivative q = i omega rou v that gives element e the velocity v.
  void set_velocity(std::size_t e, Complex v) {
    if (model.bc_value.size() <= e) model.bc_value.resize(e + 1);
    model.bc_value[e] = Complex(0.0, state.omega * run.rou) * v;
  }
};

// The message of the stop, or "(no stop)".
std::string stop_message(const Frequency& f) {
  std::ostringstream log;
  textio::set_log_stream(&log);
  ::testing::internal::CaptureStdout();
  std::string message = "(no stop)";
  try {
    check_derived_results_finite(f.model, f.run, f.state, f.solution, f.field);
  } catch (const textio::RunStop& stop) {
    EXPECT_EQ(stop.text, "  Program stopped.");
    message = log.str();
  }
  ::testing::internal::GetCapturedStdout();
  textio::set_log_stream(nullptr);
  return message;
}

std::string overflow_message(const std::string& what) {
  return "  The " + what +
         " overflows the number range at frequency no. 1, f = 0.1000D+03 (Hz). Check the boundary values, sources "
         "and medium in input.dat.\n";
}

TEST(DerivedResults, ThoseThatOverflowStopNamingThemAndTheFrequency) {
  struct Case {
    const char* name;
    std::function<void(Frequency&)> change;
    std::string message;
  };
  const double big = 1.5e308;
  const Case cases[] = {
      {"ordinary values", [](Frequency&) {}, "(no stop)"},
      // Against 1 Pa, 5e159 W/m^2: large, but nothing leaves the number range.
      {"a velocity of 1e160 m/s on its own", [](Frequency& f) { f.set_velocity(0, Complex(1e160, 0.0)); },
       "(no stop)"},
      {"velocity and pressure of 1e160",
       [](Frequency& f) {
         f.set_velocity(1, Complex(1e160, 0.0));
         f.solution[1] = Complex(1e160, 0.0);
       },
       overflow_message("sound intensity at element 2")},
      {"intensity within range, its level not",
       [](Frequency& f) {
         f.set_velocity(0, Complex(1e150, 0.0));
         f.solution[0] = Complex(1e150, 0.0);
       },
       overflow_message("sound intensity level at element 1")},
      {"pressure within range, its level not", [](Frequency& f) { f.solution[0] = Complex(1e305, 0.0); },
       overflow_message("sound pressure level at element 1")},
      {"pressure whose modulus overflows", [big](Frequency& f) { f.solution[1] = Complex(big, big); },
       overflow_message("pressure amplitude at element 2")},
      {"normal derivative that overflows as a velocity",
       [](Frequency& f) {
         f.run.rou = 1e-10;
         f.model.bc_value[1] = Complex(1e305, 0.0);
       },
       overflow_message("normal velocity at element 2")},
      {"intensity at a field point",
       [](Frequency& f) {
         f.field.field_p[1] = Complex(0.0, 1e160);
         f.field.field_v[1] = Complex(0.0, 1e160);
       },
       overflow_message("sound intensity at field point 2")},
      {"velocity modulus at a field point", [big](Frequency& f) { f.field.field_v[0] = Complex(big, -big); },
       overflow_message("velocity amplitude at field point 1")},
      {"scattered velocity modulus", [big](Frequency& f) { f.field.field_v_scat[0] = Complex(big, big); },
       overflow_message("scattered velocity amplitude at field point 1")},
      {"power within range, its level not",
       [](Frequency& f) {
         f.run.I_ref = 1.0;
         for (std::size_t e = 0; e < 2; ++e) {
           f.solution[e] = Complex(1e150, 0.0);
           f.set_velocity(e, Complex(1e150, 0.0));
         }
       },
       overflow_message("sound power level")},
      {"every element within range, their power not",
       [](Frequency& f) {
         f.run.I_ref = 1.0;
         for (auto& x : f.model.node_xyz) x = {2.0 * x[0], 2.0 * x[1], 0.0};  // areas of 2
         for (std::size_t e = 0; e < 2; ++e) {
           f.solution[e] = Complex(1.3e154, 0.0);
           f.set_velocity(e, Complex(1.3e154, 0.0));
         }
       },
       overflow_message("sound power")},
      {"share of a panel in a pressure that nearly cancels",
       [](Frequency& f) {
         f.model.npanels = 2;
         f.field.reset(2, 2);
         f.field.field_p[0] = Complex(1e-300, 0.0);
         f.field.panel(0, 0) = Complex(1e10, 0.0);
         f.field.panel(0, 1) = Complex(-1e10, 1e-300);
       },
       overflow_message("contribution of panel 1 at field point 1")},
      // Node 2 averages 1.5e308 and 1.5e308: their sum overflows.
      {"pressures averaged at a Tecplot node",
       [big](Frequency& f) {
         f.run.phi_ref = 1e10;
         f.solution = {Complex(big, 0.0), Complex(big, 0.0)};
         f.model.bc_value.assign(2, Complex{});
       },
       overflow_message("pressure amplitude at node 2")},
      {"the same when no Tecplot data set is due",
       [big](Frequency& f) {
         f.run.phi_ref = 1e10;
         f.run.nfreq = 2;
         f.solution = {Complex(big, 0.0), Complex(big, 0.0)};
         f.model.bc_value.assign(2, Complex{});
       },
       "(no stop)"},
  };
  for (const Case& c : cases) {
    Frequency f;
    c.change(f);
    EXPECT_EQ(stop_message(f), c.message) << c.name;
  }
}

}  // namespace
}  // namespace orvanta
