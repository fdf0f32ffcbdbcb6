// The per-frequency scalars of the loop: wave number and Burton-Miller coupling.
#include <gtest/gtest.h>

#include "solver/control/frequency_loop.h"

namespace orvanta {
namespace {

TEST(FrequencyLoop, WaveNumberWithLossRatio) {
  RunParameters run;
  run.cspeed = 343.0;
  run.k_ratio = 0.0;
  EXPECT_EQ(wave_number(686.0, run), Complex(2.0, 0.0));
  run.k_ratio = 0.05;
  EXPECT_EQ(wave_number(686.0, run), Complex(2.0, 0.1));
}

TEST(FrequencyLoop, HypersingularCouplingOnlyWhenHbieIsOne) {
  RunParameters run;
  const Complex constant(0.0, -2.0 * 2.1);  // box_size 2.1
  run.HBIE = 1;
  const Complex on = hbie_coupling_of(run, constant, 100);
  EXPECT_NEAR(on.real(), 0.0, 1e-15);
  EXPECT_NEAR(on.imag(), -0.42, 1e-15);
  for (std::int64_t hbie : {0, 2, -1}) {
    run.HBIE = hbie;
    EXPECT_EQ(hbie_coupling_of(run, constant, 100), Complex{});
  }
}

}  // namespace
}  // namespace orvanta
