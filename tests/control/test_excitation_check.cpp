// Whether anything can excite the field of a run: the given values, the incident field
// and the files that give either at run time.
#include <gtest/gtest.h>

#include <functional>

#include "solver/control/excitation_check.h"

namespace orvanta {
namespace {

// Holds the three inputs that run_has_excitation reads, so that each case can change any one of
// them.
struct Excitation {
  RunParameters run;
  BoundaryModel model;
  IncidentSources sources;
};

// A pressure-given, a velocity-given and an impedance element, all silent.
Excitation silent_run() {
  // In this baseline no element is excited: pressure and velocity are zero. The impedance of 415
  // does not count as an excitation under solver_cbem, while the case that switches to
  // solver_hfbem expects one.
  Excitation e;
  e.run.job_type = job_complete;
  e.run.solver_type = solver_cbem;
  e.model.nelem = 3;
  e.model.bc_type = {bc_pressure, bc_velocity, bc_impedance};
  e.model.bc_value_input = {Complex{}, Complex{}, Complex(415.0, 0.0)};
  return e;
}

TEST(ExcitationCheck, WhatCanExciteTheField) {
  struct Case {
    const char* name;
    std::function<void(Excitation&)> change;
    bool excited;
  };
  // Each case changes one thing in a fresh silent baseline and states whether the run then counts
  // as excited.
  const Case cases[] = {
      {"nothing given", [](Excitation&) {}, false},
      {"a pressure", [](Excitation& e) { e.model.bc_value_input[0] = Complex(0.0, 1e-30); }, true},
      {"a velocity", [](Excitation& e) { e.model.bc_value_input[1] = Complex(1.0, 0.0); }, true},
      {"an impedance in the high-frequency approximation", [](Excitation& e) { e.run.solver_type = solver_hfbem; },
       true},
      {"a plane wave",
       [](Excitation& e) {
         // Only the second of the two amplitudes is nonzero, and that one plane wave is enough to
         // excite the run.
         e.sources.nplane = 2;
         e.sources.plane_amplitude = {Complex{}, Complex(1.0, 0.0)};
         e.sources.plane_direction = {{0, 0, 1}, {0, 0, 1}};
       },
       true},
      {"a plane wave of no amplitude",
       [](Excitation& e) {
         // A plane wave is counted, but its amplitude is zero, so nothing is excited.
         e.sources.nplane = 1;
         e.sources.plane_amplitude = {Complex{}};
         e.sources.plane_direction = {{1, 0, 0}};
       },
       false},
      {"a monopole",
       [](Excitation& e) {
         e.sources.nsource = 1;
         e.sources.monopole_strength = {Complex(0.0, 2.0)};
         e.sources.monopole_position = {{5, 0, 0}};
       },
       true},
      {"a dipole without an axis",
       [](Excitation& e) {
         e.sources.ndipole = 1;
         e.sources.dipole_strength = {Complex(1.0, 0.0)};
         e.sources.dipole_position = {{5, 0, 0}};
         // The strength is nonzero but the axis is the zero vector; the expected result is no
         // excitation.
         e.sources.dipole_direction = {{0, 0, 0}};
       },
       false},
      {"a dipole",
       [](Excitation& e) {
         e.sources.ndipole = 1;
         e.sources.dipole_strength = {Complex(1.0, 0.0)};
         e.sources.dipole_position = {{5, 0, 0}};
         e.sources.dipole_direction = {{0, 1, 0}};
       },
       true},
      {"the user incident field", [](Excitation& e) { e.sources.user_incident_flag = 1; }, true},
      {"boundary conditions from input.jbc", [](Excitation& e) { e.run.update_bc_flag = 1.0; }, true},
  };
  for (const auto& c : cases) {
    // Copied anew each time, so a change made by one case never carries into the next.
    Excitation e = silent_run();
    c.change(e);
    EXPECT_EQ(run_has_excitation(e.run, e.model, e.sources), c.excited) << c.name;
  }
}

}  // namespace
}  // namespace orvanta
