#pragma once
// The four problems an acoustic transfer matrix can serve, told apart by the boundary
// conditions and the incident field of the frequency.
#include "solver/common/boundary_model.h"

namespace orvanta {

enum class AtmCase {
  radiation_pressure_given,  // no velocity element, no incident field: solve for q
  radiation_velocity_given,  // every element a velocity, no incident field: solve for p
  scattering_soft,           // pressure elements, all zero, incident field: q (p = 0)
  scattering_hard,           // velocity elements, all zero, incident field: p (q = 0)
};

// True in the two cases whose given boundary value is the pressure.
inline bool atm_pressure_given(AtmCase c) {
  return c == AtmCase::radiation_pressure_given || c == AtmCase::scattering_soft;
}
inline bool atm_scattering(AtmCase c) { return c == AtmCase::scattering_soft || c == AtmCase::scattering_hard; }

// Classifies the working boundary values of the frequency and writes the case line to both
// channels. Stops the run (message to both, then "  Program stopped.") for mixed pressure
// and velocity elements, for any impedance element (its ratio p/q is no pressure), and for
// a non-zero boundary value in a scattering problem.
AtmCase atm_classify_boundary_conditions(const BoundaryModel& model, bool incident_field);

}  // namespace orvanta
