/*
 * Converts dates to Julian dates and back, at known days and at the limits of years 1 to 9999.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/DateUtils.h"

namespace {

TEST(DateUtilsJulian, BothWaysOverTheWholeCalendar) {
  // The Julian date is the calendar distance from TDateTime 0 plus 2415018.5, and the day number
  // is that date plus 0.5, rounded down. 1858-11-16 18:00 is stored as -15019.75 but lies 15018.25
  // days before the epoch, which gives 2400000.25 and day 2400000.
  struct Case {
    Word y, m, d, h;
    double julian;
    int64_t dayNumber;
  } cases[] = {
      {1899, 12, 30, 0, 2415018.5, 2415019},  // the TDateTime 0
      {2000, 1, 1, 12, 2451545.0, 2451545},   // J2000.0
      {1858, 11, 17, 0, 2400000.5, 2400001},  // modified Julian day 0, before the epoch
      {1858, 11, 16, 18, 2400000.25, 2400000}, {1, 1, 1, 0, 1721425.5, 1721426},
      {9999, 12, 31, 18, 5373484.25, 5373484},
  };
  for (const auto& c : cases) {
    TDateTime v = EncodeDateTime(c.y, c.m, c.d, c.h, 0, 0, 0);
    EXPECT_DOUBLE_EQ(DateTimeToJulianDate(v), c.julian) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(JulianDayNumber(v), c.dayNumber) << c.y << "-" << c.m << "-" << c.d;
    TDateTime back = 0;
    ASSERT_TRUE(TryJulianDateToDateTime(c.julian, back));
    EXPECT_EQ(CompareDateTime(back, v), 0) << c.y << "-" << c.m << "-" << c.d;
  }
}

// The first valid value is 1721425.5, and 5373484.5 is already the midnight after 9999-12-31. A
// failed Try call must leave v at 1.5, which is why v is set once, before the loop.
TEST(DateUtilsJulian, OutsideTheYearsOneTo9999IsAnError) {
  TDateTime v = 1.5;
  for (double julian : {1721425.4, 5373484.5, -1.0, std::nan("")}) {
    EXPECT_FALSE(TryJulianDateToDateTime(julian, v)) << julian;
    EXPECT_EQ(v, 1.5);
    EXPECT_THROW(JulianDateToDateTime(julian), EConvertError) << julian;
  }
}

}  // namespace
