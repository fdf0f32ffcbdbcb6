/*
 * Writes the two per-frequency response files. write_response_records puts out the field maximum
 * and sound power; write_panel_records first gets each panel's share of the largest field pressure
 * from panel_contributions, then lays it out in records of twelve values. Both write their column
 * headers only at frequency 1, and both write a second record at band_high when the band has
 * width, so an octave run draws each band as a step.
 */
#include "solver/control/frequency_response_files.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "textio/format.h"

namespace orvanta {

namespace {

std::string response_record(double band_edge, const FrequencyResponse& r) {
  std::string record;
  // The five values each take an E15.6 field, giving a 75-character record.
  for (double x : {band_edge, r.p_max, r.SPL_max, r.sound_power, r.PWL}) record += textio::format_e(x, 15, 6);
  return record;
}

// The layout F9.2, 1X, 11E12.4 taken again from its start for every further record.
std::string panel_records(double band_edge, double p_max, const std::vector<double>& contributions) {
  std::vector<double> values{band_edge, p_max};
  values.insert(values.end(), contributions.begin(), contributions.end());
  std::string text;
  // Each record holds up to twelve values, one F9.2 then up to eleven E12.4; with 15 panels the 17
  // values give a record of 12 and a record of 5, the second again opening with F9.2.
  for (std::size_t first = 0; first < values.size(); first += 12) {
    if (first != 0) text += '\n';
    text += textio::format_f(values[first], 9, 2);
    for (std::size_t i = first + 1; i < values.size() && i < first + 12; ++i) {
      // The single space follows only the leading F9.2 field, so a record holding just one value
      // has none.
      if (i == first + 1) text += ' ';
      text += textio::format_e(values[i], 12, 4);
    }
  }
  return text;
}

}  // namespace

std::vector<double> panel_contributions(const FieldResults& field, std::int64_t npanels, std::int64_t p_max_point,
                                        double p_max) {
  std::vector<double> contributions(static_cast<std::size_t>(std::max<std::int64_t>(npanels, 0)), 0.0);
  const std::int64_t m = p_max_point;
  // No field point (m = -1) or a p_max of zero or NaN leaves every share at zero rather than
  // dividing by a zero square.
  if (m < 0 || !(p_max > 0.0)) return contributions;
  const Complex p_m = field.field_p[static_cast<std::size_t>(m)];
  const double p_max_squared = p_max * p_max;
  for (std::size_t j = 0; j < contributions.size(); ++j) {
    const Complex p_j = field.panel(m, static_cast<std::int64_t>(j));
    double share = (p_m * std::conj(p_j)).real() / p_max_squared;
    // Above about 1e154 Pa, or below 1e-154 Pa, the square of p_max or the product leaves
    // the number range although the share does not: it is then taken from the pressures
    // divided by p_max.
    if (!std::isnormal(p_max_squared) || !std::isfinite(share)) {
      // For example, p_max = 1e160 Pa makes p_max squared infinite, so the share is taken from the
      // pressures divided by p_max, each of order 1.
      share = ((p_m / p_max) * std::conj(p_j / p_max)).real();
    }
    contributions[j] = share;
  }
  return contributions;
}

void write_response_records(RunFiles& files, const FrequencyState& state, const FrequencyResponse& response) {
  auto& out = files.output_freq_responses;
  if (state.ifreq == 1) {
    out << textio::format_record("7X,'Freq.',10X,'p_max',6X,'SPL_max (dB)',3X,'Power (Watts)',4X,'PWL (dBW)'")
        << '\n';
  }
  out << response_record(state.band_low, response) << '\n';
  // In linear mode band_low equals band_high, so only one record is written.
  if (state.band_high != state.band_low) out << response_record(state.band_high, response) << '\n';
}

void write_panel_records(RunFiles& files, const BoundaryModel& model, const FrequencyState& state,
                         const FrequencyResponse& response, const FieldResults& field) {
  auto& out = files.output_panels;
  if (state.ifreq == 1) {
    out << textio::free_form_line({"Panel contributions to sound pressure p at the field point where p = p_max:"})
        << '\n';
    out << textio::format_record("'Freq.(Hz)',4X,'p_max',7X,'Panel 1',5X,'Panel 2',5X,'Panel 3',5X,'Panel 4',5X,"
                                 "'Panel 5',5X,'Panel 6',7X,'......'")
        << '\n';
  }
  const std::vector<double> contributions =
      panel_contributions(field, model.npanels, response.p_max_point, response.p_max);
  out << panel_records(state.band_low, response.p_max, contributions) << '\n';
  if (state.band_high != state.band_low) out << panel_records(state.band_high, response.p_max, contributions) << '\n';
}

}  // namespace orvanta
