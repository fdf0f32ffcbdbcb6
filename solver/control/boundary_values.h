#pragma once
// The working boundary values of a frequency: given values turned into what the solves
// use, and after a solve the exchange that leaves p and q = dp/dn on every element.
#include <span>

#include "solver/common/boundary_model.h"

namespace orvanta {

// Velocity v becomes q = i omega rou v; impedance Z becomes the ratio p/q = Z/(i omega rou);
// a pressure, and any other type, stays.
void scale_bc_values(BoundaryModel& model, double omega, double rou);

// After a solve `solution` holds q for types 1 and 3 and p for type 2; afterwards it holds
// p and model.bc_value holds q for every element.
void exchange_boundary_values_by_bc_type_omp(BoundaryModel& model, std::span<Complex> solution);

}  // namespace orvanta
