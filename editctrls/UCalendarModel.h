// The month calendar's arithmetic, without a window: which day a grid cell holds and the
// cell of a day, the layout from measured text sizes, the cell under a point, the week
// labels of the rows, and the steps of the keys and the navigation buttons. Portable.
//
// The grid has seven columns (1 Monday ... 7 Sunday) and six rows; (0, 0) is no cell.
#pragma once

#include "platform/rtl/System.h"

struct TCalendarCell {
  int Column = 0, Row = 0;
  bool operator==(const TCalendarCell&) const = default;
  bool IsNone() const { return Column == 0 && Row == 0; }
};

struct TCalendarMonth {
  int Year = 0, Month = 0;
  int FirstColumn = 0;  // column of the 1st
  int Days = 0;         // length of the month

  // The day a cell holds, 0 when it holds none.
  int DayAt(int Column, int Row) const;
  TCalendarCell CellOf(int Day) const;
  bool RowHasDays(int Row) const;
};
TCalendarMonth CalendarMonthOf(TDateTime Date);

// The measured texts the layout is made of.
struct TCalendarMetrics {
  int Width99 = 0, Height99 = 0;  // "99"
  int HeightWg = 0;               // "Wg"
  int WeekColumnWidth = 63;       // "56. Woche " + 2
};

struct TCalendarLayout {
  int Margin = 2;
  TCalendarMetrics Metrics;
  int HeaderHeight() const;
  int FooterHeight() const { return Metrics.HeightWg + 2; }
  int GridWidth() const { return 14 * Metrics.Width99; }
  int GridHeight() const { return 6 * Metrics.Height99; }
  int WindowWidth() const;
  int WindowHeight() const;
  // Edges of a cell; the right and bottom edges belong to it for hit tests.
  void CellRect(int Column, int Row, int& Left, int& Top, int& Right, int& Bottom) const;
  // The first cell holding a day of Month whose rectangle contains the point, else none.
  TCalendarCell CellAt(const TCalendarMonth& Month, int X, int Y) const;
};

// The label of a row's week ("12. Woche": the ISO week of the row's last day) and whether
// that week belongs to another year than the month. False for a row without days.
bool CalendarWeekLabel(const TCalendarMonth& Month, int Row, AnsiString& Label, bool& OtherYear);

enum class TCalendarStep {
  MonthBack,
  MonthForward,
  YearBack,
  YearForward,
  DayBack,
  DayForward,
  WeekBack,
  WeekForward
};

// Date moved by Step: months and years keep the day of the month, clamped to the target
// month's length; the time of day stays. False (Result untouched) when the step leaves the
// years 1 to 9999.
bool CalendarStep(TDateTime Date, TCalendarStep Step, TDateTime& Result);
// The given day of Date's month and year, the time of day kept.
TDateTime CalendarWithDay(TDateTime Date, int Day);
