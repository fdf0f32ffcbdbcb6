#pragma once
// Air at room temperature, in the full space or above a plane, as the field tests run it,
// and the frequency of a wave number in it.
#include <cstdint>
#include <numbers>

#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"

namespace orvanta::test {

inline constexpr double air_sound_speed = 343.0;
inline constexpr double air_density = 1.21;

inline RunParameters air(std::int64_t space, std::int64_t plane, double coefficient) {
  RunParameters run;
  run.cspeed = air_sound_speed;
  run.rou = air_density;
  run.problem_space = space;
  run.SymPlane = plane;
  run.RHCoef = coefficient;
  return run;
}

inline RunParameters air() { return air(full_space, 0, 0.0); }

inline FrequencyState at_wave_number(double k) {
  FrequencyState state;
  state.k = Complex(k, 0.0);
  state.omega = k * air_sound_speed;
  state.freq = state.omega / (2.0 * std::numbers::pi);
  return state;
}

}  // namespace orvanta::test
