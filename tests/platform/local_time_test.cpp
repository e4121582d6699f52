/*
 * Checks the conversion of wall-clock seconds and an offset in minutes into a civil date and time,
 * mostly through its ISO text, and the day count beneath it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/local_time.h"

namespace ravelin::platform {
namespace {

struct CivilCase {
  double wall;
  int offset;
  std::string expected;
};

TEST(CivilTimeTest, WallSecondsBecomeTheDateAndTimeAtTheOffset) {
  const CivilCase cases[] = {
      {0.0, 0, "1970-01-01T00:00:00+00:00"},
      {1'800'000'000.0, 180, "2027-01-15T11:00:00+03:00"},
      {1'800'000'000.9, 0, "2027-01-15T08:00:00+00:00"},   // fractions are cut, not rounded
      {1'709'249'400.0, 60, "2024-03-01T00:30:00+01:00"},  // over a leap day into March
      {1'709'249'400.0, -330, "2024-02-29T18:00:00-05:30"},
      {-1.0, 0, "1969-12-31T23:59:59+00:00"},
  };
  for (const CivilCase& c : cases) {
    EXPECT_EQ(iso_date_time(civil_time(c.wall, c.offset)), c.expected) << c.wall << " " << c.offset;
  }
}

TEST(CivilTimeTest, DayNumbersCountFromTheEpoch) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  // Two days, because 29 February 2024 lies between them.
  EXPECT_EQ(days_from_civil(2024, 3, 1) - days_from_civil(2024, 2, 28), 2);
  // The division drops the 8 hours past midnight and leaves 20833 whole days.
  EXPECT_EQ(days_from_civil(2027, 1, 15), 1'800'000'000L / 86400);
}

TEST(LocalTimeTest, AgreesWithItsOwnOffset) {
  const CivilTime here = local_time(1'800'000'000.0);
  EXPECT_EQ(iso_date_time(here),
            iso_date_time(civil_time(1'800'000'000.0, here.utc_offset_minutes)));
  // Civil offsets run from -12 to +14 hours.
  EXPECT_LE(here.utc_offset_minutes, 14 * 60);
  EXPECT_GE(here.utc_offset_minutes, -12 * 60);
}

}  // namespace
}  // namespace ravelin::platform
