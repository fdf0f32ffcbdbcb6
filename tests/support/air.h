#pragma once
// Air at room temperature, in the full space or above a plane, as the field tests run it.
#include <cstdint>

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

}  // namespace orvanta::test
