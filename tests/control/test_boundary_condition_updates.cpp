// input.jbc blocks: types that persist, values of one frequency, replaced frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "solver/control/boundary_condition_updates.h"
#include "textio/messages.h"
#include "textio/stop.h"

namespace orvanta {
namespace {

// 2π to double precision; the frequency states below build omega as two_pi * freq, and the test at
// 560 compares it exactly.
constexpr double two_pi = 6.283185307179586;
// The same stop text is expected for every kind of unreadable block.
const std::string jbc_message = " Error in boundary condition data; Check file input.jbc. Program stopped!";

BoundaryModel three_velocity_elements() {
  BoundaryModel model;
  model.nelem = 3;
  // All three start as velocity elements, so any other type afterwards can only have come from a
  // block.
  model.bc_type = {bc_velocity, bc_velocity, bc_velocity};
  model.bc_value_input = {Complex(1.0, 0.0), Complex(2.0, 0.0), Complex(3.0, 0.0)};
  // bc_value_input keeps the values from input.dat; bc_value is what a block overwrites, and it is
  // reset from the input values between frequencies.
  model.bc_value = model.bc_value_input;
  return model;
}

RunParameters medium() {
  RunParameters run;
  run.cspeed = 343.0;
  run.rou = 1.21;
  // k_ratio gives k its imaginary part: k = (ω / c)(1 + i·k_ratio), as checked at 561.
  run.k_ratio = 0.01;
  return run;
}

FrequencyState linear_frequency(double freq) {
  FrequencyState state;
  state.freq = freq;
  state.omega = two_pi * freq;
  // For 100 Hz, ω ≈ 628.3 and k ≈ 1.832 + 0.01832i.
  state.k = Complex(state.omega / 343.0, state.omega / 343.0 * 0.01);
  // A linear run's band collapses to the single frequency itself.
  state.band_low = state.band_high = freq;
  return state;
}

std::string block(const std::string& freq, const std::string& elements) {
  // A block is a title line, a frequency line, a header line, and then one record per element:
  // number, type, complex value.
  return "BC update block\n" + freq + "\nElement, BC type, BC value\n" + elements;
}

// Captures output.log for the duration of a test.
struct LogCapture {
  std::ostringstream log;
  LogCapture() { textio::set_log_stream(&log); }
  // Detaches the stream before `log` is destroyed.
  ~LogCapture() { textio::set_log_stream(nullptr); }
};

TEST(BoundaryConditionUpdates, TypesPersistWhileValuesLastOneFrequency) {
  LogCapture capture;
  auto model = three_velocity_elements();
  const auto run = medium();
  // The first block separates fields with spaces and lets text follow a value; the second uses
  // commas. Both must read the same way.
  std::istringstream file(block("100.0", "1 2 (0.5, 0.0)\n2 1 (2.0, 0.0)   pressure now\n3 3 (400.0, -5.0)\n") +
                          block("200.0", "1, 2, (0.7, 0.1)\n2, 1, (4.0, 0.0)\n3, 2, (0.0, 1.0)\n"));
  textio::FreeFormReader jbc(file, "input.jbc");

  auto state = linear_frequency(100.0);
  // The block's 100.0 matches the state's frequency, so it is kept and nothing is logged.
  EXPECT_EQ(read_bc_update(jbc, run, model, state), BcUpdate::frequency_kept);
  EXPECT_EQ(model.bc_type, (std::vector<std::int64_t>{2, 1, 3}));
  EXPECT_EQ(model.bc_value[0], Complex(0.5, 0.0));
  EXPECT_EQ(model.bc_value[1], Complex(2.0, 0.0));
  EXPECT_EQ(model.bc_value[2], Complex(400.0, -5.0));
  EXPECT_EQ(state.freq, 100.0);
  EXPECT_TRUE(capture.log.str().empty());

  // The next frequency starts from the values of input.dat but keeps the block's types.
  model.bc_value = model.bc_value_input;
  EXPECT_EQ(model.bc_type, (std::vector<std::int64_t>{2, 1, 3}));
  state = linear_frequency(200.0);
  EXPECT_EQ(read_bc_update(jbc, run, model, state), BcUpdate::frequency_kept);
  // Element 3 changes from type 3 to type 2, so types from the latest block win.
  EXPECT_EQ(model.bc_type, (std::vector<std::int64_t>{2, 1, 2}));
  EXPECT_EQ(model.bc_value[0], Complex(0.7, 0.1));
  EXPECT_EQ(model.bc_value[2], Complex(0.0, 1.0));
}

TEST(BoundaryConditionUpdates, FrequencyWithinOnePartInAMillionIsKeptExactly) {
  LogCapture capture;
  auto model = three_velocity_elements();
  // 300.0002 differs from 300 by about 6.7e-7 of the value, under one part in a million, so every
  // field of the state must stay unchanged bit for bit.
  std::istringstream file(block("300.0002", "1 2 (1,0)\n2 2 (1,0)\n3 2 (1,0)\n"));
  textio::FreeFormReader jbc(file, "input.jbc");
  auto state = linear_frequency(300.0);
  const auto before = state;
  const BcUpdate update = read_bc_update(jbc, medium(), model, state);
  EXPECT_EQ(update, BcUpdate::frequency_kept);
  report_bc_update(update, state);
  EXPECT_EQ(state.freq, before.freq);
  EXPECT_EQ(state.omega, before.omega);
  EXPECT_EQ(state.k, before.k);
  EXPECT_EQ(state.band_low, before.band_low);
  EXPECT_EQ(state.band_high, before.band_high);
  EXPECT_TRUE(capture.log.str().empty());
}

// The block is read before the frequency header, which names the frequency taken; the
// message that names it follows the header.
TEST(BoundaryConditionUpdates, LinearRunTakesTheBlockFrequency) {
  LogCapture capture;
  auto model = three_velocity_elements();
  const auto run = medium();
  // Text after the number on the frequency line is ignored.
  std::istringstream file(block("205.0   Hz, measured", "1 2 (1,0)\n2 2 (1,0)\n3 2 (1,0)\n"));
  textio::FreeFormReader jbc(file, "input.jbc");
  auto state = linear_frequency(200.0);
  const BcUpdate update = read_bc_update(jbc, run, model, state);

  EXPECT_EQ(update, BcUpdate::frequency_replaced);
  EXPECT_EQ(state.freq, 205.0);
  EXPECT_EQ(state.omega, two_pi * 205.0);
  EXPECT_EQ(state.k, (two_pi * 205.0 / run.cspeed) * Complex(1.0, run.k_ratio));
  EXPECT_EQ(state.band_low, 205.0);
  EXPECT_EQ(state.band_high, 205.0);
  EXPECT_TRUE(capture.log.str().empty());
  report_bc_update(update, state);
  // Only report_bc_update writes the message: 0.2050D+03 is 205 Hz, and a blank line follows it.
  EXPECT_EQ(capture.log.str(), "  Frequency value in BC file input.jbc is used: Freq. = 0.2050D+03 (Hz)\n\n");
}

TEST(BoundaryConditionUpdates, OctaveRunContinuesItsBandsFromTheBlockFrequency) {
  auto model = three_velocity_elements();
  std::istringstream file(block("50.0", "1 2 (1,0)\n2 2 (1,0)\n3 2 (1,0)\n"));
  textio::FreeFormReader jbc(file, "input.jbc");

  // The first third-octave band around 63 Hz.
  FrequencyState state;
  // The band edges are 63·2^(-1/6) ≈ 56.1 and 56.1·2^(1/3) ≈ 70.7, and their geometric mean is 63.
  state.band_low = 63.0 * std::pow(2.0, -1.0 / 6.0);
  state.band_high = state.band_low * std::pow(2.0, 1.0 / 3.0);
  state.freq = std::sqrt(state.band_low * state.band_high);
  state.omega = two_pi * state.freq;
  // A replaced frequency collapses the band to the block frequency, whatever band was in use.
  EXPECT_EQ(read_bc_update(jbc, medium(), model, state), BcUpdate::frequency_replaced);
  EXPECT_EQ(state.freq, 50.0);
  EXPECT_EQ(state.band_low, 50.0);
  EXPECT_EQ(state.band_high, 50.0);

  // The next band starts at the block frequency: its centre is 50 * 2^(1/6).
  const double next_low = state.band_high;
  const double next_high = next_low * std::pow(2.0, 1.0 / 3.0);
  // The next band runs from 50 to 50·2^(1/3) ≈ 63.0, so its centre is 50·2^(1/6) ≈ 56.1.
  EXPECT_NEAR(std::sqrt(next_low * next_high), 50.0 * std::pow(2.0, 1.0 / 6.0), 1e-12);
}

TEST(BoundaryConditionUpdates, BadBlocksStopWithTheFileMessage) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The cases cover missing lines, text in place of numbers, frequencies that are zero or
  // negative, and types 0 and 4, which lie outside the accepted range.
  const Case cases[] = {
      {"empty file", ""},
      {"end after the title", "BC update block\n"},
      {"frequency not a number", block("abc", "1 2 (1,0)\n2 2 (1,0)\n3 2 (1,0)\n")},
      {"end before the element records", "BC update block\n100.0\n"},
      {"end inside the element records", block("100.0", "1 2 (1,0)\n2 2 (1,0)\n")},
      {"text instead of the value", block("100.0", "1 2 (1,0)\n2 2 velocity\n3 2 (1,0)\n")},
      {"missing parenthesis", block("100.0", "1 2 (1,0)\n2 2 1.0, 0.0\n3 2 (1,0)\n")},
      {"frequency zero", block("0.0", "1 2 (1,0)\n2 2 (1,0)\n3 2 (1,0)\n")},
      {"frequency negative", block("-100.0", "1 2 (1,0)\n2 2 (1,0)\n3 2 (1,0)\n")},
      {"type 0", block("100.0", "1 2 (1,0)\n2 0 (1,0)\n3 2 (1,0)\n")},
      {"type 4", block("100.0", "1 2 (1,0)\n2 2 (1,0)\n3 4 (1,0)\n")},
      {"another frequency, then a bad record", block("150.0", "1 2 (1,0)\n2 2 (1,0)\n3 2 velocity\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = three_velocity_elements();
    std::istringstream file(c.text);
    textio::FreeFormReader jbc(file, "input.jbc");
    auto state = linear_frequency(100.0);
    // Reading only returns `unreadable`; the stop comes later, from report_bc_update.
    const BcUpdate update = read_bc_update(jbc, medium(), model, state);
    EXPECT_EQ(update, BcUpdate::unreadable);
    // Nothing of a block that failed is taken for the frequency: the header before the
    // stop names the loop's own.
    EXPECT_EQ(state.freq, 100.0);
    EXPECT_EQ(state.band_low, 100.0);
    try {
      report_bc_update(update, state);
      // The test fails if reporting an unreadable block returns normally.
      ADD_FAILURE() << "no stop";
    } catch (const textio::RunStop& stop) {
      EXPECT_EQ(stop.text, jbc_message);
    }
  }
}

}  // namespace
}  // namespace orvanta
