#pragma once
// Incident fields: plane waves, monopoles, dipoles and the user field of input.inc.
#include <cstdint>
#include <vector>

#include "solver/common/geometry_types.h"

namespace orvanta {

struct IncidentSources {
  std::int64_t nplane = 0;
  std::vector<Complex> plane_amplitude;
  std::vector<Point3> plane_direction;  // unit length
  std::int64_t nsource = 0;
  std::vector<Complex> monopole_strength;
  std::vector<Point3> monopole_position;
  std::int64_t ndipole = 0;
  std::vector<Complex> dipole_strength;
  std::vector<Point3> dipole_position;
  std::vector<Point3> dipole_direction;  // unit length
  std::int64_t user_incident_flag = 0;
  // This frequency's boundary group of input.inc (read once per frequency, before the
  // solve chain, so that every solve of the frequency uses the same values): the
  // incident pressure and its normal derivative at each element's collocation point.
  std::vector<Complex> user_boundary_p;
  std::vector<Complex> user_boundary_dpdn;
};

}  // namespace orvanta
