#include "solver/control/boundary_condition_updates.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "solver/control/frequency_list.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

bool read_values(textio::FreeFormReader& jbc, std::initializer_list<textio::ReadItem> items) {
  return jbc.read(items) == textio::ReadStatus::ok;
}

// The element records: false on the first that cannot be read or gives a type outside 1..3.
bool read_element_records(textio::FreeFormReader& jbc, BoundaryModel& model) {
  for (std::int64_t e = 0; e < model.nelem; ++e) {
    std::int64_t element_number = 0;
    // A value cut short by a slash keeps what the element had.
    std::int64_t type = model.bc_type[e];
    Complex value = model.bc_value[e];
    if (!read_values(jbc, {&element_number, &type, &value})) return false;
    if (type < bc_pressure || type > bc_impedance) return false;
    model.bc_type[e] = type;
    model.bc_value[e] = value;
  }
  return true;
}

}  // namespace

BcUpdate read_bc_update(textio::FreeFormReader& jbc, const RunParameters& run, BoundaryModel& model,
                        FrequencyState& state) {
  // A failed read must not leave a stale frequency behind, so start from the loop's own.
  double block_freq = state.freq;
  if (!jbc.skip_record() || !read_values(jbc, {&block_freq})) return BcUpdate::unreadable;
  const bool replaced = std::abs((block_freq - state.freq) / state.freq) >= same_frequency_tolerance;
  // A frequency of zero or below, or one too small to divide by, has no wave number to
  // solve with; every table of the frequency would hold NaN.
  if (replaced && (!(block_freq > 0.0) || !std::isnormal(block_freq))) return BcUpdate::unreadable;
  if (!jbc.skip_record() || !read_element_records(jbc, model)) return BcUpdate::unreadable;
  if (!replaced) return BcUpdate::frequency_kept;

  state.freq = block_freq;
  set_omega_and_wave_number(run, state);
  state.band_low = block_freq;
  state.band_high = block_freq;
  return BcUpdate::frequency_replaced;
}

void report_bc_update(BcUpdate update, const FrequencyState& state) {
  if (update == BcUpdate::unreadable) {
    textio::stop_run(" Error in boundary condition data; Check file input.jbc. Program stopped!");
  }
  if (update != BcUpdate::frequency_replaced) return;
  const std::string freq = written_frequency(state.freq);
  const std::string record = textio::format_record(
      "1X,' Frequency value in BC file input.jbc is used: Freq. =',A,' (Hz)',/", {std::string_view(freq)});
  textio::write_log(record);
  textio::write_console(record);
}

}  // namespace orvanta
