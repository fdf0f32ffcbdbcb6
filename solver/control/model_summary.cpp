#include "solver/control/model_summary.h"

#include <cmath>
#include <string_view>

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

using textio::format_record;
using textio::write_both;

void line(std::string_view text) { write_both(textio::free_form_line({text})); }

void count(std::string_view text, std::int64_t value) { write_both(format_record("1X,A,I12", {text, value})); }

void real(std::string_view text, double value, std::string_view edit) {
  write_both(format_record("1X,A," + std::string(edit), {text, value}));
}

void yes_no(bool yes, std::string_view text) {
  line(std::string(text) + (yes ? "          Yes" : "           No"));
}

void write_symmetry_plane(const RunParameters& run) {
  switch (run.SymPlane) {
    case 1: line(" Plane of symmetry                  =    y-z plane"); break;
    case 2: line(" Plane of symmetry                  =    z-x plane"); break;
    case 3: line(" Plane of symmetry                  =    x-y plane"); break;
    default: textio::stop_run("  SymPlane error! Program stopped ... check input.dat.");
  }
  if (run.RHCoef == 1.0) {
    line(" Property of the symmetry plane     =        Rigid");
  } else if (run.RHCoef == -1.0) {
    line(" Property of the symmetry plane     =         Soft");
  } else if (std::abs(run.RHCoef) < 1.0) {
    real(" Symmetry plane coefficient         = ", run.RHCoef, "D12.2");
  } else {
    textio::stop_run("  Symmetry plane coefficient RHCoef error! Program stopped ... check input.dat.");
  }
}

void write_solution_option(const RunParameters& run, const FmmParameters& fmm) {
  switch (run.job_type) {
    case job_complete:
      line(" Solution Option:");
      switch (run.solver_type) {
        case solver_fmm:
          line(" Fast multipole (FMM) solver is selected");
          count(" Multipole expansion order (p)      = ", fmm.expansion_order);
          count(" Max number of elements per leaf    = ", fmm.max_leaf_elements);
          real(" Tolerance for convergence          = ", fmm.tolerance, "D12.2");
          break;
        case solver_aca:
          line(" Adaptive cross approximation (ACA) solver is selected");
          real(" Tolerance for convergence          = ", fmm.tolerance, "D12.2");
          break;
        case solver_cbem: line(" Conventional BEM with fast direct solver is selected"); break;
        default: line(" High Frequency BEM (HFBEM) approximation is selected"); break;
      }
      break;
    case job_form_atm: line(" Acoustic transfer matrix is formed, stored, and used to solve the BEM model"); break;
    case job_use_atm: line(" Acoustic transfer matrix is retrieved, then used to compute field solutions"); break;
    default: break;
  }
}

}  // namespace

void write_model_summary(const RunParameters& run, const BoundaryModel& model, const FmmParameters& fmm,
                         const IncidentSources& sources) {
  write_both(format_record("A80", {std::string_view(run.title)}));
  textio::write_log(textio::free_form_line());
  line(" Boundary Element Model:");
  switch (run.job_type) {
    case job_field_only: line(" Job type                           =   Field only"); break;
    case job_form_atm: line(" Job type                           =          ATM (Acoustic Transfer Matrix)"); break;
    case job_use_atm: line(" Job type                           =      Use ATM (Acoustic Transfer Matrix)"); break;
    default: line(" Job type                           = Complete job"); break;
  }
  if (run.problem_space == half_space) {
    line(" Problem space type                 =   Half space");
    write_symmetry_plane(run);
  } else {
    line(" Problem space type                 =   Full space");
  }
  count(" Number of boundary elements (DOFs) = ", model.nelem);
  count(" Number of nodes defining elements  = ", model.nnode);
  count(" Number of field points             = ", model.nfield);
  count(" Number of field cells              = ", model.ncell);
  count(" Number of contribution panels      = ", model.npanels);
  count(" Number of plane waves              = ", sources.nplane);
  count(" Number of monopole sources         = ", sources.nsource);
  count(" Number of dipole sources           = ", sources.ndipole);
  if (run.user_incident_flag != 0) {
    line(" User-defined acoustic sources      =          Yes");
  } else {
    line(" User defined acoustic sources      =           No");
  }
  real(" Speed of sound (c) specified       = ", run.cspeed, "D12.4");
  real(" Mass density (rou) specified       = ", run.rou, "D12.4");
  real(" Reference sound pressure used      = ", run.phi_ref, "D12.4");
  real(" Reference sound intensity used     = ", run.I_ref, "D12.4");
  real(" Complex wavenumber k ratio         = ", run.k_ratio, "D12.4");
  write_both(format_record("1X,A,D10.4,A,D10.4,A",
                           {" Frequency range (Freq1, Freq2)     =  (", run.Freq1, ", ", run.Freq2, ")"}));
  count(" Specified number of frequencies    = ", run.nfreq);
  write_both(format_record("1X,A,I2", {" 1/Nth octave band used (1/ 0 = No) =         1/", run.NOctave}));
  yes_no(run.update_bc_flag != 0.0, " Update BC values at each frequency =");
  yes_no(run.HBIE == 1, " Dual BIE formulation (Use of HBIE) =");
  count(" Boundary integration rule (nruleb) = ", run.nruleb);
  count(" Field integration rule (nrulef)    = ", run.nrulef);
  yes_no(run.animation_flag == 1.0, " Results to be saved for animation  =");
  if (run.nfreq > 1) {
    if (run.tecplot_data == "All" || run.tecplot_data == "all") {
      line(" Tecplot contour plot data to be saved for all frequencies");
    } else {
      line(" Tecplot contour plot data to be saved for the last frequency only");
    }
  }
  write_both(textio::free_form_line());
  write_solution_option(run, fmm);
}

}  // namespace orvanta
