/*
 * Writes the model summary as fixed-format records: the title, job type, problem space, counts,
 * material and reference values, frequency settings and the chosen solution option.
 * write_model_summary calls the helpers in output order. write_symmetry_plane is reached only for
 * a half-space problem. It holds the only stops in this code: a SymPlane other than 1, 2 or 3, or
 * an RHCoef outside the accepted values, ends the run after the lines already written.
 */
#include "solver/control/model_summary.h"

#include <cmath>
#include <string_view>

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

using textio::format_record;
using textio::message;
using textio::write_both;

// Writes a labelled integer in a 12-wide field after one blank, through write_both rather than
// message.
void count(std::string_view text, std::int64_t value) { write_both(format_record("1X,A,I12", {text, value})); }

// The edit descriptor, such as "D12.2" or "D12.4", is passed in and appended to the shared "1X,A,"
// prefix.
void real(std::string_view text, double value, std::string_view edit) {
  write_both(format_record("1X,A," + std::string(edit), {text, value}));
}

// Pads Yes and No to 13 characters each, so both end in the same column as the values above them.
void yes_no(bool yes, std::string_view text) {
  message(std::string(text) + (yes ? "          Yes" : "           No"));
}

void write_symmetry_plane(const RunParameters& run) {
  // SymPlane picks the plane by number: 1 is y-z, 2 is z-x and 3 is x-y. Any other value stops the
  // run.
  switch (run.SymPlane) {
    case 1: message(" Plane of symmetry                  =    y-z plane"); break;
    case 2: message(" Plane of symmetry                  =    z-x plane"); break;
    case 3: message(" Plane of symmetry                  =    x-y plane"); break;
    default: textio::stop_run("  SymPlane error! Program stopped ... check input.dat.");
  }
  // The comparisons are exact: only an RHCoef of exactly 1 or -1 is named Rigid or Soft. A value
  // strictly between them, such as 0.5, is printed as a coefficient. Anything else, such as 1.5 or
  // NaN, stops the run.
  if (run.RHCoef == 1.0) {
    message(" Property of the symmetry plane     =        Rigid");
  } else if (run.RHCoef == -1.0) {
    message(" Property of the symmetry plane     =         Soft");
  } else if (std::abs(run.RHCoef) < 1.0) {
    real(" Symmetry plane coefficient         = ", run.RHCoef, "D12.2");
  } else {
    textio::stop_run("  Symmetry plane coefficient RHCoef error! Program stopped ... check input.dat.");
  }
}

// Only a complete job prints its solver choice. The two ATM jobs print one line each, and a job of
// any other type prints nothing here.
void write_solution_option(const RunParameters& run, const FmmParameters& fmm) {
  switch (run.job_type) {
    case job_complete:
      message(" Solution Option:");
      switch (run.solver_type) {
        case solver_fmm:
          message(" Fast multipole (FMM) solver is selected");
          // FMM reports its expansion order, leaf size and tolerance. ACA reports only the
          // tolerance, taken from the same FmmParameters.
          count(" Multipole expansion order (p)      = ", fmm.expansion_order);
          count(" Max number of elements per leaf    = ", fmm.max_leaf_elements);
          real(" Tolerance for convergence          = ", fmm.tolerance, "D12.2");
          break;
        case solver_aca:
          message(" Adaptive cross approximation (ACA) solver is selected");
          real(" Tolerance for convergence          = ", fmm.tolerance, "D12.2");
          break;
        case solver_cbem: message(" Conventional BEM with fast direct solver is selected"); break;
        // Any solver type other than FMM, ACA or conventional BEM is reported as HFBEM.
        default: message(" High Frequency BEM (HFBEM) approximation is selected"); break;
      }
      break;
    case job_form_atm: message(" Acoustic transfer matrix is formed, stored, and used to solve the BEM model"); break;
    case job_use_atm: message(" Acoustic transfer matrix is retrieved, then used to compute field solutions"); break;
    default: break;
  }
}

}  // namespace

void write_model_summary(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm,
                         const IncidentSources& sources) {
  // The title is written as an A80 record. The free-form line after it goes to the log only.
  write_both(format_record("A80", {std::string_view(run.title)}));
  textio::write_log(textio::free_form_line());
  message(" Boundary Element Model:");
  // Field-only and the two ATM types are named; every other job type, job_complete included, is
  // reported as a complete job.
  switch (run.job_type) {
    case job_field_only: message(" Job type                           =   Field only"); break;
    case job_form_atm: message(" Job type                           =          ATM (Acoustic Transfer Matrix)"); break;
    case job_use_atm: message(" Job type                           =      Use ATM (Acoustic Transfer Matrix)"); break;
    default: message(" Job type                           = Complete job"); break;
  }
  // Only the half space has a symmetry plane to report and check.
  if (run.problem_space == half_space) {
    message(" Problem space type                 =   Half space");
    write_symmetry_plane(run);
  } else {
    message(" Problem space type                 =   Full space");
  }
  count(" Number of boundary elements (DOFs) = ", model.nelem);
  count(" Number of nodes defining elements  = ", model.nnode);
  count(" Number of field points             = ", model.nfield);
  count(" Number of field cells              = ", model.ncell);
  count(" Number of contribution panels      = ", model.npanels);
  count(" Number of plane waves              = ", sources.nplane);
  count(" Number of monopole sources         = ", sources.nsource);
  count(" Number of dipole sources           = ", sources.ndipole);
  // Any nonzero flag counts as Yes.
  if (run.user_incident_flag != 0) {
    message(" User-defined acoustic sources      =          Yes");
  } else {
    message(" User defined acoustic sources      =           No");
  }
  real(" Speed of sound (c) specified       = ", run.cspeed, "D12.4");
  real(" Mass density (rou) specified       = ", run.rou, "D12.4");
  real(" Reference sound pressure used      = ", run.phi_ref, "D12.4");
  real(" Reference sound intensity used     = ", run.I_ref, "D12.4");
  real(" Complex wavenumber k ratio         = ", run.k_ratio, "D12.4");
  write_both(format_record("1X,A,D10.4,A,D10.4,A",
                           {" Frequency range (Freq1, Freq2)     =  (", run.Freq1, ", ", run.Freq2, ")"}));
  count(" Specified number of frequencies    = ", run.nfreq);
  // NOctave is written in an I2 field after the fixed "1/", so 3 reads "1/ 3" and 0 reads "1/ 0",
  // the No case named in the label.
  write_both(format_record("1X,A,I2", {" 1/Nth octave band used (1/ 0 = No) =         1/", run.NOctave}));
  // update_bc_flag counts as Yes when it is any nonzero real. animation_flag counts only when it
  // is exactly 1.0, and HBIE only when it is exactly 1.
  yes_no(run.update_bc_flag != 0.0, " Update BC values at each frequency =");
  yes_no(run.HBIE == 1, " Dual BIE formulation (Use of HBIE) =");
  count(" Boundary integration rule (nruleb) = ", run.nruleb);
  count(" Field integration rule (nrulef)    = ", run.nrulef);
  yes_no(run.animation_flag == 1.0, " Results to be saved for animation  =");
  // The Tecplot choice is reported only with more than one frequency. Only "All" or "all" selects
  // every frequency; any other text selects the last one only.
  if (run.nfreq > 1) {
    if (run.tecplot_data == "All" || run.tecplot_data == "all") {
      message(" Tecplot contour plot data to be saved for all frequencies");
    } else {
      message(" Tecplot contour plot data to be saved for the last frequency only");
    }
  }
  // A free-form line closes the model part before the solution option is written.
  write_both(textio::free_form_line());
  write_solution_option(run, fmm);
}

}  // namespace orvanta
