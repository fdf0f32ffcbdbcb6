/*
 * Turns the header's frequency data into a FrequencyList once, then steps through it one pass at a
 * time. In octave mode set_frequency_of_pass reads the band_high left in the state by the previous
 * call, so passes must run in order from a state whose band_high starts at first_band_edge, as
 * run_frequencies does. The angular frequency and wave number follow from the freq that the pass
 * sets.
 */
#include "solver/control/frequency_list.h"

#include <algorithm>
#include <cmath>

#include "textio/format.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {

namespace {
constexpr double two_pi = 6.283185307179586;
}  // namespace

FrequencyList build_frequency_list(RunParameters& run) {
  if (run.Freq1 > run.Freq2) textio::stop_run(" Freq1 > Freq2; Check input.dat file!");
  // An infinite bound (typed as Inf) would make every step or band edge NaN or infinite.
  if (!(run.Freq1 > 0.0) || !(run.Freq2 > 0.0) || !std::isfinite(run.Freq2)) {
    textio::stop_run(" Freq1 and Freq2 must be finite and > 0; Check input.dat file!");
  }
  FrequencyList list;
  if (run.nfreq >= 1) {
    list.nfreq = run.nfreq;
    // A single frequency gets step 0, which avoids dividing by zero; Freq1 = 100, Freq2 = 200,
    // nfreq = 5 gives step 25 and frequencies 100, 125, 150, 175, 200.
    list.step = run.nfreq == 1 ? 0.0 : (run.Freq2 - run.Freq1) / static_cast<double>(run.nfreq - 1);
  } else if (run.NOctave >= 1) {
    const double n = static_cast<double>(run.NOctave);
    list.octave = true;
    // With N = 3 and Freq1 = 100 the first edge is about 89.09 and the ratio about 1.26, so the
    // first band runs from 89.09 to 112.25 with its geometric centre at 100.
    list.first_band_edge = run.Freq1 * std::pow(2.0, -0.5 * (1.0 / n));
    list.band_ratio = std::pow(2.0, 1.0 / n);
    double edge = list.first_band_edge;
    std::int64_t count = 0;
    // The do-while counts at least one band, even when Freq1 equals Freq2; with Freq2 = 200 above,
    // the upper edges 112.25, 141.42, 178.18 and 224.49 give four bands.
    do {
      edge *= list.band_ratio;
      ++count;
    } while (edge < run.Freq2);
    list.nfreq = count;
    run.nfreq = count;
  } else {
    textio::write_console(textio::free_form_line(
        {" Both no. of frequencies and N in 1/Nth octave are zeros; Check input.dat file!"}));
    textio::stop_run("  Program stopped.");
  }
  return list;
}

void set_frequency_of_pass(const FrequencyList& list, const RunParameters& run, std::int64_t ifreq,
                           FrequencyState& state) {
  state.ifreq = ifreq;
  if (list.octave) {
    // The new band starts at the previous band's upper edge, so skipping or repeating a pass would
    // shift every later band.
    state.band_low = state.band_high;
    state.band_high = state.band_low * list.band_ratio;
    state.freq = std::sqrt(state.band_low * state.band_high);
  } else {
    state.freq = run.Freq1 + static_cast<double>(ifreq - 1) * list.step;
    state.band_low = state.band_high = state.freq;
  }
}

std::vector<double> run_frequencies(const FrequencyList& list, const RunParameters& run) {
  std::vector<double> frequencies;
  frequencies.reserve(static_cast<std::size_t>(std::max<std::int64_t>(list.nfreq, 0)));
  FrequencyState state;
  state.band_high = list.first_band_edge;
  for (std::int64_t ifreq = 1; ifreq <= list.nfreq; ++ifreq) {
    set_frequency_of_pass(list, run, ifreq, state);
    frequencies.push_back(state.freq);
  }
  return frequencies;
}

Complex wave_number(double omega, const RunParameters& run) {
  return (omega / run.cspeed) * Complex{1.0, run.k_ratio};
}

void set_omega_and_wave_number(const RunParameters& run, FrequencyState& state) {
  state.omega = two_pi * state.freq;
  state.k = wave_number(state.omega, run);
}

}  // namespace orvanta
