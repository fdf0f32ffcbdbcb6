#pragma once
// The high-frequency approximation: every element's pressure from its own normal
// derivative alone, p = i q / k, with no coupling between elements.
#include <vector>

#include "solver/common/boundary_model.h"
#include "solver/common/geometry_types.h"

namespace orvanta {

// Sizes and fills `solution` with i bc_value / k per element; warns (once) when some
// element's value is not a velocity-given normal derivative; writes the CPU time record.
void hfbem_solve(const BoundaryModel& model, Complex k, std::vector<Complex>& solution);

}  // namespace orvanta
