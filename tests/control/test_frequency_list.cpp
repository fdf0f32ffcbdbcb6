// The frequency list: linear steps, 1/N-octave bands, and the checks of the frequency data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/control/frequency_list.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// Sets only the four frequency fields. With NOctave 0, nfreq counts linear steps; with NOctave
// above 0 and nfreq 0, the tests below get bands and the list supplies the count.
RunParameters frequencies(double freq1, double freq2, std::int64_t nfreq, std::int64_t noctave) {
  RunParameters run;
  run.Freq1 = freq1;
  run.Freq2 = freq2;
  run.nfreq = nfreq;
  run.NOctave = noctave;
  return run;
}

struct Pass {
  double freq, band_low, band_high;
};

// Replays the frequency loop. build_frequency_list writes the count back into the run: in the band
// test nfreq starts at 0, yet the check against list.nfreq passes with 4. The state carries
// band_high from pass to pass, seeded with first_band_edge, and each band's low edge equals the
// previous high edge.
std::vector<Pass> passes(RunParameters run) {
  const FrequencyList list = build_frequency_list(run);
  EXPECT_EQ(run.nfreq, list.nfreq);
  FrequencyState state;
  state.band_high = list.first_band_edge;
  std::vector<Pass> out;
  for (std::int64_t i = 1; i <= list.nfreq; ++i) {
    set_frequency_of_pass(list, run, i, state);
    EXPECT_EQ(state.ifreq, i);
    out.push_back({state.freq, state.band_low, state.band_high});
  }
  return out;
}

// Any build that ends without a RunStop yields "no stop", so the expected texts below can never
// match it by accident.
std::string stop_text(RunParameters run) {
  try {
    build_frequency_list(run);
  } catch (const textio::RunStop& stop) {
    return stop.text;
  }
  return "no stop";
}

// Five steps from 100 to 500 are spaced (500 - 100) / (5 - 1) = 100 apart. Without octave bands,
// both band edges sit on the frequency itself.
TEST(FrequencyList, LinearSteps) {
  const auto five = passes(frequencies(100, 500, 5, 0));
  ASSERT_EQ(five.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(five[i].freq, 100.0 * (i + 1));
    EXPECT_EQ(five[i].band_low, five[i].freq);
    EXPECT_EQ(five[i].band_high, five[i].freq);
  }
  // With one frequency, Freq1 alone is used and Freq2 = 9000 has no effect.
  const auto one = passes(frequencies(250, 9000, 1, 0));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].freq, 250.0);
}

// The last pass lands exactly on the widened Freq2, with no rounding left over from adding steps.
TEST(FrequencyList, SinglePrecisionBoundsAreUsedAsRead) {
  // 54.59 read in single precision: the run computes with the widened value.
  const double freq1 = static_cast<double>(54.59f);
  const auto one = passes(frequencies(freq1, freq1, 1, 0));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].freq, 54.59000015258789);
  const auto two = passes(frequencies(freq1, static_cast<double>(109.18f), 2, 0));
  EXPECT_EQ(two[1].freq, static_cast<double>(109.18f));
}

// Third-octave bands from 100 to 200 have centres 100 * 2^(k/3) for k = 0..3, four in all. Their
// edges lie a sixth of an octave on either side, so the last high edge is 200 * 2^(1/6) =
// 224.4924.
TEST(FrequencyList, ThirdOctaveBands) {
  const auto bands = passes(frequencies(100, 200, 0, 3));
  ASSERT_EQ(bands.size(), 4u);
  const double centres[] = {100.0, 100.0 * std::pow(2.0, 1.0 / 3), 100.0 * std::pow(2.0, 2.0 / 3), 200.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(bands[i].freq, centres[i], 1e-9 * centres[i]);
    EXPECT_NEAR(bands[i].band_high / bands[i].band_low, std::pow(2.0, 1.0 / 3), 1e-12);
    if (i > 0) {
      EXPECT_EQ(bands[i].band_low, bands[i - 1].band_high);
    }
  }
  EXPECT_NEAR(bands[0].band_low, 100.0 * std::pow(2.0, -1.0 / 6), 1e-9);
  EXPECT_NEAR(bands[3].band_high, 224.4924, 1e-4);
}

TEST(FrequencyList, OneOctaveBandAtASingleFrequency) {
  const auto bands = passes(frequencies(1000, 1000, 0, 1));
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_NEAR(bands[0].freq, 1000.0, 1e-9);
}

// The list a field-only job compares its saved tables with is the frequency of every pass.
TEST(FrequencyList, RunFrequenciesAreThoseOfThePasses) {
  // The run is copied because building the list writes into it, and passes needs the run as the
  // input gave it.
  for (const RunParameters& run : {frequencies(50, 150, 3, 0), frequencies(100, 200, 0, 3)}) {
    RunParameters copy = run;
    const std::vector<double> list = run_frequencies(build_frequency_list(copy), copy);
    const auto each = passes(run);
    ASSERT_EQ(list.size(), each.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], each[i].freq) << i;
  }
}

// Freq1 > Freq2 is caught before the count. A count of 0 or less with no octave bands gets the
// bare stop text. The finite and positive check holds in both modes.
TEST(FrequencyList, Stops) {
  const std::string both_zero = "  Program stopped.";
  EXPECT_EQ(stop_text(frequencies(500, 100, 3, 0)), " Freq1 > Freq2; Check input.dat file!");
  EXPECT_EQ(stop_text(frequencies(100, 500, 0, 0)), both_zero);
  EXPECT_EQ(stop_text(frequencies(100, 500, -2, 0)), both_zero);
  const std::string not_positive = " Freq1 and Freq2 must be finite and > 0; Check input.dat file!";
  EXPECT_EQ(stop_text(frequencies(0, 500, 0, 3)), not_positive);
  EXPECT_EQ(stop_text(frequencies(-10, 500, 3, 0)), not_positive);
  EXPECT_EQ(stop_text(frequencies(100, INFINITY, 3, 0)), not_positive);
  EXPECT_EQ(stop_text(frequencies(100, INFINITY, 0, 3)), not_positive);
  EXPECT_EQ(stop_text(frequencies(NAN, 500, 3, 0)), not_positive);
}

}  // namespace
}  // namespace orvanta
