#pragma once
// The guard between the solves and the result files: a value that is not finite (NaN or
// Infinity) is never reported as a result, nor is anything computed from one for the
// files. Every solve and field evaluation of the frequency loop passes here, whichever
// method produced the values.
#include <span>

#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"
#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"

namespace orvanta {

// The boundary pressures (`solution`) and normal derivatives (model.bc_value) that the
// result tables will show; the first element whose value is not finite stops the run as
// a failed solve, naming the element.
void check_boundary_results_finite(const BoundaryModel& model, std::span<const Complex> solution);

// The same for the field-point pressures, velocities and their scattered parts; a field
// point too far out to measure distances from is named as such.
void check_field_results_finite(const BoundaryModel& model, const FieldResults& field);

// What the result files derive from finite values may still overflow the number range (a
// velocity of 1e160 m/s has an intensity of about 1e322 W/m^2): the velocities, the
// moduli, levels and intensities of the table rows and of the Tecplot nodes, the sound
// power and its level, and the panel contributions. The first that is not finite stops
// the run as a failed solve, naming it, where it lies and the frequency. Runs after the
// two checks above, before anything of the frequency is written.
void check_derived_results_finite(const BoundaryModel& model, const RunParameters& run, const FrequencyState& state,
                                  std::span<const Complex> solution, const FieldResults& field);

}  // namespace orvanta
