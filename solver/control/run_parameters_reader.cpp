/*
 * Reads the header of input.dat one line after another, in the order the file lays them out:
 * title, job line, problem-space line, model counts, incident sources, medium, frequencies and
 * options. It then reads input.fmm, writes the model summary and swaps the two quadrature
 * selectors for their rule ids. read_run_parameters first sets defaults for every optional field,
 * so a value that is left out keeps its default. Flags in the header open the optional files: the
 * saved results, input.inc and input.jbc. Any failed check ends the run through textio::stop_run.
 */
#include "solver/control/run_parameters_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "solver/control/fmm_parameters_reader.h"
#include "solver/control/header_tokens.h"
#include "solver/control/model_summary.h"
#include "textio/project_folder.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

using textio::FreeFormReader;
using textio::ReadStatus;
using textio::TextItem;

// resize both cuts and pads, so "Halfspace" at width 4 becomes "Half" and "ATM" at width 5 becomes
// "ATM  ".
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A header line taken as text: its first 80 characters, blank-padded.
bool read_text_line(FreeFormReader& dat, std::string& text) {
  // A missing record is reported as false. Each caller picks its own stop message for that case.
  if (!dat.read_record(text)) return false;
  text = padded(std::move(text), 80);
  return true;
}

// A zero vector is left as it is rather than divided by zero. For example, (3, 0, 4) has length 5
// and becomes (0.6, 0, 0.8).
void scale_to_unit_length(Point3& d) {
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (n > 0.0) {
    const double inverse = 1.0 / n;
    for (double& c : d) c *= inverse;
  }
}

void stop_incomplete_record(std::string_view what) {
  textio::stop_run(" Incomplete " + std::string(what) + " record; Check input.dat file. Program stopped!");
}

// Only the first five characters count, so "Fields" picks the field-only job. Any word that
// matches none of these picks the complete job.
std::int64_t job_type_of_word(const std::string& word) {
  const std::string w = padded(word, 5);
  if (w == "Field" || w == "field" || w == "FIELD") return job_field_only;
  if (w == "ATM  " || w == "atm  " || w == "Atm  ") return job_form_atm;
  if (w == "Use  " || w == "use  " || w == "USE  ") return job_use_atm;
  return job_complete;
}

// Whether the four counts before npanels were given. A read error, or a line that ends
// before npanels, leaves npanels 1.
bool read_counts(FreeFormReader& dat, BoundaryModel& model) {
  // Zeroing the counts first means one that is not given reads as 0. received_all is what tells it
  // apart from a real 0.
  model.nelem = model.nnode = model.nfield = model.ncell = 0;
  (void)dat.read({&model.nelem, &model.nnode, &model.nfield, &model.ncell, &model.npanels});
  // npanels also falls back to 1 when it is below 1, for example 0 or -2.
  if (!dat.received(&model.npanels) || model.npanels < 1) model.npanels = 1;
  return dat.received_all({&model.nelem, &model.nnode, &model.nfield, &model.ncell});
}

// A missing count is reported before a negative one, and a negative one before a zero nelem.
void check_counts(const BoundaryModel& model, bool counts_given) {
  if (!counts_given) {
    textio::stop_run(" Input error on the line of model counts. Check line 4 of input.dat file. Program stopped!");
  }
  if (model.nelem < 0 || model.nnode < 0 || model.nfield < 0 || model.ncell < 0) {
    textio::stop_run(" Error in the model counts (< 0); Check line 4 of input.dat file. Program stopped!");
  }
  if (model.nelem == 0) {
    textio::stop_run(" No boundary elements in the model; Check line 4 of input.dat file. Program stopped!");
  }
}

// The field-only job's boundary solution must be there before anything is computed; its
// tables are checked once the model and the frequency list are known.
void open_saved_results(RunFiles& files) {
  // open_input_file also refuses a directory. The exists check therefore separates a file that is
  // there but cannot be opened from one that is missing.
  if (open_input_file(files, "output_result_saved.dat", files.saved_results_stream, files.saved_results)) return;
  const bool exists = std::filesystem::exists(textio::project_file(files.folder, "output_result_saved.dat"));
  textio::stop_run(exists ? " Saved result file output_result_saved.dat cannot be opened. Program stopped!"
                          : " Saved result file output_result_saved.dat does not exist (keep the output_result.dat "
                            "of the solved run under this name). Program stopped!");
}

void read_incident_wave_line(RunFiles& files, RunParameters& run, IncidentSources& sources) {
  FreeFormReader& dat = *files.input_dat;
  const char* incident_error = " Incident field input error. Check lines 5 of input.dat file. Program stopped!";
  std::string text;
  if (!read_text_line(dat, text)) textio::stop_run(incident_error);
  // nplane is the first token. Only the first character of the remainder is read as the
  // user-incident flag, so "2 1" gives nplane 2 and flag 1.
  const LeadingToken first = take_leading_token(text);
  sources.nplane = token_to_integer(first.token, dat);
  if (!first.rest.empty()) {
    const std::int64_t flag = token_to_integer(first.rest.substr(0, 1), dat);
    // Unlike the flag on the frequency line, a flag here that is not 0 or 1 stops the run.
    if (flag != 0 && flag != 1) textio::stop_run(incident_error);
    run.user_incident_flag = flag;
    if (flag == 1 && !open_input_file(files, "input.inc", files.input_inc_stream, files.input_inc)) {
      textio::stop_run(" User defined incident field file input.inc does not exist. Program stopped!");
    }
  }
  // When no flag is given, both copies keep the 0 that read_run_parameters set.
  sources.user_incident_flag = run.user_incident_flag;
}

// The source records are stored as they are read, never reserved by their count.
void read_plane_waves(FreeFormReader& dat, IncidentSources& sources) {
  sources.plane_amplitude.clear();
  sources.plane_direction.clear();
  // A negative nplane skips the loop, and the check after it then stops the run.
  for (std::int64_t i = 0; i < sources.nplane; ++i) {
    Complex amplitude;
    Point3 d{};
    dat.read_or_fail({&amplitude, &d[0], &d[1], &d[2]}, {i, sources.nplane, "plane waves"});
    if (!dat.received_all({&amplitude, &d[0], &d[1], &d[2]})) stop_incomplete_record("plane-wave");
    scale_to_unit_length(d);
    sources.plane_amplitude.push_back(amplitude);
    sources.plane_direction.push_back(d);
  }
  if (sources.nplane < 0) {
    textio::stop_run(" Error in nplane (< 0); Check line 5 of input.dat file. Program stopped!");
  }
}

void read_point_sources(FreeFormReader& dat, IncidentSources& sources) {
  sources.nsource = sources.ndipole = 0;
  // A read error at ndipole (a comment after nsource) means no dipoles.
  const bool error = dat.read({&sources.nsource, &sources.ndipole}) == ReadStatus::error;
  // nsource must be read. ndipole may be missing only when the reason is a read error.
  if (!dat.received(&sources.nsource) || !(error || dat.received(&sources.ndipole))) {
    textio::stop_run(" Input error on the line of source counts (nsource, ndipole). Check input.dat file. Program stopped!");
  }

  sources.monopole_strength.clear();
  sources.monopole_position.clear();
  for (std::int64_t i = 0; i < sources.nsource; ++i) {
    Complex strength;
    Point3 x{};
    dat.read_or_fail({&strength, &x[0], &x[1], &x[2]}, {i, sources.nsource, "monopoles"});
    if (!dat.received_all({&strength, &x[0], &x[1], &x[2]})) stop_incomplete_record("monopole");
    sources.monopole_strength.push_back(strength);
    sources.monopole_position.push_back(x);
  }
  // As with nplane, a negative count reads nothing and is refused after the loop.
  if (sources.nsource < 0) {
    textio::stop_run(" Error in nsource (< 0); Check input.dat file. Program stopped!");
  }

  sources.dipole_strength.clear();
  sources.dipole_position.clear();
  sources.dipole_direction.clear();
  for (std::int64_t i = 0; i < sources.ndipole; ++i) {
    Complex strength;
    Point3 x{};
    Point3 d{};
    dat.read_or_fail({&strength, &x[0], &x[1], &x[2], &d[0], &d[1], &d[2]}, {i, sources.ndipole, "dipoles"});
    if (!dat.received_all({&strength, &x[0], &x[1], &x[2], &d[0], &d[1], &d[2]})) stop_incomplete_record("dipole");
    scale_to_unit_length(d);
    sources.dipole_strength.push_back(strength);
    sources.dipole_position.push_back(x);
    sources.dipole_direction.push_back(d);
  }
  if (sources.ndipole < 0) {
    textio::stop_run(" Error in ndipole (< 0); Check input.dat file. Program stopped!");
  }
}

void read_medium(FreeFormReader& dat, RunParameters& run) {
  // Zeroing first means a value cut off by the read cannot carry an earlier run's value into the
  // checks below. A k_ratio that is left out stays 0.
  run.cspeed = run.rou = run.phi_ref = run.I_ref = run.k_ratio = 0.0;
  // A read error at k_ratio (a comment after I_ref) means a real wave number.
  const bool error =
      dat.read({&run.cspeed, &run.rou, &run.phi_ref, &run.I_ref, &run.k_ratio}) == ReadStatus::error;
  // A value cut off by a read error, a slash or the end of the file is missing, not <= 0.
  if (!dat.received_all({&run.cspeed, &run.rou, &run.phi_ref, &run.I_ref}) ||
      !(error || dat.received(&run.k_ratio))) {
    textio::stop_run(" Input error on the line of medium properties. Check input.dat file. Program stopped!");
  }
  // !(x > 0.0) also turns away NaN, which a plain x <= 0.0 test would let through.
  if (!(run.cspeed > 0.0) || !(run.rou > 0.0) || !(run.phi_ref > 0.0) || !(run.I_ref > 0.0)) {
    textio::stop_run(" Error in cspeed, rou, phi_ref or I_ref (<= 0); Check input.dat file. Program stopped!");
  }
  // A subnormal value is > 0 but loses its digits in every quotient: cspeed = 1e-320
  // gives the wave number (Inf, NaN).
  if (!std::isnormal(run.cspeed) || !std::isnormal(run.rou) || !std::isnormal(run.phi_ref) ||
      !std::isnormal(run.I_ref)) {
    textio::stop_run(
        " Error in cspeed, rou, phi_ref or I_ref (too small to compute with); Check input.dat file. Program stopped!");
  }
}

void read_frequency_line(RunFiles& files, RunParameters& run) {
  FreeFormReader& dat = *files.input_dat;
  std::string text;
  if (!read_text_line(dat, text)) {
    // The header line is padded to 80 characters, so the tokens are taken from that text.
    textio::stop_run(" Input error on the line defining the frequencyes. Check input.dat file. Program stopped!");
  }
  LeadingToken part = take_leading_token(text);
  run.Freq1 = token_to_single_real(part.token, dat);
  part = take_leading_token(part.rest);
  run.Freq2 = token_to_single_real(part.token, dat);
  part = take_leading_token(part.rest);
  run.nfreq = token_to_integer(part.token, dat);
  part = take_leading_token(part.rest);
  run.NOctave = token_to_integer(part.token, dat);
  // As on the incident line, only the first character after NOctave is the flag.
  if (!part.rest.empty()) {
    const std::int64_t flag = token_to_integer(part.rest.substr(0, 1), dat);
    // A flag other than 0 or 1 is ignored here rather than refused. For example, "5" leaves
    // update_bc_flag at 0.0.
    run.update_bc_flag = (flag == 0 || flag == 1) ? static_cast<double>(flag) : 0.0;
  }
  // The frequencies come either from a count or from an octave band, so both being nonzero is
  // contradictory.
  if (run.nfreq != 0 && run.NOctave != 0) {
    textio::stop_run(" Error: Both No. Freq. and 1/Nth Octave band are specified. Program stopped!");
  }
  // input.jbc is opened here only when the flag is exactly 1.
  if (run.update_bc_flag == 1.0 &&
      !open_input_file(files, "input.jbc", files.input_jbc_stream, files.input_jbc)) {
    textio::stop_run(" Boundary condition updating file input.jbc does not exist. Program stopped!");
  }
}

void read_options(FreeFormReader& dat, RunParameters& run) {
  // tecplot_data changes from "One" only when the whole line reads ok and the word is not blank.
  // The word is then padded or cut to 3 characters.
  run.HBIE = run.nruleb = run.nrulef = 0;
  run.animation_flag = 0.0;
  run.tecplot_data = "One";
  std::string word;
  if (dat.read({&run.HBIE, &run.nruleb, &run.nrulef, &run.animation_flag, TextItem{&word, 3}}) ==
      ReadStatus::ok) {
    if (!word.empty()) run.tecplot_data = padded(word, 3);
  }
  // The animation flag is required, but the tecplot word is optional.
  if (!dat.received_all({&run.HBIE, &run.nruleb, &run.nrulef, &run.animation_flag})) {
    textio::stop_run(" Input error on the line of options (HBIE, nruleb, nrulef, animation). Check input.dat file. Program stopped!");
  }
}

}  // namespace

// Selectors 1..6 map in order to the ids in this table, so selector 4 gives 11. Anything else
// gives 0, which callers treat as refused.
std::int64_t rule_id_of_selector(std::int64_t selector) {
  constexpr std::int64_t ids[] = {1, 3, 8, 11, 15, 16};
  return (selector >= 1 && selector <= 6) ? ids[selector - 1] : 0;
}

void read_run_parameters(RunFiles& files, RunParameters& run, BoundaryModel& model, FmmParameters& fmm,
                         IncidentSources& sources) {
  FreeFormReader& dat = *files.input_dat;
  // These defaults stand whenever the optional fields after them are not given.
  run.job_type = job_complete;
  run.solver_type = solver_fmm;
  run.nthreads = 0;
  run.problem_space = full_space;
  run.SymPlane = 0;
  run.RHCoef = 0.0;
  run.user_incident_flag = 0;
  run.update_bc_flag = 0.0;

  if (!read_text_line(dat, run.title)) {
    textio::fail_input(dat.file_name(), dat.record_number() + 1, "end of file before the title line");
  }

  std::string job_word;
  (void)dat.read({TextItem{&job_word, 5}, &run.solver_type, &run.nthreads});

  std::string space_word;
  // Only a read error on this line stops the run. A missing word leaves full space.
  if (dat.read({TextItem{&space_word, 4}, &run.SymPlane, &run.RHCoef}) == ReadStatus::error) {
    textio::stop_run(" Input parameter error. Check lines 2-3 of input.dat file. Program stopped!");
  }

  // The reader is sequential, so the counts line must be read before the job and space words are
  // decoded.
  const bool counts_given = read_counts(dat, model);

  run.job_type = job_type_of_word(job_word);
  // A solver_type outside 1..4 falls back to the FMM solver instead of stopping the run.
  if (run.solver_type < 1 || run.solver_type > 4) run.solver_type = solver_fmm;
  const std::string space = padded(space_word, 4);
  if (space == "half" || space == "Half" || space == "HALF") run.problem_space = half_space;
  check_counts(model, counts_given);

  // The saved results are needed only by the field-only job, which is why only that job opens
  // them.
  if (run.job_type == job_field_only) open_saved_results(files);
  // This decides whether output_freq_responses_panels.plt will be among the result files.
  files.panels_file_due = model.npanels >= 2;

  read_incident_wave_line(files, run, sources);
  read_plane_waves(dat, sources);
  read_point_sources(dat, sources);
  read_medium(dat, run);
  read_frequency_line(files, run);
  read_options(dat, run);

  // input.fmm is read only after the whole input.dat header has passed its checks.
  read_fmm_parameters(*files.input_fmm, fmm);

  // The summary is written before the selectors are replaced, so it shows them as they were read.
  write_model_summary(run, model, fmm, sources);

  const std::int64_t boundary_rule = rule_id_of_selector(run.nruleb);
  if (boundary_rule == 0) textio::stop_run("  Check nruleb value (must be from 1 to 6)! Program stopped.");
  run.nruleb = boundary_rule;
  // nrulef is checked and converted only when there are field points. Otherwise it keeps the
  // selector value as read.
  if (model.nfield != 0) {
    const std::int64_t field_rule = rule_id_of_selector(run.nrulef);
    if (field_rule == 0) textio::stop_run("  Check nrulef value (must be from 1 to 6)! Program stopped.");
    run.nrulef = field_rule;
  }
}

}  // namespace orvanta
