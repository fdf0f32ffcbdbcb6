#include "solver/control/run_acoustic_bem.h"

#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
#include "solver/control/aca_solve_check.h"
#include "solver/control/boundary_closure.h"
#include "solver/control/dense_memory_check.h"
#include "solver/control/element_geometry.h"
#include "solver/control/excitation_check.h"
#include "solver/control/field_fmm_check.h"
#include "solver/control/field_points_on_surface.h"
#include "solver/control/fmm_solve_check.h"
#include "solver/control/frequency_loop.h"
#include "solver/control/model_blocks_reader.h"
#include "textio/project_folder.h"
#include "solver/control/run_clock.h"
#include "solver/control/run_context.h"
#include "solver/control/run_parameters_reader.h"
#include "solver/control/saved_results_reader.h"
#include "solver/control/thread_count.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

#ifndef ORVANTA_VERSION
#define ORVANTA_VERSION "unknown"
#endif

namespace orvanta {

namespace {

using textio::free_form_line;

std::vector<std::string> welcome_lines() {
  return {free_form_line(), free_form_line({" Welcome to Orvanta, a boundary element solver for acoustic wave problems"}),
          free_form_line(), free_form_line({" Project folder/Input file location is:"})};
}

std::vector<std::string> banner_lines() {
  const std::string rule(79, '=');
  return {rule,
          "  Orvanta " ORVANTA_VERSION,
          "  Boundary element solver for exterior and half-space acoustic wave problems",
          "  (3-D Helmholtz equation; flat triangles with constant collocation)",
          "  Methods: fast multipole BEM (FMM), adaptive cross approximation (ACA),",
          "           conventional BEM with a direct solver, high-frequency BEM (HFBEM)",
          rule};
}

// dd-Mmm-yy and hh:mm:ss of the local time now.
std::pair<std::string, std::string> date_and_time_now() {
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%02d-%s-%02d", local.tm_mday, months[local.tm_mon], local.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return {date, time};
}

// A second reading of output_result_saved.dat, so that the frequency loop's reading
// starts at the top of the file.
void check_saved_results(RunContext& context) {
  std::ifstream stream;
  std::optional<textio::FreeFormReader> saved;
  if (!open_input_file(context.files, "output_result_saved.dat", stream, saved)) {
    textio::stop_run(" Saved result file output_result_saved.dat cannot be opened. Program stopped!");
  }
  check_saved_boundary_results(*saved, context.model, run_frequencies(context.frequencies, context.run));
}

void start_run(RunContext& context) {
  for (const auto& line : welcome_lines()) textio::write_console(line);
  context.files.folder = textio::read_project_folder(std::cin);
  const std::string folder_line = free_form_line({"   ", std::string_view(context.files.folder)});
  textio::write_console(folder_line);

  open_input_files(context.files);
  hold_log_lines(context.files);
  for (const auto& line : welcome_lines()) textio::write_log(line);
  textio::write_log(folder_line);
  for (const auto& line : banner_lines()) textio::write_both(line);
  textio::write_both(free_form_line());

  read_run_parameters(context.files, context.run, context.model, context.fmm, context.sources);
  // The saved file is read at every frequency, after the result files have been created.
  if (context.run.job_type == job_field_only) refuse_result_file_as_input(context.files, "output_result_saved.dat");
  if (context.run.job_type == job_use_atm && context.run.solver_type != solver_hfbem) {
    refuse_result_file_as_input(context.files, atm_file_name);
  }
  check_fmm_solve_parameters(context.run, context.fmm);
  check_aca_solve_parameters(context.run, context.fmm);
  check_field_fmm_parameters(context.run, context.model, context.fmm);
  read_model_blocks(*context.files.input_dat, context.model);
  compute_element_geometry(context.model, context.run);
  choose_thread_count(context.run.nthreads);
  context.frequencies = build_frequency_list(context.run);
  // After the thread count, as the search is a parallel loop.
  check_field_points_off_surface(context.model);
  // After the thread count, which closes the run summary: the verdict may run to a line
  // per body and should not split the summary, nor stand between the thread count and a
  // stop of the frequency check.
  write_boundary_closure(context.model, context.run);
  // The trees and the dense matrices depend on the model alone, so what they need is known
  // before the first frequency. The trees are built after the thread count is set, since
  // the cluster tree's build has a parallel loop.
  check_aca_cluster_tree(context.run, context.model, context.fmm);
  check_fmm_solve_tree(context.run, context.model, context.fmm);
  check_field_fmm_tree(context.run, context.model, context.fmm);
  check_dense_memory(context.run, context.model);
  if (context.run.job_type == job_field_only) check_saved_results(context);
  warn_without_excitation(context.run, context.model, context.sources);
  warn_incident_sound_left_out(context.run, context.sources);
}

void write_end_of_run(RunContext& context) {
  RunFiles& files = context.files;
  write_all(files, textio::format_record("/,5X,A,/", {std::string(70, '~')}));
  textio::write_both(textio::format_record(
      "A,F11.2,A,F11.2,A", {" Total CPU time, wall-clock time used =", process_cpu_seconds() - context.cpu_start,
                            " (sec),", wall_seconds_since_start(), " (sec)"}));
  write_all(files, free_form_line());
  const auto [date, time] = date_and_time_now();
  const std::string ended =
      free_form_line({"Program ended normally on ", std::string_view(date), " at ", std::string_view(time), "."});
  const std::string rule = textio::format_record("/,A", {std::string(79, '=')});
  // A file says the run ended normally only once every other write of the run has been
  // found made, and the console only once every file says so; a write that fails takes the
  // closing lines off every file again.
  check_result_files_written(files, "at the end of the run");
  textio::write_log(ended);
  write_result(files, ended);
  textio::write_log(rule);
  close_result_files(files, "at the end of the run");
  textio::write_console(ended);
  textio::write_console(rule);
}

// Where output.log has been created, a batch run's log shows why the run ended.
void log_reason_of_stop(RunFiles& files, const std::exception_ptr& stop) {
  const textio::StopReport report = textio::report_of(stop);
  if (!report.line.empty()) log_stop_reason(files, report.line);
}

}  // namespace

void run_acoustic_bem() {
  RunContext context;
  context.cpu_start = process_cpu_seconds();
  try {
    start_run(context);
    FrequencyState state;
    state.band_high = context.frequencies.first_band_edge;
    // A write that fails at the first frequency leaves the lines of the run's start.
    mark_whole_frequency(context.files);
    for (std::int64_t ifreq = 1; ifreq <= context.frequencies.nfreq; ++ifreq) run_frequency(context, ifreq, state);
    write_end_of_run(context);
  } catch (...) {
    log_reason_of_stop(context.files, std::current_exception());
    throw;
  }
}

}  // namespace orvanta
