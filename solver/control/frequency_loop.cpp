#include "solver/control/frequency_loop.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "solver/aca/aca_solve.h"
#include "solver/bem/conventional_solve.h"
#include "solver/bem/field_points.h"
#include "solver/bem/incident_file.h"
#include "solver/bem/quadrature.h"
#include "solver/bem/transfer_matrix/transfer_matrix_apply.h"
#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
#include "solver/bem/transfer_matrix/transfer_matrix_form.h"
#include "solver/bem/transfer_matrix/transfer_matrix_job.h"
#include "solver/common/field_results.h"
#include "solver/fmm/fmm_solve.h"
#include "solver/fmm/field_evaluation.h"
#include "solver/control/boundary_condition_updates.h"
#include "solver/control/boundary_values.h"
#include "solver/control/field_fmm_check.h"
#include "solver/control/finite_results.h"
#include "solver/control/frequency_list.h"
#include "solver/control/high_frequency_solve.h"
#include "textio/project_folder.h"
#include "solver/control/result_tables.h"
#include "solver/control/run_clock.h"
#include "solver/control/saved_results_reader.h"
#include "solver/control/tecplot_writer.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

// An empty line, the tilde line, the header line and an empty line.
std::string frequency_header(const FrequencyState& state) {
  const std::string tildes(70, '~');
  const std::string freq = written_frequency(state.freq);
  return textio::format_record("/,5X,A,/,A,I4,A,A,A,D10.4,A,D11.4,A,/",
                               {std::string_view(tildes), "  Freq. No. =", state.ifreq, ",  f =",
                                std::string_view(freq), " (Hz),  k = (", state.k.real(), ",", state.k.imag(), "):"});
}

// The complete job: FMM, then ACA, then the conventional solve, each iterative method
// handing over to the next one when it does not converge (GMRES status not 0). `restart` of
// input.fmm goes by reference to both iterative solves, which may lower it for the run.
void solve_complete_job(RunContext& context, const FrequencyState& state, std::vector<Complex>& solution) {
  const std::int64_t solver_type = context.run.solver_type;
  // The boundary group of input.inc is read once per frequency, before the chain, so that
  // every method of the chain sees the same incident field.
  if (context.sources.user_incident_flag != 0) {
    read_incident_boundary_group(*context.files.input_inc, context.model.nelem, context.sources);
  }
  std::int64_t status = 0;
  solution.assign(context.model.bc_value.size(), Complex{});
  if (solver_type == solver_fmm) {
    std::fill(solution.begin(), solution.end(), Complex{});
    std::int64_t nstk_work = context.fmm.nstk;
    status = fmm_solve(context.model, context.run, context.sources, state, context.fmm, nstk_work, solution).status;
  }
  if (solver_type == solver_aca || status != 0) {
    std::fill(solution.begin(), solution.end(), Complex{});
    status = aca_solve(context.model, context.run, context.sources, state, context.fmm, solution).status;
  }
  if (solver_type == solver_cbem || status != 0) {
    cbem_solve(context.model, context.run, context.sources, state, solution);
  }
}

std::vector<IncidentValue> read_user_field_group(RunContext& context) {
  std::vector<IncidentValue> user_field;
  if (context.sources.user_incident_flag != 0) {
    const IncidentFieldGroup group = read_incident_field_group(*context.files.input_inc, context.model.nfield);
    user_field.resize(group.p.size());
    for (std::size_t i = 0; i < user_field.size(); ++i) user_field[i] = {group.p[i], group.dpdn[i]};
  }
  return user_field;
}

// Forming (job 3) or applying (job 4) the acoustic transfer matrix takes the place of the
// solve and of the field points; from the first such pass on the run has one panel.
void run_transfer_matrix_job(RunContext& context, const FrequencyState& state, std::vector<Complex>& solution,
                             FieldResults& field) {
  const bool forming = context.run.job_type == job_form_atm;
  textio::message(forming ? " Computing the acoustic transfer matrix (ATM) ..."
                           : " Retrieving acoustic transfer matrix (ATM) from file output_ATM_saved.dat ...");
  const double start = process_cpu_seconds();
  BoundaryModel& model = context.model;
  model.npanels = 1;
  solution.assign(model.bc_value.size(), Complex{});
  field.reset(model.nfield, 1);
  if (context.sources.user_incident_flag != 0) {
    read_incident_boundary_group(*context.files.input_inc, model.nelem, context.sources);
  }
  const std::vector<IncidentValue> user_field = read_user_field_group(context);
  if (!context.atm_file) context.atm_file.emplace(textio::project_folder_path(context.files.folder));
  const AtmJob job{context.run, model, context.sources, state, user_field, solution, field};
  if (forming) {
    atm_compute_and_store(job, *context.atm_file);
  } else {
    atm_retrieve_and_apply(job, *context.atm_file);
  }
  textio::write_both(textio::format_record(
      "A,F11.3,A", {"  CPU time used for solution =", process_cpu_seconds() - start, " (sec)"}));
}

// The field rule is in force from here to the end of the pass.
void evaluate_field_points(RunContext& context, const FrequencyState& state, std::span<const Complex> solution,
                           FieldResults& field) {
  const BoundaryModel& model = context.model;
  set_triangle_rule(context.run.nrulef);
  // The same rule that checked the settings of input.fmm before the frequency loop.
  const bool by_fmm = field_points_by_fmm(context.run, model, context.fmm);
  textio::message(by_fmm ? " Computing solution at field points in domain with FMM"
                         : " Computing solution at field points in domain with direct method");
  const std::vector<IncidentValue> user_field = read_user_field_group(context);
  const BoundarySolution boundary{solution, model.bc_value};
  // The field FMM hands the points to the direct evaluation where it would be slower.
  if (!by_fmm || !fmm_evaluate_field_points_if_faster(model, context.run, context.fmm, context.sources, state, boundary,
                                            user_field, field)) {
    evaluate_field_points_direct(model, context.run, context.sources, state, boundary, user_field, field);
  }
  textio::message(" Field evaluation is done");
}

}  // namespace

Complex hbie_coupling_of(const RunParameters& run, const BoundaryModel& model) {
  if (run.HBIE != 1) return {};
  // A closed compact body (sphere, cube, thin box) has more area than the square of its
  // box and keeps box_size.
  const double length = std::min(model.box_size, std::sqrt(model.surface_area));
  return Complex{0.0, -2.0 * length} / std::sqrt(static_cast<double>(model.nelem));
}

void run_frequency(RunContext& context, std::int64_t ifreq, FrequencyState& state) {
  RunParameters& run = context.run;
  BoundaryModel& model = context.model;

  model.bc_value = model.bc_value_input;
  set_triangle_rule(run.nruleb);
  set_frequency_of_pass(context.frequencies, run, ifreq, state);
  set_omega_and_wave_number(run, state);
  // The header names the frequency and wave number the pass solves at, those of an
  // input.jbc block included, so that a saved output_result.dat tells the field-only job
  // the truth.
  BcUpdate update = BcUpdate::frequency_kept;
  if (run.job_type != job_field_only && run.update_bc_flag == 1.0) {
    update = read_bc_update(*context.files.input_jbc, run, model, state);
  }
  const std::string header = frequency_header(state);
  textio::write_both(header);
  report_bc_update(update, state);
  state.cbie_weight = 1.0;
  state.hbie_coupling = hbie_coupling_of(run, model);

  std::vector<Complex> solution;
  FieldResults field;
  bool field_points_due = true;
  if (run.job_type == job_field_only) {
    read_saved_boundary_results(*context.files.saved_results, run, state, model, solution);
  } else {
    scale_bc_values(model, state.omega, run.rou);
    if (run.solver_type == solver_hfbem) {
      hfbem_solve(model, state.k, solution);
      if (run.job_type == job_complete) exchange_boundary_values_by_bc_type_omp(model, solution);
    } else if (run.job_type == job_form_atm || run.job_type == job_use_atm) {
      run_transfer_matrix_job(context, state, solution, field);
      field_points_due = false;
    } else {
      solve_complete_job(context, state, solution);
      exchange_boundary_values_by_bc_type_omp(model, solution);
    }
  }

  check_boundary_results_finite(model, solution);

  if (field_points_due) {
    field.reset(model.nfield, model.npanels);
    if (model.nfield != 0) evaluate_field_points(context, state, solution, field);
  }
  check_field_results_finite(model, field);
  check_derived_results_finite(model, run, state, solution, field);

  // Nothing of the folder is touched before the first results: a run that stops in its
  // first frequency leaves the files of an earlier run as they were. The transfer matrix
  // formed for the frequency goes to its file with the results, and the header to
  // output_result.dat, so that neither file holds anything of a frequency whose results
  // were not written.
  if (!result_files_created(context.files)) {
    std::vector<std::filesystem::path> written_with_them;
    if (context.atm_file && context.atm_file->held) written_with_them.push_back(context.atm_file->path);
    create_result_files(context.files, written_with_them);
  }
  if (context.atm_file) {
    atm_file_write_held_block(*context.atm_file);
    if (context.atm_file->out.is_open()) context.files.transfer_matrix = &context.atm_file->out;
  }
  write_result(context.files, header);
  write_frequency_results(context.files, run, model, state, solution, field);
  write_tecplot_zones(context.files.output_tecplot, model, run, solution, field, state.ifreq);
  // A full disk must not pass for a finished frequency: a write that fails cuts every
  // result file back to the last frequency that was written whole.
  check_result_files_written(context.files, "at frequency no. " + std::to_string(state.ifreq));
  mark_whole_frequency(context.files);
}

}  // namespace orvanta
