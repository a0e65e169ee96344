/*
 * Compares week calculations with tables of dates, then checks which definitions are refused and
 * how week dates are written as text. DecodeWeek returns year, week and day through its first
 * three arguments. CheckWeekDefinition may rewrite the definition passed to it, so 0 comes back as
 * 0x41. Both throw EConvertError for a definition that is not valid. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "editctrls/UWeekNumbers.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(WeekNumbers, DecodeWeekByDefinition) {
  struct Case {
    Word y, m, d;
    uint32_t definition;
    int year, week, day;
  } cases[] = {
      // ISO 8601, also as 0: the year of the week's Thursday.
      {2021, 1, 1, 0, 2020, 53, 5},
      {2021, 1, 1, 0x41, 2020, 53, 5},
      {2021, 1, 4, 0x41, 2021, 1, 1},
      {2024, 12, 30, 0x41, 2025, 1, 1},
      {2026, 12, 31, 0x41, 2026, 53, 4},
      {2023, 1, 1, 0x41, 2022, 52, 7},
      // Sunday first, one day of the new year is enough: 1 January is always in week 1.
      {2021, 1, 1, 0x17, 2021, 1, 6},
      {2022, 1, 1, 0x17, 2022, 1, 7},
      {2022, 12, 31, 0x17, 2022, 53, 7},
      {2023, 1, 1, 0x17, 2023, 1, 1},
      // Monday first with a whole week, and with a single day.
      {2021, 1, 3, 0x71, 2020, 52, 7},
      {2021, 1, 4, 0x71, 2021, 1, 1},
      {2020, 12, 31, 0x11, 2021, 1, 4},
      // The year from 6 April, the low byte ignored.
      {2024, 4, 5, 0x100, 2023, 53, 2},
      {2024, 4, 6, 0x1FF, 2024, 1, 1},
      {2024, 4, 13, 0x100, 2024, 2, 1},
      {2025, 1, 1, 0x100, 2024, 39, 5},
      // The ends of the calendar.
      {1, 1, 1, 0x41, 1, 1, 1},
      {9999, 12, 31, 0x17, 10000, 1, 6},
  };
  // With 0x100, weeks count from 6 April itself, whatever its weekday: 5 April 2024 lies 365 days
  // after 6 April 2023, and 365 = 52 * 7 + 1 gives week 53, day 2.
  for (const auto& c : cases) {
    int year = -1, week = -1, day = -1;
    // The time is 18:00, so a result that rounds to the next day would show. The -1 start values
    // expose an output that was never set.
    DecodeWeek(year, week, day, EncodeDateTime(c.y, c.m, c.d, 18, 0, 0, 0), c.definition);
    EXPECT_EQ(year, c.year) << c.y << "-" << c.m << "-" << c.d << " def " << c.definition;
    EXPECT_EQ(week, c.week) << c.y << "-" << c.m << "-" << c.d << " def " << c.definition;
    EXPECT_EQ(day, c.day) << c.y << "-" << c.m << "-" << c.d << " def " << c.definition;
  }
}

TEST(WeekNumbers, DefinitionsAreCheckedWithTheValueInHex) {
  struct Case {
    uint32_t definition;
    const char* message;  // nullptr: valid
    uint32_t checked;
  } cases[] = {
      {0, nullptr, 0x41},
      {0x17, nullptr, 0x17},
      {0x150, nullptr, 0x150},
      {0x80, "00000080 ist keine gültige Wochen-Definition.", 0},
      {0x200, "00000200 ist keine gültige Wochen-Definition.", 0},
      {0x40, "00000040 ist keine gültige Wochen-Definition.", 0},
      {0x48, "00000048 ist keine gültige Wochen-Definition.", 0},
      {0x0A, "0000000A ist keine gültige Wochen-Definition.", 0},
      {0xFFFFFFFF, "FFFFFFFF ist keine gültige Wochen-Definition.", 0},
  };
  for (const auto& c : cases) {
    // A copy, because the check writes its result into the argument and the table is const.
    uint32_t value = c.definition;
    if (c.message == nullptr) {
      CheckWeekDefinition(value);
      EXPECT_EQ(value, c.checked);
      continue;
    }
    try {
      CheckWeekDefinition(value);
      ADD_FAILURE() << "no error for " << c.definition;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), AnsiString(c.message));
    }
    int y = 0, w = 0, d = 0;
    // The date is valid, so the error can only come from the definition.
    EXPECT_THROW(DecodeWeek(y, w, d, EncodeDate(2024, 1, 1), c.definition), EConvertError);
  }
}

TEST(WeekNumbers, WeekDateFormats) {
  // Years are padded to four digits and weeks to two; the day stays a single digit.
  EXPECT_EQ(Format(WeekFormatCompact, {2020, 53}), "2020W53");
  EXPECT_EQ(Format(WeekFormatExtended, {2021, 1}), "2021-W01");
  EXPECT_EQ(Format(WeekDayFormatCompact, {2020, 53, 5}), "2020W535");
  EXPECT_EQ(Format(WeekDayFormatExtended, {1, 1, 1}), "0001-W01-1");
}

}  // namespace
