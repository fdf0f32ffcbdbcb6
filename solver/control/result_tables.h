#pragma once
// The results of one frequency: velocities from the normal derivatives, the boundary and
// field tables of output_result.dat, the field maximum, the radiated sound power, and the
// frequency-response records.
#include <cstdint>
#include <span>

#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"
#include "solver/control/run_files.h"

namespace orvanta {

struct FrequencyResponse {
  double p_max = 0.0;               // largest field |p|
  std::int64_t p_max_point = -1;    // 0-based point where p_max was first reached; -1 for none
  double SPL_max = 0.0;             // largest field SPL, not below 0
  double sound_power = 0.0;         // W
  double PWL = 0.0;                 // dB re 1e-12 W
};

// The largest field |p| and the first point (0-based) that reaches it; 0 and -1 when no
// point has a pressure above 0. The field table's maximum records and the panel shares
// are taken at this point.
struct FieldMaximum {
  double p_max = 0.0;
  std::int64_t point = -1;
};
FieldMaximum largest_field_pressure(std::span<const Complex> field_p);

// Radiated power 1/2 |sum A_e Re(p_e conj(v_e))| of the boundary, from pressures and velocities.
double radiated_sound_power(const BoundaryModel& model, std::span<const Complex> pressure,
                            std::span<const Complex> velocity);
// 10 log10(W / 1e-12) above 1e-12 W, else 0.
double sound_power_level(double watts);

// Turns model.bc_value (q) into the normal velocity in place, writes the tables and the
// power lines, and appends the response (and, with panels, the panel) records.
FrequencyResponse write_frequency_results(RunFiles& files, const RunParameters& run, BoundaryModel& model,
                                          const FrequencyState& state, std::span<const Complex> solution,
                                          const FieldResults& field);

}  // namespace orvanta
