#pragma once
// The guard between the solves and the result files: a value that is not finite (NaN or
// Infinity) is never reported as a result. Every solve and field evaluation of the
// frequency loop passes here, whichever method produced the values.
#include <span>

#include "solver/common/boundary_model.h"
#include "solver/common/field_results.h"

namespace orvanta {

// The boundary pressures (`solution`) and normal derivatives (model.bc_value) that the
// result tables will show; the first element whose value is not finite stops the run as
// a failed solve, naming the element.
void check_boundary_results_finite(const BoundaryModel& model, std::span<const Complex> solution);

// The same for the field-point pressures, velocities and their scattered parts; a field
// point too far out to measure distances from is named as such.
void check_field_results_finite(const BoundaryModel& model, const FieldResults& field);

}  // namespace orvanta
