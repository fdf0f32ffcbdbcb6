#include "solver/control/saved_results_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "solver/common/normal_velocity.h"
#include "solver/control/frequency_list.h"
#include "textio/format.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

constexpr std::string_view table_heading = " Element #";
constexpr std::string_view frequency_heading = "  Freq. No. =";
constexpr std::string_view frequency_label = ",  f =";

// Records that may stand between the last row of one boundary table and the heading of
// the next: the field table with its headings, the power lines and the next frequency's
// headers. Tiny models need the floor of 3, or their second table would be out of reach.
std::int64_t scan_allowance(const BoundaryModel& model) {
  return std::max<std::int64_t>(model.nelem, 3) + model.nfield + 12;
}

bool is_table_heading(const std::string& record) {
  std::string first(record.substr(0, table_heading.size()));
  first.resize(table_heading.size(), ' ');
  return first == table_heading;
}

// A record laid out as a table row: a number in the first ten columns, then "  (".
bool is_table_row(const std::string& record) {
  std::int64_t number = 0;
  return record.size() > 13 && record.compare(10, 3, "  (") == 0 &&
         record.find_first_not_of(' ') < 10 && textio::parse_integer(std::string_view(record).substr(0, 10), number);
}

// Reads records up to and including the next table heading, at most `allowance` of them;
// the last frequency header among them, if any, is left in `frequency_header`.
bool find_table_heading(textio::FreeFormReader& saved, std::int64_t allowance, std::string* frequency_header = nullptr) {
  std::string record;
  for (std::int64_t r = 0; r < allowance; ++r) {
    if (!saved.read_record(record)) return false;
    if (is_table_heading(record)) return true;
    if (frequency_header != nullptr && record.starts_with(frequency_heading)) *frequency_header = record;
  }
  return false;
}

// The frequency of a header "  Freq. No. =   1,  f = 0.5000D+02 (Hz),  k = ...": its text
// as written, empty when the header holds none that reads as a number.
std::string frequency_text(const std::string& header) {
  const auto start = header.find(frequency_label);
  const auto end = header.find(" (Hz)", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::string text = header.substr(start + frequency_label.size(), end - start - frequency_label.size());
  text.erase(0, text.find_first_not_of(' '));
  double value = 0.0;
  return textio::parse_real(text, value) ? text : std::string{};
}

// The table was solved at the run's frequency when its header, rounded to the digits the
// result file keeps, reads as the run's frequency written the same way.
bool is_run_frequency(const std::string& saved_text, const std::string& run_text) {
  double saved = 0.0;
  double run = 0.0;
  textio::parse_real(saved_text, saved);
  textio::parse_real(run_text, run);
  return std::abs(saved - run) <= same_frequency_tolerance * std::abs(run);
}

[[noreturn]] void stop_saved_file_error(const std::string& what) {
  textio::stop_run("  Error in result file output_result_saved.dat: " + what + ". Program stopped!");
}

}  // namespace

void check_saved_boundary_results(textio::FreeFormReader& saved, const BoundaryModel& model,
                                  std::span<const double> frequencies) {
  const auto nfreq = static_cast<std::int64_t>(frequencies.size());
  const std::int64_t allowance = scan_allowance(model);
  const std::string nelem = "nelem = " + std::to_string(model.nelem);
  std::int64_t scan = allowance;
  bool at_table = false;  // the heading has been read already
  for (std::int64_t ifreq = 1; ifreq <= nfreq; ++ifreq) {
    const std::string table = "the boundary table for frequency no. " + std::to_string(ifreq);
    std::string header;
    if (!at_table && !find_table_heading(saved, scan, &header)) {
      stop_saved_file_error("no boundary table for frequency no. " + std::to_string(ifreq) + " (the run has " +
                            std::to_string(nfreq) + ")");
    }
    // Without the frequency header nothing tells which frequency the table was solved at:
    // this program writes one before every table.
    const std::string saved_frequency = frequency_text(header);
    if (saved_frequency.empty()) stop_saved_file_error(table + " has no frequency header before it");
    const std::string run_frequency = written_frequency(frequencies[ifreq - 1]);
    if (!is_run_frequency(saved_frequency, run_frequency)) {
      stop_saved_file_error(table + " holds the solution at f = " + saved_frequency + " (Hz), not at the run's f =" +
                            run_frequency + " (Hz)");
    }
    // Row e must hold element e: the reading at each frequency gives row e's values to
    // element e, whatever number the row carries.
    std::int64_t rows = 0;
    std::int64_t element_number = 0;
    Complex p;
    double spl = 0.0;
    Complex v;
    while (rows < model.nelem && saved.read({&element_number, &p, &spl, &v}) == textio::ReadStatus::ok &&
           saved.values_read() == 4) {
      ++rows;
      if (element_number != rows) {
        stop_saved_file_error("row " + std::to_string(rows) + " of " + table + " (f = " + saved_frequency +
                              " (Hz)) holds element " + std::to_string(element_number) + ", not element " +
                              std::to_string(rows));
      }
    }
    if (rows < model.nelem) {
      stop_saved_file_error(table + " holds " + std::to_string(rows) + " readable rows, not " + nelem);
    }
    // The record after the rows is counted against the scan for the next heading, as the
    // reading at each frequency counts it.
    std::string next;
    const bool more = saved.read_record(next);
    if (more && is_table_row(next)) stop_saved_file_error(table + " holds more rows than " + nelem);
    at_table = more && is_table_heading(next);
    scan = more ? allowance - 1 : 0;
  }
}

void read_saved_boundary_results(textio::FreeFormReader& saved, const RunParameters& run,
                                 const FrequencyState& state, BoundaryModel& model,
                                 std::vector<Complex>& solution) {
  if (!find_table_heading(saved, scan_allowance(model))) {
    textio::stop_run("  Error in result file output_result_saved.dat. Program stopped!");
  }

  solution.assign(static_cast<std::size_t>(std::max<std::int64_t>(model.nelem, 0)), Complex{});
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    std::int64_t element_number = 0;
    double spl = 0.0;
    Complex velocity;
    saved.read_or_fail({&element_number, &solution[e], &spl, &velocity}, {e, model.nelem, "boundary rows"});
    model.bc_value[e] = pressure_normal_derivative(velocity, state.omega, run.rou);
  }
}

}  // namespace orvanta
