#pragma once
// The iteration of the GMRES driver between the first call of a solve and its end:
// start-up, Arnoldi steps, rotations, backward errors, convergence test and restart.
// Each request ends a call; the next call continues at state.resume_point.
#include <span>

#include "solver/gmres/gmres.h"
#include "solver/gmres/gmres_workspace.h"

namespace orvanta {

// Runs from state.resume_point up to the next request or the end of the solve, which
// leaves gmres_request.code = gmres_done and the resume point at the start.
void advance_gmres_cycle(std::span<Complex> work, const GmresLayout& at, GmresControl& control, GmresState& state);

}  // namespace orvanta
