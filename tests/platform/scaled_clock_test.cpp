// ScaledClock over a fake clock: sleeps shrink and readings grow by the same factor.
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/scaled_clock.h"
#include "tests/support/fake_clock.h"

namespace ravelin::testing {
namespace {

TEST(ScaledClock, SleepsAreShorterAndReadingsFasterBySameFactor) {
  auto base = std::make_shared<FakeClock>(1000.0);
  base->advance(50);
  ScaledClock clock(base, 20);
  const double start_monotonic = clock.monotonic();
  const double start_wall = clock.wall();
  EXPECT_DOUBLE_EQ(start_monotonic, 50);  // starts where the clock beneath stands
  EXPECT_DOUBLE_EQ(start_wall, 1050);

  clock.sleep_for(Seconds(12));

  EXPECT_EQ(base->sleeps(), std::vector<double>{0.6});
  EXPECT_NEAR(clock.monotonic() - start_monotonic, 12, 1e-9);  // the wait it was asked for
  EXPECT_NEAR(clock.wall() - start_wall, 12, 1e-9);
}

TEST(ScaledClock, NothingSleepsForAZeroOrNegativeWait) {
  auto base = std::make_shared<FakeClock>();
  ScaledClock clock(base, 4);
  clock.sleep_for(Seconds(0));
  clock.sleep_for(Seconds(-3));
  EXPECT_TRUE(base->sleeps().empty());
}

TEST(ScaledClock, RefusesFactorsThatAreNotAboveZero) {
  auto base = std::make_shared<FakeClock>();
  for (double factor : {0.0, -2.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(ScaledClock(base, factor), std::invalid_argument) << factor;
  }
  EXPECT_THROW(ScaledClock(nullptr, 2), std::invalid_argument);
}

}  // namespace
}  // namespace ravelin::testing
