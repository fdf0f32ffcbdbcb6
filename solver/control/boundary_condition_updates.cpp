#include "solver/control/boundary_condition_updates.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "solver/control/frequency_list.h"
#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {

[[noreturn]] void stop_bad_block() {
  textio::stop_run(" Error in boundary condition data; Check file input.jbc. Program stopped!");
}

void skip_text_record(textio::FreeFormReader& jbc) {
  if (!jbc.skip_record()) stop_bad_block();
}

void read_or_stop(textio::FreeFormReader& jbc, std::initializer_list<textio::ReadItem> items) {
  if (jbc.read(items) != textio::ReadStatus::ok) stop_bad_block();
}

void take_block_frequency(double block_freq, const RunParameters& run, FrequencyState& state) {
  state.freq = block_freq;
  set_omega_and_wave_number(run, state);
  state.band_low = block_freq;
  state.band_high = block_freq;
  const std::string freq = written_frequency(block_freq);
  const std::string record = textio::format_record(
      "1X,' Frequency value in BC file input.jbc is used: Freq. =',A,' (Hz)',/", {std::string_view(freq)});
  textio::write_log(record);
  textio::write_console(record);
}

}  // namespace

void read_bc_update(textio::FreeFormReader& jbc, const RunParameters& run, BoundaryModel& model,
                    FrequencyState& state) {
  skip_text_record(jbc);

  // A failed read must not leave a stale frequency behind, so start from the loop's own.
  double block_freq = state.freq;
  read_or_stop(jbc, {&block_freq});
  if (std::abs((block_freq - state.freq) / state.freq) >= same_frequency_tolerance) {
    // A frequency of zero or below, or one too small to divide by, has no wave number to
    // solve with; every table of the frequency would hold NaN.
    if (!(block_freq > 0.0) || !std::isnormal(block_freq)) stop_bad_block();
    take_block_frequency(block_freq, run, state);
  }

  skip_text_record(jbc);

  for (std::int64_t e = 0; e < model.nelem; ++e) {
    std::int64_t element_number = 0;
    // A value cut short by a slash keeps what the element had.
    std::int64_t type = model.bc_type[e];
    Complex value = model.bc_value[e];
    read_or_stop(jbc, {&element_number, &type, &value});
    if (type < bc_pressure || type > bc_impedance) stop_bad_block();
    model.bc_type[e] = type;
    model.bc_value[e] = value;
  }
}

}  // namespace orvanta
