#pragma once
// The right-hand side of the collocation system of one frequency: the known boundary
// values moved across, the incident terms of the built-in sources, and the boundary group
// of input.inc, in this order.
#include <span>

#include "solver/bem/collocation_entry.h"
#include "solver/common/boundary_model.h"
#include "solver/common/incident_sources.h"

namespace orvanta {

// b(i) -= (entry of the known quantity of element j) * z_j for every element j with a given
// nonzero pressure (type 1: the entry of a velocity column) or normal derivative (type 2:
// the entry of a pressure column); impedance elements and zero values add nothing.
void add_known_values_to_rhs(const BoundaryModel& model, const BurtonMillerEquation& eq, std::span<Complex> b);

// Overwrites b (nelem entries) with the whole right-hand side. The input.inc values are
// taken from `sources` (read for this frequency by the caller) when `user_incident` is set.
// May stop the run (a source at zero distance from a collocation point).
void assemble_rhs(const BoundaryModel& model, const BurtonMillerEquation& eq, const IncidentSources& sources,
                  bool user_incident, std::span<Complex> b);

}  // namespace orvanta
