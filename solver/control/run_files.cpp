#include "solver/control/run_files.h"

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/project_folder.h"
#include "textio/stop.h"

namespace orvanta {

RunFiles::~RunFiles() {
  const std::ostream* log = textio::log_stream();
  if (log == &output_log || log == &held_log) textio::set_log_stream(nullptr);
}

std::string project_file_name(const RunFiles& files, std::string_view name) {
  return textio::project_file(files.folder, name).string();
}

bool open_input_file(const RunFiles& files, std::string_view name, std::ifstream& stream,
                     std::optional<textio::FreeFormReader>& reader) {
  const auto path = textio::project_file(files.folder, name);
  if (std::filesystem::is_directory(path)) return false;
  stream.open(path);
  if (!stream.is_open()) return false;
  // Every number the solver reads must be finite; the reader refuses Inf and NaN.
  reader.emplace(stream, path.string(), textio::NonFiniteValues::refused);
  return true;
}

void create_output_file(const RunFiles& files, std::string_view name, std::ofstream& stream) {
  const auto path = textio::project_file(files.folder, name);
  stream.open(path, std::ios::out | std::ios::trunc);
  if (!stream.is_open()) textio::fail_input(path.string(), 0, "the file cannot be created");
}

void open_input_files(RunFiles& files) {
  bool found = true;
  const auto open_or_name = [&](std::string_view name, std::ifstream& stream,
                                std::optional<textio::FreeFormReader>& reader) {
    if (open_input_file(files, name, stream, reader)) return;
    textio::write_console(textio::free_form_line({" Cannot open input file ", project_file_name(files, name)}));
    found = false;
  };
  open_or_name("input.fmm", files.input_fmm_stream, files.input_fmm);
  open_or_name("input.dat", files.input_dat_stream, files.input_dat);
  if (!found) textio::stop_run("  Input file(s) not found. Program stopped!");
}

void hold_log_lines(RunFiles& files) { textio::set_log_stream(&files.held_log); }

bool result_files_created(const RunFiles& files) { return files.output_result.is_open(); }

void create_result_files(RunFiles& files) {
  create_output_file(files, "output.log", files.output_log);
  create_output_file(files, "output_result.dat", files.output_result);
  create_output_file(files, "output_tecplot.plt", files.output_tecplot);
  create_output_file(files, "output_freq_responses.plt", files.output_freq_responses);
  if (files.panels_file_due) create_output_file(files, "output_freq_responses_panels.plt", files.output_panels);
  files.output_result << files.held_result.str();
  files.held_result.str({});
  files.output_log << files.held_log.str();
  files.held_log.str({});
  textio::set_log_stream(&files.output_log);
}

void write_result(RunFiles& files, std::string_view line) {
  std::ostream& out = result_files_created(files) ? static_cast<std::ostream&>(files.output_result) : files.held_result;
  out << line << '\n';
}

void write_all(RunFiles& files, std::string_view line) {
  textio::write_both(line);
  write_result(files, line);
}

}  // namespace orvanta
