#include "solver/control/saved_results_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/stop.h"

namespace orvanta {

namespace {

constexpr std::string_view table_heading = " Element #";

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

void skip_to_next_table(textio::FreeFormReader& saved, const BoundaryModel& model) {
  const std::int64_t allowance = scan_allowance(model);
  std::string record;
  for (std::int64_t r = 0; r < allowance; ++r) {
    if (!saved.read_record(record)) break;
    if (is_table_heading(record)) return;
  }
  textio::stop_run("  Error in result file output_result_saved.dat. Program stopped!");
}

}  // namespace

void read_saved_boundary_results(textio::FreeFormReader& saved, const RunParameters& run,
                                 const FrequencyState& state, BoundaryModel& model,
                                 std::vector<Complex>& solution) {
  skip_to_next_table(saved, model);

  const Complex i_omega_rou(0.0, state.omega * run.rou);
  solution.assign(static_cast<std::size_t>(std::max<std::int64_t>(model.nelem, 0)), Complex{});
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    std::int64_t element_number = 0;
    double spl = 0.0;
    Complex velocity;
    saved.read_or_fail({&element_number, &solution[e], &spl, &velocity}, {e, model.nelem, "boundary rows"});
    model.bc_value[e] = i_omega_rou * velocity;
  }
}

}  // namespace orvanta
