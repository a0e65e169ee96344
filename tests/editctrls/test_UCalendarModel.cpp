// The month calendar's arithmetic: cells and days both ways, week labels, layout, the cell
// under a point, and the steps of keys and buttons.
#include <gtest/gtest.h>

#include <vector>

#include "editctrls/UCalendarModel.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(CalendarModel, FirstColumnAndDaysBothWays) {
  struct Case {
    Word y, m;
    int firstColumn, days;
  } cases[] = {
      {2024, 1, 1, 31},  // starts on a Monday
      {2024, 9, 7, 30},  // starts on a Sunday
      {2021, 2, 1, 28},  // four whole rows
      {2024, 2, 4, 29}, {2021, 1, 5, 31}, {1, 1, 1, 31}, {9999, 12, 3, 31},
  };
  for (const auto& c : cases) {
    // The 15th is passed to show that any day will do: the result describes the whole month.
    TCalendarMonth month = CalendarMonthOf(EncodeDate(c.y, c.m, 15));
    EXPECT_EQ(month.FirstColumn, c.firstColumn) << c.y << "-" << c.m;
    EXPECT_EQ(month.Days, c.days) << c.y << "-" << c.m;
    int seen = 0;
    for (int row = 1; row <= 6; ++row) {
      for (int column = 1; column <= 7; ++column) {
        // DayAt gives 0 for a cell before the first or after the last day of the month.
        const int day = month.DayAt(column, row);
        if (day == 0) continue;
        ++seen;
        EXPECT_EQ(month.CellOf(day), (TCalendarCell{column, row})) << c.y << "-" << c.m << " day " << day;
        // The grid's columns are the days of the week from Monday.
        EXPECT_EQ(DayOfTheWeek(EncodeDate(c.y, c.m, static_cast<Word>(day))), column);
      }
    }
    // Each filled cell was matched with CellOf, so no day can appear twice. A count equal to Days
    // therefore means that every day has its cell.
    EXPECT_EQ(seen, c.days) << c.y << "-" << c.m;
  }
  TCalendarMonth february = CalendarMonthOf(EncodeDate(2021, 2, 1));
  // February 2021 starts on a Monday and has 28 days, which fill rows 1 to 4 exactly.
  EXPECT_TRUE(february.RowHasDays(4));
  EXPECT_FALSE(february.RowHasDays(5));
  EXPECT_FALSE(february.RowHasDays(6));
  // Day numbers outside 1 to Days have no cell, and CellOf answers with the empty one.
  EXPECT_TRUE(february.CellOf(0).IsNone());
  EXPECT_TRUE(february.CellOf(29).IsNone());
}

// Week numbers follow the ISO rule, so a row can belong to the neighbouring year. Row 6 of
// December 2024 holds the 30th and 31st, which are in week 1 of 2025, and otherYear is set.
TEST(CalendarModel, WeekLabelsAndOtherYears) {
  struct Case {
    Word y, m;
    int row;
    const char* label;  // nullptr: no days in the row
    bool otherYear;
  } cases[] = {
      {2021, 1, 1, "53. Woche", true},  // 1 to 3 January 2021 are in 2020's last week
      {2021, 1, 2, "1. Woche", false}, {2024, 12, 6, "1. Woche", true}, {2021, 2, 1, "5. Woche", false},
      {2021, 2, 4, "8. Woche", false}, {2021, 2, 5, nullptr, false},    {2021, 2, 6, nullptr, false},
  };
  for (const auto& c : cases) {
    AnsiString label = "unchanged";
    bool other = false;
    const bool has = CalendarWeekLabel(CalendarMonthOf(EncodeDate(c.y, c.m, 1)), c.row, label, other);
    EXPECT_EQ(has, c.label != nullptr) << c.y << "-" << c.m << " row " << c.row;
    // For a row without days only the return value counts; label and other are not compared.
    if (!c.label) continue;
    EXPECT_EQ(label, c.label) << c.y << "-" << c.m << " row " << c.row;
    EXPECT_EQ(other, c.otherYear) << c.y << "-" << c.m << " row " << c.row;
  }
}

TEST(CalendarModel, LayoutFromMeasuredTexts) {
  TCalendarLayout layout;
  layout.Metrics = {12, 13, 13, 60};
  EXPECT_EQ(layout.HeaderHeight(), 16);  // never lower than the buttons
  EXPECT_EQ(layout.FooterHeight(), 15);
  // The width is two frames of 2, seven columns of 2 * 12 and the week column of 60, together 232.
  EXPECT_EQ(layout.WindowWidth(), 2 * 2 + 14 * 12 + 60);
  EXPECT_EQ(layout.WindowHeight(), 13 + 6 * 13 + 16 + 15 + 2 * 2 + 5);
  int l, t, r, b;
  layout.CellRect(1, 1, l, t, r, b);
  EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{62, 34, 86, 47}));
  // Cells are 24 wide and 13 high, so from cell (1, 1) this one lies 6 * 24 to the right, 62 + 144
  // = 206, and 5 * 13 down, 34 + 65 = 99.
  layout.CellRect(7, 6, l, t, r, b);
  EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{206, 99, 230, 112}));
  TCalendarLayout large = layout;
  // The taller text lifts the header above its lower limit of 16.
  large.Metrics.HeightWg = 20;
  EXPECT_EQ(large.HeaderHeight(), 22);
}

TEST(CalendarModel, CellUnderAPoint) {
  TCalendarLayout layout;
  layout.Metrics = {12, 13, 13, 60};
  TCalendarMonth monday = CalendarMonthOf(EncodeDate(2024, 1, 1));    // 1st in column 1
  TCalendarMonth tuesday = CalendarMonthOf(EncodeDate(2024, 10, 1));  // 1st in column 2
  struct Case {
    // The rows refer to the two months above instead of copying them, so those must outlive the
    // table.
    const TCalendarMonth& month;
    int x, y;
    TCalendarCell cell;
  } cases[] = {
      {monday, 62, 34, {1, 1}},  {monday, 70, 40, {1, 1}},
      {monday, 86, 40, {1, 1}},                             // a shared edge belongs to the first cell
      {tuesday, 86, 40, {2, 1}},                            // ... unless that one holds no day
      {tuesday, 70, 40, {0, 0}}, {monday, 61, 40, {0, 0}},  // the week column
      {monday, 231, 40, {0, 0}}, {monday, 62, 99, {1, 5}},  // row 6 of January is empty
      {monday, 62, 100, {0, 0}},
  };
  // Cell edges count as inside on both sides. At y = 99 rows 5 and 6 meet and row 5 gets the
  // point; at 100 only the empty row 6 is left, so there is no cell.
  for (const auto& c : cases)
    EXPECT_EQ(layout.CellAt(c.month, c.x, c.y), c.cell)
        << c.x << "," << c.y << " first " << c.month.FirstColumn;
}

// Month and year steps cut the day to the length of the target month: 31 January 2024 goes to 29
// February. Steps that would leave the years 1 to 9999 are refused.
TEST(CalendarModel, StepsClampAndStayWithinTheCalendar) {
  using S = TCalendarStep;
  struct Case {
    Word y, m, d;
    S step;
    // Year 0 is free to mean "no step" because the calendar starts at year 1.
    Word ry, rm, rd;  // 0: no step
  } cases[] = {
      {2024, 1, 31, S::MonthForward, 2024, 2, 29}, {2024, 2, 29, S::YearForward, 2025, 2, 28},
      {2024, 3, 31, S::MonthBack, 2024, 2, 29},    {2024, 1, 15, S::MonthBack, 2023, 12, 15},
      {2024, 2, 29, S::YearBack, 2023, 2, 28},     {2023, 12, 31, S::DayForward, 2024, 1, 1},
      {2024, 3, 1, S::DayBack, 2024, 2, 29},       {2024, 12, 28, S::WeekForward, 2025, 1, 4},
      {2024, 1, 3, S::WeekBack, 2023, 12, 27},     {9999, 12, 31, S::DayForward, 0, 0, 0},
      {9999, 12, 15, S::MonthForward, 0, 0, 0},    {9999, 1, 1, S::YearForward, 0, 0, 0},
      {9999, 12, 25, S::WeekForward, 0, 0, 0},     {1, 1, 1, S::DayBack, 0, 0, 0},
      {1, 1, 31, S::MonthBack, 0, 0, 0},           {1, 12, 31, S::YearBack, 0, 0, 0},
      {1, 1, 1, S::YearForward, 2, 1, 1},          {9999, 11, 30, S::MonthForward, 9999, 12, 30},
  };
  for (const auto& c : cases) {
    const TDateTime start = EncodeDateTime(c.y, c.m, c.d, 13, 30, 0, 0);
    // 42 is a marker: a refused step must return false and leave the result untouched.
    TDateTime result = 42;
    const bool moved = CalendarStep(start, c.step, result);
    EXPECT_EQ(moved, c.ry != 0) << c.y << "-" << c.m << "-" << c.d << " step " << static_cast<int>(c.step);
    if (c.ry == 0) {
      EXPECT_EQ(result, 42);
      continue;
    }
    // The time 13:30 must survive the step. CompareDateTime is used because TDateTime is a
    // floating-point number, and computed values may differ in the last bits.
    EXPECT_EQ(CompareDateTime(result, EncodeDateTime(c.ry, c.rm, c.rd, 13, 30, 0, 0)), 0)
        << c.y << "-" << c.m << "-" << c.d << " step " << static_cast<int>(c.step);
  }
  // Dates in 1850 lie before the zero day of TDateTime, 30 December 1899, and are negative
  // numbers. Changing the day from 9 to 21 must keep 6:00 there as well.
  EXPECT_EQ(CompareDateTime(CalendarWithDay(EncodeDateTime(1850, 3, 9, 6, 0, 0, 0), 21),
                            EncodeDateTime(1850, 3, 21, 6, 0, 0, 0)),
            0);
}

}  // namespace
