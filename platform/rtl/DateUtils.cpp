/*
 * Does calendar arithmetic by turning a TDateTime into a day number and the milliseconds within
 * that day. Steps, distances and comparisons of moments go through ToMs, and steps come back
 * through FromMs, because a raw TDateTime before 1899-12-30 does not grow evenly with time. Month
 * and year boundaries use the date encoding and decoding functions instead. The Julian date
 * conversions shift the same millisecond count by a fixed number of days. No state is kept between
 * calls.
 */
#include "platform/rtl/DateUtils.h"

#include <cmath>

namespace {

// Milliseconds since 0001-01-01 00:00, linear in calendar time whatever the sign of the
// TDateTime.
int64_t ToMs(TDateTime value) {
  TTimeStamp ts = DateTimeToTimeStamp(value);
  return static_cast<int64_t>(ts.Date) * MSecsPerDay + ts.Time;
}

// Inverse of ToMs. Division truncates towards zero, so a negative count leaves a negative
// remainder, which is moved into the day before: -1 becomes day -1 with time 86399999.
TDateTime FromMs(int64_t ms) {
  TTimeStamp ts;
  ts.Date = static_cast<int>(ms / MSecsPerDay);
  ts.Time = static_cast<int>(ms % MSecsPerDay);
  if (ts.Time < 0) {
    ts.Time += MSecsPerDay;
    --ts.Date;
  }
  return TimeStampToDateTime(ts);
}

int Compare(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Absolute distance in milliseconds, so the Between and Span functions give the same result for
// either order of arguments.
int64_t Distance(TDateTime a, TDateTime b) {
  int64_t d = ToMs(a) - ToMs(b);
  return d < 0 ? -d : d;
}

}  // namespace

// The braces fill Time first and Date second, hence a time of 0 on the same day.
TDateTime DateOf(TDateTime value) { return TimeStampToDateTime({0, DateTimeToTimeStamp(value).Date}); }

// Not negative even for early dates: -1.25 is 06:00 on 1899-12-29 and gives 0.25.
TDateTime TimeOf(TDateTime value) { return DateTimeToTimeStamp(value).Time / static_cast<double>(MSecsPerDay); }

Word YearOf(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return y;
}

Word MonthOf(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return m;
}

Word DayOf(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return d;
}

// The four parts are cut from the milliseconds of the day: 13:45:30.250 is 49530250, which gives
// 13, 45, 30 and 250.
Word HourOf(TDateTime value) { return DateTimeToTimeStamp(value).Time / 3600000; }
Word MinuteOf(TDateTime value) { return DateTimeToTimeStamp(value).Time / 60000 % 60; }
Word SecondOf(TDateTime value) { return DateTimeToTimeStamp(value).Time / 1000 % 60; }
Word MilliSecondOf(TDateTime value) { return DateTimeToTimeStamp(value).Time % 1000; }

// DayOfWeek counts from Sunday = 1, so Sunday becomes (1 + 5) % 7 + 1 = 7 and Monday (2 + 5) % 7 +
// 1 = 1.
Word DayOfTheWeek(TDateTime value) { return (DayOfWeek(value) + 5) % 7 + 1; }

Word DayOfTheYear(TDateTime value) {
  return static_cast<Word>(DateTimeToTimeStamp(value).Date - DateTimeToTimeStamp(StartOfTheYear(value)).Date + 1);
}

Word WeekOfTheYear(TDateTime value) {
  // The week belongs to the year of its Thursday.
  TDateTime thursday = IncDay(DateOf(value), 4 - DayOfTheWeek(value));
  // For Friday 1 January 2021 the Thursday is 31 December 2020, day 366 of its year, so the week
  // is 365 / 7 + 1 = 53.
  return static_cast<Word>((DayOfTheYear(thursday) - 1) / 7 + 1);
}

Word DaysInMonth(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return DaysInAMonth(y, m);
}

Word DaysInYear(TDateTime value) { return IsLeapYear(YearOf(value)) ? 366 : 365; }

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec,
                       TDateTime& value) {
  TDateTime d, t;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, msec, t)) return false;
  // Before 1899-12-30 the time of day is subtracted, since the fraction counts away from zero: day
  // -1 at 06:00 is -1.25, not -0.75. On failure value is left untouched.
  value = d < 0 ? d - t : d + t;
  return true;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word minute, Word second, Word msec) {
  TDateTime v;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, v)) {
    throw EConvertError("Ungültiges Argument für Datums- und Zeitkodierung");
  }
  return v;
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& minute, Word& second,
                    Word& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
}

bool IsValidDate(Word year, Word month, Word day) {
  TDateTime d;
  return TryEncodeDate(year, month, day, d);
}

TDateTime StartOfTheMonth(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return EncodeDate(y, m, 1);
}

// The last millisecond of the month, the finest step these functions use; an upper bound compared
// with <= therefore includes the whole last day.
TDateTime EndOfTheMonth(TDateTime value) {
  Word y, m, d;
  DecodeDate(value, y, m, d);
  return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

TDateTime StartOfTheYear(TDateTime value) { return EncodeDate(YearOf(value), 1, 1); }
TDateTime EndOfTheYear(TDateTime value) { return EncodeDateTime(YearOf(value), 12, 31, 23, 59, 59, 999); }

// Counts in calendar months, not in a fixed number of days, so leap years need no handling here.
TDateTime IncYear(TDateTime value, int years) { return IncMonth(value, years * 12); }
TDateTime IncWeek(TDateTime value, int weeks) { return IncDay(value, weeks * 7); }
// Widened before multiplying, because 25 days in milliseconds already exceed 32 bits.
TDateTime IncDay(TDateTime value, int days) { return FromMs(ToMs(value) + static_cast<int64_t>(days) * MSecsPerDay); }
// 12 hours after -1.75 (18:00 on 1899-12-29) is 0.25, 06:00 on the next day. Adding 0.5 to the raw
// number would give -1.25, a moment earlier than the start.
TDateTime IncHour(TDateTime value, int64_t hours) { return FromMs(ToMs(value) + hours * 3600000); }
TDateTime IncMinute(TDateTime value, int64_t minutes) { return FromMs(ToMs(value) + minutes * 60000); }
TDateTime IncSecond(TDateTime value, int64_t seconds) { return FromMs(ToMs(value) + seconds * 1000); }
TDateTime IncMilliSecond(TDateTime value, int64_t msecs) { return FromMs(ToMs(value) + msecs); }

int64_t MilliSecondsBetween(TDateTime now, TDateTime then) { return Distance(now, then); }
int64_t SecondsBetween(TDateTime now, TDateTime then) { return Distance(now, then) / 1000; }
int64_t MinutesBetween(TDateTime now, TDateTime then) { return Distance(now, then) / 60000; }
int64_t HoursBetween(TDateTime now, TDateTime then) { return Distance(now, then) / 3600000; }
// Counts full 24-hour spans, not midnights passed: 23:00 to 01:00 on the next day is 0.
int DaysBetween(TDateTime now, TDateTime then) { return static_cast<int>(Distance(now, then) / MSecsPerDay); }
int WeeksBetween(TDateTime now, TDateTime then) { return DaysBetween(now, then) / 7; }

// Whole approximate months (30.4375 = 487/16 days) and years (365.25 = 1461/4 days), counted
// on the milliseconds so that a span of exactly n months or years is never cut to n - 1.
int MonthsBetween(TDateTime now, TDateTime then) {
  // Multiplies first so nothing is lost to rounding, with a 64-bit divisor because 487 days in
  // milliseconds exceed 32 bits. 30 days give 480 / 487 = 0 and 31 days 496 / 487 = 1.
  return static_cast<int>(Distance(now, then) * 16 / (int64_t{487} * MSecsPerDay));
}

int YearsBetween(TDateTime now, TDateTime then) {
  // 365 days give 1460 / 1461 = 0, 366 days 1464 / 1461 = 1.
  return static_cast<int>(Distance(now, then) * 4 / (int64_t{1461} * MSecsPerDay));
}

double MilliSecondSpan(TDateTime now, TDateTime then) { return static_cast<double>(Distance(now, then)); }
double SecondSpan(TDateTime now, TDateTime then) { return MilliSecondSpan(now, then) / 1000; }
double MinuteSpan(TDateTime now, TDateTime then) { return MilliSecondSpan(now, then) / 60000; }
double HourSpan(TDateTime now, TDateTime then) { return MilliSecondSpan(now, then) / 3600000; }
double DaySpan(TDateTime now, TDateTime then) { return MilliSecondSpan(now, then) / MSecsPerDay; }
double WeekSpan(TDateTime now, TDateTime then) { return DaySpan(now, then) / 7; }
double MonthSpan(TDateTime now, TDateTime then) { return DaySpan(now, then) / ApproxDaysPerMonth; }
double YearSpan(TDateTime now, TDateTime then) { return DaySpan(now, then) / ApproxDaysPerYear; }

bool IsSameDay(TDateTime value, TDateTime basis) {
  return DateTimeToTimeStamp(value).Date == DateTimeToTimeStamp(basis).Date;
}

bool IsToday(TDateTime value) { return IsSameDay(value, Now()); }

// Comparing the raw numbers would reverse times within an early day: -1.75 (18:00) is less than
// -1.25 (06:00) but later.
int CompareDateTime(TDateTime a, TDateTime b) { return Compare(ToMs(a), ToMs(b)); }
int CompareDate(TDateTime a, TDateTime b) { return Compare(DateTimeToTimeStamp(a).Date, DateTimeToTimeStamp(b).Date); }
int CompareTime(TDateTime a, TDateTime b) { return Compare(DateTimeToTimeStamp(a).Time, DateTimeToTimeStamp(b).Time); }

namespace {

// Julian day number of 1 January of year 1 (proleptic Gregorian), the time stamp's day 1.
constexpr int64_t kJulianDayOfDayZero = 1721425;
// Noon-based Julian dates of the first and the last day of the years 1 to 9999.
constexpr double kFirstJulianDate = 1721425.5;
// Exclusive bound, the midnight that ends day 3652059.
constexpr double kEndJulianDate = kJulianDayOfDayZero + 3652059 + 0.5;

}  // namespace

double DateTimeToJulianDate(TDateTime value) {
  // Through the linear milliseconds, so a negative TDateTime (day before 1899-12-30 plus a
  // positive time of day) counts the right way.
  return static_cast<double>(ToMs(value)) / MSecsPerDay + kJulianDayOfDayZero - 0.5;
}

// A whole number for the entire civil day: 1899-12-30 gives 2415019, while its midnight as a
// Julian date is 2415018.5.
int64_t JulianDayNumber(TDateTime value) { return DateTimeToTimeStamp(value).Date + kJulianDayOfDayZero; }

bool TryJulianDateToDateTime(double julian, TDateTime& value) {
  // Written as a negated range so that NaN, for which both comparisons are false, is rejected too.
  if (!(julian >= kFirstJulianDate && julian < kEndJulianDate)) return false;
  // Rounds to the nearest millisecond. Near today's dates a double resolves about 0.04 ms, so
  // truncation could land one millisecond early.
  value = FromMs(std::llround((julian - kJulianDayOfDayZero + 0.5) * MSecsPerDay));
  return true;
}

TDateTime JulianDateToDateTime(double julian) {
  TDateTime value;
  if (!TryJulianDateToDateTime(julian, value))
    throw EConvertError(Format("Julianisches Datum %g liegt außerhalb des gültigen Bereichs", {julian}));
  return value;
}
