/*
 * Checks date arithmetic on TDateTime, a day count from 1899-12-30 whose fraction is the time of
 * day. Values are built from calendar parts, passed through the stepping, counting, comparing and
 * span functions, and compared with known results. Several tables use dates on both sides of the
 * epoch, because the fraction changes direction there and plain addition or subtraction gives
 * wrong times.
 */
#include <gtest/gtest.h>

#include "platform/rtl/DateUtils.h"

namespace {

// Milliseconds are fixed at 0, so cases that need 999 ms call EncodeDateTime themselves.
TDateTime At(Word y, Word m, Word d, Word h = 0, Word n = 0, Word s = 0) { return EncodeDateTime(y, m, d, h, n, s, 0); }

TEST(DateUtils, PartsAndWeeks) {
  TDateTime v = At(2024, 2, 29, 13, 45, 30);
  EXPECT_EQ(YearOf(v), 2024);
  EXPECT_EQ(MonthOf(v), 2);
  EXPECT_EQ(DayOf(v), 29);
  EXPECT_EQ(HourOf(v), 13);
  EXPECT_EQ(MinuteOf(v), 45);
  EXPECT_EQ(SecondOf(v), 30);
  EXPECT_EQ(DateOf(v), EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(TimeOf(v), EncodeTime(13, 45, 30, 0));
  EXPECT_EQ(DaysInMonth(v), 29);
  EXPECT_EQ(DaysInYear(v), 366);
  // isoDay runs from Monday 1 to Sunday 7, and a week belongs to the year that holds its Thursday.
  // So Sunday 2021-01-03 is still in week 53 of 2020, while Monday 2024-12-30 already opens week 1
  // of 2025.
  struct Case {
    Word y, m, d;
    Word isoDay, dayOfYear, week;
  } cases[] = {
      {2024, 2, 29, 4, 60, 9},   {2021, 1, 3, 7, 3, 53}, {2021, 1, 4, 1, 4, 1},
      {2024, 12, 30, 1, 365, 1}, {2026, 12, 31, 4, 365, 53}, {2023, 1, 1, 7, 1, 52},
  };
  for (const auto& c : cases) {
    TDateTime d = EncodeDate(c.y, c.m, c.d);
    EXPECT_EQ(DayOfTheWeek(d), c.isoDay) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(DayOfTheYear(d), c.dayOfYear) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(WeekOfTheYear(d), c.week) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(StartOfTheMonth(v), EncodeDate(2024, 2, 1));
  EXPECT_EQ(DateOf(EndOfTheMonth(v)), EncodeDate(2024, 2, 29));
  // The end of the month lies inside its last day, not on the midnight that follows.
  EXPECT_EQ(MilliSecondOf(EndOfTheMonth(v)), 999);
  EXPECT_THROW(EncodeDateTime(2024, 2, 30, 0, 0, 0, 0), EConvertError);
}

// Steps must follow the calendar, not the raw number. 1899-12-29 06:00 is -1.25; adding 1 gives
// -0.25, whereas 06:00 on the next day is stored as 0.25. Likewise 1.25 minus 3 is -1.75, which
// reads as 18:00 on the 29th instead of 06:00 on the 28th (-2.25).
TEST(DateUtils, StepsWorkOnBothSidesOfTheEpoch) {
  struct Case {
    TDateTime from;
    int days;
    TDateTime expected;
  } cases[] = {
      {At(2024, 2, 28, 6), 1, At(2024, 2, 29, 6)},
      {At(2024, 3, 1, 6), -1, At(2024, 2, 29, 6)},
      {At(1899, 12, 29, 6), 1, At(1899, 12, 30, 6)},
      {At(1899, 12, 31, 6), -3, At(1899, 12, 28, 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(IncDay(c.from, c.days), c.expected) << c.from;
  EXPECT_EQ(IncHour(At(1899, 12, 30, 2), -3), At(1899, 12, 29, 23));
  EXPECT_EQ(IncMinute(At(2024, 12, 31, 23, 59), 1), At(2025, 1, 1));
  EXPECT_EQ(IncSecond(At(2024, 1, 1), -1), At(2023, 12, 31, 23, 59, 59));
  EXPECT_EQ(IncWeek(At(2024, 1, 1), 2), At(2024, 1, 15));
  // 2025 has no 29 February, so the day is cut to the 28th instead of running over into March.
  EXPECT_EQ(IncYear(At(2024, 2, 29), 1), At(2025, 2, 28));
}

// Counts are whole units without a sign: the first two rows swap their ends and expect the same
// numbers. From 2020-02-29 to 2024-02-29 there are 1461 days, exactly 4 * 365.25, which gives a
// full 4 years and 48 months.
TEST(DateUtils, Between) {
  struct Case {
    TDateTime a, b;
    int days, months, years;
    int64_t hours;
  } cases[] = {
      // Months of 30.4375 days: two calendar months of 60 days are one.
      {At(2024, 1, 1), At(2024, 3, 1), 60, 1, 0, 1440},
      {At(2024, 3, 1), At(2024, 1, 1), 60, 1, 0, 1440},
      {At(2024, 1, 31), At(2024, 2, 29), 29, 0, 0, 696},  // month end to month end
      {At(2024, 1, 30), At(2024, 2, 28), 29, 0, 0, 696},
      {At(2024, 1, 1, 12), At(2024, 1, 2, 11), 0, 0, 0, 23},
      {At(2020, 2, 29), At(2024, 2, 29), 1461, 48, 4, 35064},
      {At(1899, 12, 29, 18), At(1899, 12, 30, 6), 0, 0, 0, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysBetween(c.a, c.b), c.days) << c.a << " " << c.b;
    EXPECT_EQ(MonthsBetween(c.a, c.b), c.months) << c.a << " " << c.b;
    EXPECT_EQ(YearsBetween(c.a, c.b), c.years) << c.a << " " << c.b;
    EXPECT_EQ(HoursBetween(c.a, c.b), c.hours) << c.a << " " << c.b;
  }
  EXPECT_EQ(CompareDate(At(2024, 1, 1, 23), At(2024, 1, 1, 1)), 0);
  // As raw numbers these are -1.75 and -1.25, so a plain comparison would put 18:00 first.
  EXPECT_EQ(CompareDateTime(At(1899, 12, 29, 18), At(1899, 12, 29, 6)), 1);
  EXPECT_EQ(CompareTime(At(2024, 1, 1, 1), At(2020, 1, 1, 2)), -1);
  EXPECT_TRUE(IsSameDay(At(2024, 1, 1, 23), At(2024, 1, 1)));
}

TEST(DateUtils, MonthsAndYearsAreApproximateSpans) {
  struct Case {
    TDateTime a, b;
    int months, years;
  } cases[] = {
      {At(2025, 2, 1), At(2025, 3, 1), 0, 0},  // 28 days
      {At(2024, 2, 1), At(2024, 3, 1), 0, 0},  // 29 days
      {At(2024, 1, 1), At(2024, 1, 31), 0, 0},
      // One month is 30 days 10:30 hours.
      {At(2024, 1, 1), EncodeDateTime(2024, 1, 31, 10, 29, 59, 999), 0, 0},
      {At(2024, 1, 1), At(2024, 1, 31, 10, 30), 1, 0},
      {At(2024, 1, 31, 10, 30), At(2024, 1, 1), 1, 0},
      {At(2024, 2, 29), At(2025, 2, 28), 11, 0},  // 365 days
      {At(2024, 2, 29), At(2025, 3, 1), 12, 1},   // 366 days
      // One year is 365 days 6 hours, twelve months exactly.
      {At(2023, 1, 1), EncodeDateTime(2024, 1, 1, 5, 59, 59, 999), 11, 0},
      {At(2023, 1, 1), At(2024, 1, 1, 6), 12, 1},
      {At(2021, 1, 1), At(2021, 1, 1), 0, 0},
      {At(1999, 12, 31), At(2024, 12, 31), 300, 25},  // 9132 days: 300.02 months, 25.002 years
      // Before and across 1899-12-30 the distance is the calendar one.
      {At(1899, 12, 1), At(1900, 1, 1), 1, 0},
      {At(1898, 12, 30), At(1899, 12, 30, 6), 12, 1},
      {At(1898, 12, 30), At(1899, 12, 30, 5), 11, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MonthsBetween(c.a, c.b), c.months) << c.a << " " << c.b;
    EXPECT_EQ(YearsBetween(c.a, c.b), c.years) << c.a << " " << c.b;
    // The span cut to int must equal the whole count, so both need the same unit length. For 366
    // days that is 366 / 30.4375 = 12.02 months and 366 / 365.25 = 1.002 years.
    EXPECT_EQ(static_cast<int>(MonthSpan(c.a, c.b)), c.months) << c.a << " " << c.b;
    EXPECT_EQ(static_cast<int>(YearSpan(c.a, c.b)), c.years) << c.a << " " << c.b;
  }
}

TEST(DateUtils, SpansAndWholeUnitsAcrossTheEpoch) {
  // Before 1899-12-30 the fraction of a TDateTime counts away from zero: 1899-12-29 18:00 is
  // -1.75, so the raw difference to 1899-12-30 06:00 (0.25) would be two days, not half a day.
  struct Case {
    TDateTime a, b;
    double days;
    int wholeDays, wholeWeeks;
  } cases[] = {
      {At(1899, 12, 29, 18), At(1899, 12, 30, 6), 0.5, 0, 0},
      {At(1899, 12, 30, 6), At(1899, 12, 29, 18), 0.5, 0, 0},
      {At(1899, 12, 28, 18), At(1899, 12, 29, 6), 0.5, 0, 0},  // -2.75 and -1.25
      {At(1899, 12, 28, 6), At(1900, 1, 1, 18), 4.5, 4, 0},
      {At(1899, 12, 23, 12), At(1899, 12, 30, 12), 7, 7, 1},
      {At(1899, 12, 23, 12), At(1899, 12, 30, 11), 7 - 1.0 / 24, 6, 0},
      {At(1899, 12, 16, 12), At(1899, 12, 30, 11), 14 - 1.0 / 24, 13, 1},
      {At(1899, 12, 16, 12), At(1899, 12, 30, 12), 14, 14, 2},
      {At(1899, 12, 30), At(1899, 12, 30), 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DaySpan(c.a, c.b), c.days) << c.a << " " << c.b;
    // The other units are the day distance times a fixed factor, so one days value per row is
    // enough for them.
    EXPECT_DOUBLE_EQ(WeekSpan(c.a, c.b), c.days / 7) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(HourSpan(c.a, c.b), c.days * 24) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(MinuteSpan(c.a, c.b), c.days * 1440) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(SecondSpan(c.a, c.b), c.days * 86400) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(MilliSecondSpan(c.a, c.b), c.days * 86400000) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(MonthSpan(c.a, c.b), c.days / 30.4375) << c.a << " " << c.b;
    EXPECT_DOUBLE_EQ(YearSpan(c.a, c.b), c.days / 365.25) << c.a << " " << c.b;
    EXPECT_EQ(DaysBetween(c.a, c.b), c.wholeDays) << c.a << " " << c.b;
    // Whole weeks are cut, not rounded: 13 days 23 hours is 1.99 weeks and counts as 1.
    EXPECT_EQ(WeeksBetween(c.a, c.b), c.wholeWeeks) << c.a << " " << c.b;
  }
  // The first value is just above -2, so a raw subtraction would give nearly two days.
  EXPECT_DOUBLE_EQ(MilliSecondSpan(EncodeDateTime(1899, 12, 29, 23, 59, 59, 999), At(1899, 12, 30)), 1);
}

}  // namespace
