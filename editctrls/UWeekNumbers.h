// Week numbers of a date: weeks by a week-definition value (ISO 8601 by default) and weeks
// of a year that begins on 6 April. Portable.
//
// A definition below 256 holds the least number of days of the new year the first week
// must contain in its high nibble (1 to 7) and the week's first day in its low nibble
// (1 Monday ... 7 Sunday); 0x41 is ISO 8601 and 0 stands for it. 0x100 to 0x1FF count
// weeks from 6 April. Anything else is invalid.
#pragma once

#include <cstdint>

#include "platform/rtl/System.h"

constexpr uint32_t WeekDefinitionIso = 0x41;

// Week-date texts: compact and extended year-week, with and without the day in the week.
extern const char* const WeekFormatCompact;      // "%.4dW%.2d"
extern const char* const WeekFormatExtended;     // "%.4d-W%.2d"
extern const char* const WeekDayFormatCompact;   // "%.4dW%.2d%.1d"
extern const char* const WeekDayFormatExtended;  // "%.4d-W%.2d-%.1d"

// Replaces 0 by the ISO definition; EConvertError "%.8x ist keine gültige
// Wochen-Definition." for an invalid one.
void CheckWeekDefinition(uint32_t& Definition);

// The week-based year, the week (from 1) and the day within the week (1 = the week's
// first day) of Date. At the ends of the calendar the year may be 0 or 10000.
void DecodeWeek(int& Year, int& Week, int& DayOfWeek, TDateTime Date, uint32_t Definition);
