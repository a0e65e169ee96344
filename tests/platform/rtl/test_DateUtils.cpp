#include <gtest/gtest.h>

#include "platform/rtl/DateUtils.h"

namespace {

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
  EXPECT_EQ(MilliSecondOf(EndOfTheMonth(v)), 999);
  EXPECT_THROW(EncodeDateTime(2024, 2, 30, 0, 0, 0, 0), EConvertError);
}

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
  EXPECT_EQ(IncYear(At(2024, 2, 29), 1), At(2025, 2, 28));
}

TEST(DateUtils, Between) {
  struct Case {
    TDateTime a, b;
    int days, months, years;
    int64_t hours;
  } cases[] = {
      {At(2024, 1, 1), At(2024, 3, 1), 60, 2, 0, 1440},
      {At(2024, 3, 1), At(2024, 1, 1), 60, 2, 0, 1440},
      {At(2024, 1, 31), At(2024, 2, 29), 29, 1, 0, 696},  // month end to month end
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
  EXPECT_EQ(CompareDateTime(At(1899, 12, 29, 18), At(1899, 12, 29, 6)), 1);
  EXPECT_EQ(CompareTime(At(2024, 1, 1, 1), At(2020, 1, 1, 2)), -1);
  EXPECT_TRUE(IsSameDay(At(2024, 1, 1, 23), At(2024, 1, 1)));
}

}  // namespace
