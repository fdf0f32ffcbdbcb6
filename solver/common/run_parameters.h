/*
 * Holds the input.dat header as read, with enums naming the integer codes kept in job_type,
 * solver_type and problem_space.
 */
#pragma once
// The header of input.dat.
#include <cstdint>
#include <string>

namespace orvanta {

// job_form_atm forms and stores a transfer matrix; job_use_atm reads a stored one and applies it.
enum JobType : std::int64_t { job_complete = 1, job_field_only = 2, job_form_atm = 3, job_use_atm = 4 };
enum SolverType : std::int64_t { solver_fmm = 1, solver_aca = 2, solver_cbem = 3, solver_hfbem = 4 };
enum ProblemSpace : std::int64_t { full_space = 1, half_space = 2 };

struct RunParameters {
  std::string title;
  // These are plain integers rather than the enums, so a code outside them can be held until it is
  // checked.
  std::int64_t job_type = job_complete;
  std::int64_t solver_type = solver_fmm;
  std::int32_t nthreads = 0;
  std::int64_t problem_space = full_space;
  std::int64_t SymPlane = 0;  // 1 y-z plane (x mirrored), 2 z-x plane (y), 3 x-y plane (z)
  double RHCoef = 0.0;
  std::int64_t user_incident_flag = 0;
  double cspeed = 0.0;
  double rou = 0.0;
  double phi_ref = 0.0;
  double I_ref = 0.0;
  double k_ratio = 0.0;
  double Freq1 = 0.0;
  double Freq2 = 0.0;
  std::int64_t nfreq = 0;
  std::int64_t NOctave = 0;
  double update_bc_flag = 0.0;
  std::int64_t HBIE = 0;
  std::int64_t nruleb = 0;  // rule id after reading (1, 3, 8, 11, 15, 16)
  std::int64_t nrulef = 0;
  double animation_flag = 0.0;
  std::string tecplot_data;  // 3 characters
};

}  // namespace orvanta
