#pragma once
// The normal velocity v and the normal derivative q = dp/dn of the pressure are one
// boundary quantity in two units: with the time factor exp(-i omega t) the momentum
// equation gives q = i omega rou v. The solves work with q; input.dat, input.jbc, the
// saved result tables and the result files hold v.
#include "solver/common/geometry_types.h"

namespace orvanta {

// i omega rou, the factor between the two.
inline Complex i_omega_rou(double omega, double rou) { return {0.0, omega * rou}; }

// v = q / (i omega rou).
inline Complex normal_velocity(Complex q, double omega, double rou) { return q / i_omega_rou(omega, rou); }

// The same with the product omega rou given, as the field FMM's checks carry it.
inline Complex normal_velocity(Complex q, double omega_rou) { return normal_velocity(q, omega_rou, 1.0); }

// q = i omega rou v.
inline Complex pressure_normal_derivative(Complex v, double omega, double rou) { return i_omega_rou(omega, rou) * v; }

}  // namespace orvanta
