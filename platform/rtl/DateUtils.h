// Calendar arithmetic on TDateTime beyond the basics of SysUtils.
#pragma once

#include "platform/rtl/SysUtils.h"

TDateTime DateOf(TDateTime value);  // midnight of the day
TDateTime TimeOf(TDateTime value);  // the time of day alone

Word YearOf(TDateTime value);
Word MonthOf(TDateTime value);
Word DayOf(TDateTime value);
Word HourOf(TDateTime value);
Word MinuteOf(TDateTime value);
Word SecondOf(TDateTime value);
Word MilliSecondOf(TDateTime value);
// ISO: Monday = 1 ... Sunday = 7.
Word DayOfTheWeek(TDateTime value);
Word DayOfTheYear(TDateTime value);  // 1 for 1 January
// ISO 8601 week of the year (1..53); the week of 1 January may belong to the previous year.
Word WeekOfTheYear(TDateTime value);
Word DaysInMonth(TDateTime value);
Word DaysInYear(TDateTime value);

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec,
                       TDateTime& value);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second,
                         Word msec);  // EConvertError
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& minute, Word& second,
                    Word& msec);
bool IsValidDate(Word year, Word month, Word day);

TDateTime StartOfTheMonth(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value);  // 23:59:59.999 of the last day
TDateTime StartOfTheYear(TDateTime value);
TDateTime EndOfTheYear(TDateTime value);

// Steps in calendar time; before 1899-12-30 the fraction counts away from zero, so these
// work on the millisecond time stamp rather than on the raw number.
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncWeek(TDateTime value, int weeks = 1);
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncHour(TDateTime value, int64_t hours = 1);
TDateTime IncMinute(TDateTime value, int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, int64_t msecs = 1);

// Whole units between two moments, always >= 0; a partial unit does not count. Months and
// years are not calendar ones but spans of ApproxDaysPerMonth and ApproxDaysPerYear days, so
// 1 February to 1 March is no month and 29 February 2024 to 28 February 2025 no year.
int64_t MilliSecondsBetween(TDateTime now, TDateTime then);
int64_t SecondsBetween(TDateTime now, TDateTime then);
int64_t MinutesBetween(TDateTime now, TDateTime then);
int64_t HoursBetween(TDateTime now, TDateTime then);
int DaysBetween(TDateTime now, TDateTime then);
int WeeksBetween(TDateTime now, TDateTime then);
int MonthsBetween(TDateTime now, TDateTime then);
int YearsBetween(TDateTime now, TDateTime then);

constexpr double ApproxDaysPerMonth = 30.4375;
constexpr double ApproxDaysPerYear = 365.25;

// The same distances with their fractions, always >= 0; measured in calendar time, so a
// moment before 1899-12-30 counts as far from its neighbours as any other.
double MilliSecondSpan(TDateTime now, TDateTime then);
double SecondSpan(TDateTime now, TDateTime then);
double MinuteSpan(TDateTime now, TDateTime then);
double HourSpan(TDateTime now, TDateTime then);
double DaySpan(TDateTime now, TDateTime then);
double WeekSpan(TDateTime now, TDateTime then);
double MonthSpan(TDateTime now, TDateTime then);
double YearSpan(TDateTime now, TDateTime then);

bool IsSameDay(TDateTime value, TDateTime basis);
bool IsToday(TDateTime value);
// -1, 0 or 1 by calendar moment (to the millisecond), by day and by time of day.
int CompareDateTime(TDateTime a, TDateTime b);
int CompareDate(TDateTime a, TDateTime b);
int CompareTime(TDateTime a, TDateTime b);

// The astronomical Julian date: days since noon of 1 January 4713 BC (proleptic Julian
// calendar), so a civil day starts at .5. Exact for the whole TDateTime range.
double DateTimeToJulianDate(TDateTime value);
// The Julian day number of the civil day holding value (noon of that day as a Julian date).
int64_t JulianDayNumber(TDateTime value);
// False for a Julian date outside the years 1 to 9999.
bool TryJulianDateToDateTime(double julian, TDateTime& value);
TDateTime JulianDateToDateTime(double julian);  // EConvertError
