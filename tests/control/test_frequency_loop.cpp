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
  BoundaryModel model;
  model.nelem = 100;
  model.box_size = 2.1;
  model.surface_area = 12.6;  // a closed body: the area exceeds the square of the box
  run.HBIE = 1;
  const Complex on = hbie_coupling_of(run, model);
  EXPECT_NEAR(on.real(), 0.0, 1e-15);
  EXPECT_NEAR(on.imag(), -0.42, 1e-15);
  for (std::int64_t hbie : {0, 2, -1}) {
    run.HBIE = hbie;
    EXPECT_EQ(hbie_coupling_of(run, model), Complex{});
  }
}

// A far part widens the box but adds next to no area: the coupling follows the area, so
// that it stays a length of the order of an element.
TEST(FrequencyLoop, HypersingularCouplingDoesNotGrowWithTheBox) {
  RunParameters run;
  run.HBIE = 1;
  BoundaryModel model;
  model.nelem = 400;
  model.surface_area = 4.0;
  model.box_size = 105.0;
  EXPECT_NEAR(hbie_coupling_of(run, model).imag(), -2.0 * 2.0 / 20.0, 1e-15);
  model.box_size = 1.05;  // an open square plate of side 1: its area binds, 5 % below the box
  model.surface_area = 1.0;
  EXPECT_NEAR(hbie_coupling_of(run, model).imag(), -2.0 * 1.0 / 20.0, 1e-15);
}

}  // namespace
}  // namespace orvanta
