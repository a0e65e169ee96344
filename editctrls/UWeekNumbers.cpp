#include "editctrls/UWeekNumbers.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

const char* const WeekFormatCompact = "%.4dW%.2d";
const char* const WeekFormatExtended = "%.4d-W%.2d";
const char* const WeekDayFormatCompact = "%.4dW%.2d%.1d";
const char* const WeekDayFormatExtended = "%.4d-W%.2d-%.1d";

namespace {

// Julian day numbers of civil dates and back, in plain integers so that a reference day
// just beyond year 9999 (or before year 1) still has a year.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t JulianDayOf(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe + 1721120;  // day 0 of the era count is 1 March of year 0
}

int YearOfJulianDay(int64_t jdn) {
  int64_t z = jdn - 1721120;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool IsAprilYear(uint32_t Definition) { return Definition >= 0x100 && Definition <= 0x1FF; }

}  // namespace

void CheckWeekDefinition(uint32_t& Definition) {
  if (Definition == 0) Definition = WeekDefinitionIso;
  if (IsAprilYear(Definition)) return;
  uint32_t minDays = Definition >> 4, firstDay = Definition & 0xF;
  if (Definition < 0x100 && minDays >= 1 && minDays <= 7 && firstDay >= 1 && firstDay <= 7) return;
  throw EConvertError(Format("%.8x ist keine gültige Wochen-Definition.", {Definition}));
}

void DecodeWeek(int& Year, int& Week, int& DayOfWeek, TDateTime Date, uint32_t Definition) {
  CheckWeekDefinition(Definition);
  int64_t day = JulianDayNumber(Date);
  if (IsAprilYear(Definition)) {
    int year = YearOfJulianDay(day);
    if (day < JulianDayOf(year, 4, 6)) --year;
    int64_t n = day - JulianDayOf(year, 4, 6);
    Year = year;
    Week = static_cast<int>(n / 7 + 1);
    DayOfWeek = static_cast<int>(n % 7 + 1);
    return;
  }
  int minDays = static_cast<int>(Definition >> 4), firstDay = static_cast<int>(Definition & 0xF);
  // Julian day 0 is a Monday, so jdn mod 7 counts from Monday.
  int d = static_cast<int>((day + 1 - firstDay) % 7 + 1);
  // The day of this week that decides its year (for ISO 8601 the Thursday).
  int64_t reference = day - (d - 1) + (7 - minDays);
  Year = YearOfJulianDay(reference);
  Week = static_cast<int>((reference - JulianDayOf(Year, 1, 1)) / 7 + 1);
  DayOfWeek = d;
}
