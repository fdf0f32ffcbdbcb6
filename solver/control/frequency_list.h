#pragma once
// The frequencies of a run: linear steps from Freq1 to Freq2, or the centres of 1/N-octave
// bands from Freq1 until a band reaches Freq2; the angular frequency and wave number of each.
#include <cstdint>
#include <string>
#include <vector>

#include "solver/common/frequency_state.h"
#include "solver/common/run_parameters.h"
#include "solver/common/written_frequency.h"

namespace orvanta {

struct FrequencyList {
  std::int64_t nfreq = 0;
  bool octave = false;
  double step = 0.0;              // linear mode
  double first_band_edge = 0.0;   // octave mode: lower edge of the first band
  double band_ratio = 1.0;        // octave mode: 2^(1/N)
};

// Two frequencies that differ by less than this, relative to the run's own, are one:
// an input.jbc block at the loop's frequency keeps it, a saved boundary table at it is
// the run's.
inline constexpr double same_frequency_tolerance = 1e-6;

// Checks the frequency data of the header and builds the list; in octave mode it sets
// run.nfreq to the number of bands. Bad frequency data stops the run.
FrequencyList build_frequency_list(RunParameters& run);

// Sets freq, band_low and band_high of frequency `ifreq` (1-based). In octave mode the
// band starts at the band_high that `state` holds (the previous band's upper edge, or
// the first band edge before the first frequency).
void set_frequency_of_pass(const FrequencyList& list, const RunParameters& run, std::int64_t ifreq,
                           FrequencyState& state);

// The frequency of every pass of the run, in order, as set_frequency_of_pass gives it.
std::vector<double> run_frequencies(const FrequencyList& list, const RunParameters& run);

// The wave number (omega / cspeed)(1 + i k_ratio) at angular frequency omega.
Complex wave_number(double omega, const RunParameters& run);

// Sets omega = 2 pi freq and its wave number k from the freq that `state` holds.
void set_omega_and_wave_number(const RunParameters& run, FrequencyState& state);

}  // namespace orvanta
