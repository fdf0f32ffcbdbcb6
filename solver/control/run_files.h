#pragma once
// The files of one run: the project folder's inputs, the result files, and the optional
// files that the header of input.dat asks for. All stay open to the end of the run.
//
// The result files are created only when the first frequency's results are written, so
// that a run refused at the start, or stopped anywhere in its first frequency, leaves the
// folder as it was (the results of an earlier run included); until then the lines meant
// for output.log and output_result.dat are held in memory.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "textio/free_form_reader.h"

namespace orvanta {

struct RunFiles {
  std::string folder;

  std::ifstream input_fmm_stream;
  std::ifstream input_dat_stream;
  std::optional<textio::FreeFormReader> input_fmm;
  std::optional<textio::FreeFormReader> input_dat;

  std::ostringstream held_log;     // output.log until the result files are created
  std::ostringstream held_result;  // output_result.dat likewise
  std::ofstream output_log;
  std::ofstream output_result;
  std::ofstream output_tecplot;
  std::ofstream output_freq_responses;
  std::ofstream output_panels;  // open only with two or more contribution panels
  bool panels_file_due = false;  // input.dat names two or more contribution panels
  // output_ATM_saved.dat of the job that forms transfer matrices, once created: a result
  // file checked, closed and cut back with the others.
  std::ofstream* transfer_matrix = nullptr;
  // Where each result file ended, by name, when the last finished frequency had been
  // written (before the first, where the lines of the run's start ended; a file not named
  // here, at its start): a failed write cuts every result file back there.
  std::map<std::string, std::streamoff, std::less<>> whole_frequency_ends;
  std::ifstream saved_results_stream;
  std::ifstream input_inc_stream;      // user incident field
  std::ifstream input_jbc_stream;      // boundary-condition updates
  std::optional<textio::FreeFormReader> saved_results;
  std::optional<textio::FreeFormReader> input_inc;
  std::optional<textio::FreeFormReader> input_jbc;

  RunFiles() = default;
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;
  // Detaches output.log (or the held lines) from the message channels.
  ~RunFiles();
};

// Opens input.fmm, then input.dat; a console line names each one that cannot be opened,
// and then the run stops before any output file exists.
void open_input_files(RunFiles& files);
// Makes the held lines the log channel, from the start of the run to create_result_files.
void hold_log_lines(RunFiles& files);
// Whether create_result_files has run.
bool result_files_created(const RunFiles& files);
// Creates (or rewrites) output.log, output_result.dat, output_tecplot.plt,
// output_freq_responses.plt and, when panels_file_due, output_freq_responses_panels.plt.
// output.log and output_result.dat receive the held lines, and output.log becomes the
// log channel. All or none: every one of them, and each of `written_with_them` (a file
// that another part of the run creates right after them), is first opened without being
// emptied, so that any that cannot be created end the run, each named, before any of them
// has lost what an earlier run left, and none is left behind that was not there before.
void create_result_files(RunFiles& files, std::span<const std::filesystem::path> written_with_them = {});
// Flushes every open result file; the first whose writes have failed (a full disk) ends
// the run, naming the file and `when` (for instance "at frequency no. 2"), with every
// result file cut back to where mark_whole_frequency last found it, so that each ends on
// a whole frequency; output.log is then opened again to take the reason of the stop.
void check_result_files_written(RunFiles& files, std::string_view when);
// Before the first frequency, and after check_result_files_written has passed at the end
// of each: where each result file ends now (before they are created, where the held lines
// end) is where a later failed write cuts it back to.
void mark_whole_frequency(RunFiles& files);
// Closes every result file, output.log last, and checks each as check_result_files_written
// does; output.log stops being the log channel.
void close_result_files(RunFiles& files, std::string_view when);
// The reason of a stop as the last line of output.log, when it is open; a line that cannot
// be written whole cuts output.log back to where mark_whole_frequency last found it.
void log_stop_reason(RunFiles& files, std::string_view line);
// Refuses a saved file of the run (`input_name`, read at every frequency) that is one of
// the run's result files under another name or through a link, since creating the result
// files would empty it: the stop names the input and every result file it is.
void refuse_result_file_as_input(RunFiles& files, std::string_view input_name);

// The path of a fixed file name of the folder, as text for reports.
std::string project_file_name(const RunFiles& files, std::string_view name);
// Creates or rewrites a result file of the folder; failure ends the run with a report.
void create_output_file(const RunFiles& files, std::string_view name, std::ofstream& stream);
// Opens an input file of the folder for reading, with a reader that refuses Inf and NaN;
// false when it cannot be opened.
bool open_input_file(const RunFiles& files, std::string_view name, std::ifstream& stream,
                     std::optional<textio::FreeFormReader>& reader);

// A record to output_result.dat only (held until the file is created).
void write_result(RunFiles& files, std::string_view line);
// A record to the console, output.log and output_result.dat.
void write_all(RunFiles& files, std::string_view line);

}  // namespace orvanta
