// Month arithmetic and the date placeholder texts, with the format settings pinned and the
// clock injected.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/UCanonical.h"
#include "platform/rtl/DateUtils.h"

namespace {

// "yyyy-mm-dd hh:nn:ss" both ways, so that the cases read as dates.
TDateTime At(const char* text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  return EncodeDateTime(y, mo, d, h, mi, s, 0);
}
AnsiString Show(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }

// Whole months move first, with the day clamped once to the target month: 3 months from 31 January
// give 30 April, not the 28th by way of February. The fraction then adds days: 1.5 months from 31
// January 2023 go to 28 February and 15 days on to 15 March, and 0.25 months are 7.5 days, which
// also moves the time by 12 hours.
TEST(AddMonthsEx, MovesByMonthsClampsTheDayAndKeepsTheTime) {
  // Day 0 of a TDateTime is 1899-12-30. Earlier dates are negative, yet their fraction still
  // counts forward from midnight: 1899-11-15 06:00 is -45.25. Plain addition across day 0 would
  // therefore shift the time of day, which the 1899 cases would show.
  const struct {
    double months;
    const char* from;
    const char* expected;
  } cases[] = {
      // the day clamped to the target month
      {1, "2023-01-31 00:00:00", "2023-02-28 00:00:00"},
      {1, "2024-01-31 00:00:00", "2024-02-29 00:00:00"},
      {-1, "2023-03-31 00:00:00", "2023-02-28 00:00:00"},
      {3, "2023-01-31 00:00:00", "2023-04-30 00:00:00"},
      {-1, "2023-10-31 00:00:00", "2023-09-30 00:00:00"},
      {-2, "2023-01-15 00:00:00", "2022-11-15 00:00:00"},
      // December and January from both sides
      {1, "2023-12-15 00:00:00", "2024-01-15 00:00:00"},
      {-1, "2024-01-15 00:00:00", "2023-12-15 00:00:00"},
      {-1, "2023-12-15 00:00:00", "2023-11-15 00:00:00"},
      {1, "2023-11-15 00:00:00", "2023-12-15 00:00:00"},
      {11, "2023-01-15 00:00:00", "2023-12-15 00:00:00"},
      {-12, "2023-12-15 00:00:00", "2022-12-15 00:00:00"},
      {-11, "2023-12-15 00:00:00", "2023-01-15 00:00:00"},
      // thirteen and twenty-four months both ways
      {13, "2023-01-15 00:00:00", "2024-02-15 00:00:00"},
      {-13, "2023-01-15 00:00:00", "2021-12-15 00:00:00"},
      {13, "2023-12-31 00:00:00", "2025-01-31 00:00:00"},
      {-13, "2023-03-31 00:00:00", "2022-02-28 00:00:00"},
      {24, "2023-12-15 00:00:00", "2025-12-15 00:00:00"},
      {-24, "2023-12-15 00:00:00", "2021-12-15 00:00:00"},
      {-24, "2023-01-15 00:00:00", "2021-01-15 00:00:00"},
      {24, "2023-05-31 00:00:00", "2025-05-31 00:00:00"},
      // a year from 29 February
      {12, "2024-02-29 00:00:00", "2025-02-28 00:00:00"},
      {-12, "2024-02-29 00:00:00", "2023-02-28 00:00:00"},
      {48, "2024-02-29 00:00:00", "2028-02-29 00:00:00"},
      // the fraction counts 30 days per month, both ways
      {0.5, "2023-05-10 00:00:00", "2023-05-25 00:00:00"},
      {-0.5, "2023-05-25 00:00:00", "2023-05-10 00:00:00"},
      {1.5, "2023-01-31 00:00:00", "2023-03-15 00:00:00"},
      {-1.5, "2023-03-31 00:00:00", "2023-02-13 00:00:00"},
      {0.25, "2023-05-10 06:00:00", "2023-05-17 18:00:00"},
      // the time of day stays, before 1899-12-30 too
      {1, "2023-01-31 13:45:30", "2023-02-28 13:45:30"},
      {-1, "2023-01-01 23:59:59", "2022-12-01 23:59:59"},
      {1, "1899-11-15 06:00:00", "1899-12-15 06:00:00"},
      {2, "1899-11-30 18:30:00", "1900-01-30 18:30:00"},
      {0, "2023-06-30 12:00:00", "2023-06-30 12:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(AddMonthsEx(c.months, At(c.from))), c.expected) << c.months << " from " << c.from;
}

TEST(AddMonthsEx, LeapYearsAndDateParts) {
  // Full centuries are leap years only if 400 divides them: 1600 and 2000 are, 1900 and 2100 are
  // not.
  const struct {
    int year;
    bool leap;
  } years[] = {{1900, false}, {2000, true}, {2024, true}, {2023, false}, {2100, false}, {1600, true}};
  for (const auto& y : years) EXPECT_EQ(IsLeapYearEx(y.year), y.leap) << y.year;
  EXPECT_EQ(YearOfDate(At("1899-11-15 06:00:00")), 1899);
  EXPECT_EQ(MonthOfDate(At("1899-11-15 06:00:00")), 11);
  EXPECT_EQ(YearOfDate(At("2024-02-29 23:00:00")), 2024);
  EXPECT_EQ(MonthOfDate(At("2024-02-29 23:00:00")), 2);
}

// German format settings whatever the test before left, and a clock of the test's.
class DatePlaceholderTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = FormatSettings;
    FormatSettings = TFormatSettings();
    // Fixes "now", which [Zeit] and the date 0 use, so that the expected texts do not depend on
    // the day of the run.
    SetClock([] { return At("2026-03-05 08:09:10"); });
  }
  void TearDown() override {
    // The clock belongs to the process like the format settings, so the test's own must not stay
    // behind.
    SetClock(nullptr);
    FormatSettings = saved_;
  }
  TFormatSettings saved_;
};

TEST_F(DatePlaceholderTest, EachPlaceholderOfAJanuaryDate) {
  // A January date makes the previous month cross the year: [LMonatJahr] has to give Dezember
  // 2022, not Dezember 2023. Placeholders are matched with their case, so "[datum]" gives an empty
  // text just like an unknown one.
  const TDateTime january = At("2023-01-15 10:20:30");
  const struct {
    const char* placeholder;
    const char* text;
  } cases[] = {
      {"[Datum]", "15.01.2023"},
      {"[AMonat]", "Januar"},
      {"[LMonat]", "Dezember"},
      {"[NMonat]", "Februar"},
      {"[AMonatJahr]", "Januar 2023"},
      {"[LMonatJahr]", "Dezember 2022"},
      {"[NMonatJahr]", "Februar 2023"},
      {"[Jahr]", "2023"},
      {"[LJahr]", "2022"},
      {"[NJahr]", "2024"},
      {"[Zeit]", "08:09:10"},  // the clock's time, not the date's
      {"[Unbekannt]", ""},
      {"[datum]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DatePlaceholderText(c.placeholder, january), c.text) << c.placeholder;
  // The table offers exactly the placeholders that give a text.
  for (const TPlaceholderItem& item : DatePlaceholders)
    EXPECT_FALSE(DatePlaceholderText(item.Placeholder, january).empty()) << item.Placeholder;
}

// Date 0 takes the clock's 5 March 2026, so the last month is Februar 2026 and the next year 2027.
// Within a longer text an unknown placeholder such as [x] stays as it stands, whereas
// DatePlaceholderText alone gives an empty text for one. The last case has two placeholders side
// by side, and both must be replaced.
TEST_F(DatePlaceholderTest, DateZeroIsNowAndMonthNamesAreTheGermanOnes) {
  EXPECT_EQ(DatePlaceholderText("[AMonat]", 0), "M\xE4rz");
  EXPECT_EQ(DatePlaceholderText("[LMonatJahr]", 0), "Februar 2026");
  EXPECT_EQ(DatePlaceholderText("[Datum]", 0), "05.03.2026");
  EXPECT_EQ(ReplaceDatePlaceholders("Stand [Datum], [Zeit]; Abrechnung [LMonatJahr] / [NJahr] [x]", 0),
            "Stand 05.03.2026, 08:09:10; Abrechnung Februar 2026 / 2027 [x]");
  EXPECT_EQ(ReplaceDatePlaceholders("[AMonat][AMonat]", At("2023-12-01 00:00:00")), "DezemberDezember");
}

TEST_F(DatePlaceholderTest, DatesAndTimesFollowTheProcessFormats) {
  // In a date format "/" stands for DateSeparator, so with "-" set below, this format prints
  // 2023-01-15.
  ShortDateFormat = "yyyy/mm/dd";
  DateSeparator = '-';
  // "nn" are the minutes, and the time still comes from the clock: 08:09:10 prints as 08.09,
  // although the date handed in says 10:20:30.
  LongTimeFormat = "hh.nn";
  // The month names are counted from 1, so 12 is December, which [LMonatJahr] reaches from the
  // January date. TearDown restores the name along with the other settings.
  LongMonthNames[12] = "Christmonat";
  EXPECT_EQ(DatePlaceholderText("[Datum]", At("2023-01-15 10:20:30")), "2023-01-15");
  EXPECT_EQ(DatePlaceholderText("[Zeit]", At("2023-01-15 10:20:30")), "08.09");
  EXPECT_EQ(DatePlaceholderText("[LMonatJahr]", At("2023-01-15 10:20:30")), "Christmonat 2022");
}

}  // namespace
