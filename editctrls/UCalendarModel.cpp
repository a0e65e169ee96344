/*
 * Computes the month calendar without touching a window. A date is first turned into a
 * TCalendarMonth, whose first column and length fix the day of a grid cell; the layout then turns
 * cells into pixels and a point back into a cell. The steps work on the date itself, by month
 * index or by day number, and carry the time of day over. A caller therefore builds the month
 * again after a step before it asks for cells.
 */
#include "editctrls/UCalendarModel.h"

#include <algorithm>

#include "editctrls/UEditTools.h"
#include "editctrls/UWeekNumbers.h"
#include "platform/rtl/SysUtils.h"

int TCalendarMonth::DayAt(int Column, int Row) const {
  if (Column < 1 || Column > 7 || Row < 1 || Row > 6) return 0;
  // With the 1st in column 3, row 1 column 3 gives 0 + 3 - 3 + 1 = 1, and column 2 gives 0, which
  // is no day.
  const int day = (Row - 1) * 7 + Column - FirstColumn + 1;
  return day >= 1 && day <= Days ? day : 0;
}

TCalendarCell TCalendarMonth::CellOf(int Day) const {
  if (Day < 1 || Day > Days) return {};
  // The inverse of DayAt, counted from 0: with FirstColumn 3, day 31 gives n = 32, so column 5 of
  // row 5.
  const int n = Day + FirstColumn - 2;
  return {n % 7 + 1, n / 7 + 1};
}

// Testing both ends is enough: the first row reaches column 7 and later rows with days start in
// column 1.
bool TCalendarMonth::RowHasDays(int Row) const { return DayAt(1, Row) != 0 || DayAt(7, Row) != 0; }

TCalendarMonth CalendarMonthOf(TDateTime Date) {
  Word y, m, d;
  DecodeDate(Date, y, m, d);
  TCalendarMonth month;
  month.Year = y;
  month.Month = m;
  month.Days = DaysInMonthOf(y, m);
  // The platform's weekday counts from Sunday = 1; the grid from Monday.
  const int column = (DayOfWeek(EncodeDate(y, m, 1)) + 6) % 7;
  // Sunday gives (1 + 6) % 7 = 0 and becomes column 7; Monday gives 8 % 7 = 1.
  month.FirstColumn = column == 0 ? 7 : column;
  return month;
}

int TCalendarLayout::HeaderHeight() const { return std::max(Metrics.HeightWg + 2, 16); }

int TCalendarLayout::WindowWidth() const { return 2 * Margin + GridWidth() + Metrics.WeekColumnWidth; }

int TCalendarLayout::WindowHeight() const {
  return Metrics.HeightWg + GridHeight() + HeaderHeight() + FooterHeight() + 2 * Margin + 5;
}

void TCalendarLayout::CellRect(int Column, int Row, int& Left, int& Top, int& Right, int& Bottom) const {
  Left = Margin + Metrics.WeekColumnWidth + (2 * Column - 2) * Metrics.Width99;
  Right = Left + 2 * Metrics.Width99;
  Top = Metrics.HeightWg + HeaderHeight() + Margin + Metrics.Height99 * (Row - 1) + 3;
  Bottom = Top + Metrics.Height99;
}

TCalendarCell TCalendarLayout::CellAt(const TCalendarMonth& Month, int X, int Y) const {
  for (int row = 1; row <= 6; ++row) {
    for (int column = 1; column <= 7; ++column) {
      int l, t, r, b;
      CellRect(column, row, l, t, r, b);
      // Neighbouring cells share an edge; the earlier cell in row order wins it, unless it holds
      // no day.
      if (X >= l && X <= r && Y >= t && Y <= b && Month.DayAt(column, row) != 0) return {column, row};
    }
  }
  return {};
}

bool CalendarWeekLabel(const TCalendarMonth& Month, int Row, AnsiString& Label, bool& OtherYear) {
  if (!Month.RowHasDays(Row)) return false;
  int last = 0;
  for (int column = 7; column >= 1 && last == 0; --column) last = Month.DayAt(column, Row);
  int year, week, day;
  DecodeWeek(year, week, day, EncodeDate(Month.Year, Month.Month, last), WeekDefinitionIso);
  Label = IntToStr(week) + ". Woche";
  // The row of 1 to 3 January 2021 lies in week 53 of 2020, so it is marked.
  OtherYear = year != Month.Year;
  return true;
}

namespace {

// The date of a day with the time of day of Like.
TDateTime WithTimeOf(TDateTime Day, TDateTime Like) {
  TTimeStamp ts = DateTimeToTimeStamp(Day);
  ts.Time = DateTimeToTimeStamp(Like).Time;
  return TimeStampToDateTime(ts);
}

bool MonthsFrom(TDateTime Date, int Months, TDateTime& Result) {
  Word y, m, d;
  DecodeDate(Date, y, m, d);
  // Months are counted from year 0: January 2024 less one gives 24287, which is year 2023 and
  // month 12.
  const int index = y * 12 + (m - 1) + Months;
  const int year = index / 12, month = index % 12 + 1;
  if (year < 1 || year > 9999) return false;
  // 31 March back one month lands on the last of February; a step forward then gives that day in
  // March, not the 31st.
  const int day = std::min<int>(d, DaysInMonthOf(year, month));
  Result =
      WithTimeOf(EncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day)), Date);
  return true;
}

bool DaysFrom(TDateTime Date, int Days, TDateTime& Result) {
  TTimeStamp ts = DateTimeToTimeStamp(Date);
  // Day 1 is 1 January of year 1, day 3652059 is 31 December 9999.
  const int day = ts.Date + Days;
  if (day < 1 || day > 3652059) return false;
  ts.Date = day;
  Result = TimeStampToDateTime(ts);
  return true;
}

}  // namespace

bool CalendarStep(TDateTime Date, TCalendarStep Step, TDateTime& Result) {
  switch (Step) {
    case TCalendarStep::MonthBack:
      return MonthsFrom(Date, -1, Result);
    case TCalendarStep::MonthForward:
      return MonthsFrom(Date, 1, Result);
    case TCalendarStep::YearBack:
      return MonthsFrom(Date, -12, Result);
    case TCalendarStep::YearForward:
      return MonthsFrom(Date, 12, Result);
    case TCalendarStep::DayBack:
      return DaysFrom(Date, -1, Result);
    case TCalendarStep::DayForward:
      return DaysFrom(Date, 1, Result);
    case TCalendarStep::WeekBack:
      return DaysFrom(Date, -7, Result);
    case TCalendarStep::WeekForward:
      return DaysFrom(Date, 7, Result);
  }
  return false;
}

TDateTime CalendarWithDay(TDateTime Date, int Day) {
  Word y, m, d;
  // Day must exist in this month; it is not clamped here.
  DecodeDate(Date, y, m, d);
  return WithTimeOf(EncodeDate(y, m, static_cast<Word>(Day)), Date);
}
