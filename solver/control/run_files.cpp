#include "solver/control/run_files.h"

#include <system_error>
#include <utility>
#include <vector>

#include "solver/bem/transfer_matrix/transfer_matrix_file.h"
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

namespace {

struct ResultFile {
  std::string_view name;
  std::ofstream* stream;
};

// The result files of the run, output.log last.
std::vector<ResultFile> result_files(RunFiles& files) {
  std::vector<ResultFile> list{{"output_result.dat", &files.output_result},
                               {"output_tecplot.plt", &files.output_tecplot},
                               {"output_freq_responses.plt", &files.output_freq_responses}};
  if (files.panels_file_due) list.push_back({"output_freq_responses_panels.plt", &files.output_panels});
  if (files.transfer_matrix) list.push_back({atm_file_name, files.transfer_matrix});
  list.push_back({"output.log", &files.output_log});
  return list;
}

// Opens each file for appending, which creates a missing one and empties none; files that
// cannot be opened so remove those this call created and end the run, each named on
// standard error. A link whose target is missing has that target created, so the target
// is what is removed.
void check_files_can_be_written(std::span<const std::filesystem::path> paths) {
  std::vector<std::filesystem::path> created;
  std::vector<textio::InputFailure> refused;
  for (const auto& path : paths) {
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    if (std::ofstream(path, std::ios::out | std::ios::app)) {
      if (!existed) created.push_back(std::filesystem::canonical(path, error));
    } else {
      refused.push_back({path.string(), 0, "the file cannot be created"});
    }
  }
  if (refused.empty()) return;
  std::error_code error;
  for (const auto& made : created) std::filesystem::remove(made, error);
  for (std::size_t i = 0; i + 1 < refused.size(); ++i) textio::write_error(textio::failure_line(refused[i]));
  textio::fail_input(refused.back().file, 0, refused.back().cause);
}

// Cuts the file back to its mark; a file that never got as far (the lines of the run's
// start not all written) is emptied rather than left ending inside a line.
void cut_back(const RunFiles& files, std::string_view name) {
  const auto path = textio::project_file(files.folder, name);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return;
  const auto found = files.whole_frequency_ends.find(name);
  const std::uintmax_t mark = found == files.whole_frequency_ends.end() ? 0 : static_cast<std::uintmax_t>(found->second);
  std::filesystem::resize_file(path, size >= mark ? mark : 0, error);
}

// Closes every result file, so that nothing still buffered reaches it later, cuts each back
// to its end at the last finished frequency, and opens output.log again for the reason of
// the stop.
void cut_back_result_files(RunFiles& files) {
  if (textio::log_stream() == &files.output_log) textio::set_log_stream(nullptr);
  for (const ResultFile& file : result_files(files)) {
    if (file.stream->is_open()) file.stream->close();
    cut_back(files, file.name);
  }
  files.output_log.clear();
  files.output_log.open(textio::project_file(files.folder, "output.log"), std::ios::out | std::ios::app);
  if (files.output_log.is_open()) textio::set_log_stream(&files.output_log);
}

[[noreturn]] void fail_unwritten(RunFiles& files, std::string_view name, std::string_view when) {
  cut_back_result_files(files);
  textio::fail_input(project_file_name(files, name), 0, "the file cannot be written " + std::string(when));
}

}  // namespace

void create_result_files(RunFiles& files, std::span<const std::filesystem::path> written_with_them) {
  std::vector<std::filesystem::path> paths;
  for (const ResultFile& file : result_files(files)) paths.push_back(textio::project_file(files.folder, file.name));
  paths.insert(paths.end(), written_with_them.begin(), written_with_them.end());
  check_files_can_be_written(paths);

  for (const ResultFile& file : result_files(files)) create_output_file(files, file.name, *file.stream);
  files.output_result << files.held_result.str();
  files.held_result.str({});
  files.output_log << files.held_log.str();
  files.held_log.str({});
  textio::set_log_stream(&files.output_log);
}

// Output is buffered: a write that fails shows only when the stream is flushed.
void check_result_files_written(RunFiles& files, std::string_view when) {
  for (const ResultFile& file : result_files(files)) {
    if (!file.stream->is_open()) continue;
    file.stream->flush();
    if (!*file.stream) fail_unwritten(files, file.name, when);
  }
}

void mark_whole_frequency(RunFiles& files) {
  if (!result_files_created(files)) {
    // The held lines are what the two files start with once created.
    files.whole_frequency_ends["output.log"] = static_cast<std::streamoff>(files.held_log.view().size());
    files.whole_frequency_ends["output_result.dat"] = static_cast<std::streamoff>(files.held_result.view().size());
    return;
  }
  for (const ResultFile& file : result_files(files)) {
    if (file.stream->is_open()) files.whole_frequency_ends[std::string(file.name)] = file.stream->tellp();
  }
}

void close_result_files(RunFiles& files, std::string_view when) {
  for (const ResultFile& file : result_files(files)) {
    if (!file.stream->is_open()) continue;
    if (file.stream == &files.output_log) textio::set_log_stream(nullptr);
    file.stream->close();
    if (!*file.stream) fail_unwritten(files, file.name, when);
  }
}

void log_stop_reason(RunFiles& files, std::string_view line) {
  if (!files.output_log.is_open()) return;
  textio::write_log(line);
  files.output_log.flush();
  if (files.output_log) return;
  // The lines of the stopped frequency before the reason may be what the disk did not
  // take, and where they end was counted, not written: the file goes back to its mark.
  textio::set_log_stream(nullptr);
  files.output_log.close();
  cut_back(files, "output.log");
}

void refuse_result_file_as_input(RunFiles& files, std::string_view input_name) {
  const auto input = textio::project_file(files.folder, input_name);
  // Every result file that the input is, so that one run names all the links to mend.
  std::string refusal;
  for (const ResultFile& file : result_files(files)) {
    std::error_code error;
    if (!std::filesystem::equivalent(input, textio::project_file(files.folder, file.name), error)) continue;
    if (!refusal.empty()) refusal += '\n';
    refusal +=
        textio::free_form_line({"File ", input_name, " is the same file as ", file.name, ", which the run writes."});
  }
  if (!refusal.empty()) textio::stop_run(refusal + " Program stopped!");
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
