/*
 * Checks encoding, decoding, formatting and parsing of dates and times. Expected values are mostly
 * built with EncodeDate and EncodeTime, which are themselves checked against known serial numbers
 * and by a walk over the whole calendar. Parsing and formatting read process-wide settings, and
 * dates without a year read the clock. The fixture therefore fixes the clock before each test and
 * restores clock and settings after it, so that a test may change them freely.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace {

// A fixed clock (15 June 2026, 10:30) and the default settings for every test.
class Dates : public ::testing::Test {
 protected:
  // Texts without a year and years of two digits depend on today's date; with a real clock their
  // expected results would change from year to year.
  void SetUp() override {
    SetClock([] { return EncodeDate(2026, 6, 15) + EncodeTime(10, 30, 0, 0); });
  }
  // Clock and settings outlive the fixture object, so leaving them changed would affect later
  // tests in the same process.
  void TearDown() override {
    SetClock(nullptr);
    SetDefaultFormatSettings();
  }
};

// Serial 0 is 1899-12-30 and earlier days are negative. DayOfWeek counts from Sunday 1 to Saturday
// 7, unlike the ISO count that starts on Monday.
TEST_F(Dates, EncodeKnownDays) {
  struct Case {
    Word y, m, d;
    double serial;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 7}, {1900, 1, 1, 2, 2},      {2000, 1, 1, 36526, 7}, {2024, 1, 1, 45292, 2},
      {2024, 2, 29, 45351, 5}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6}, {1899, 12, 29, -1, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek) << c.serial;
    Word y, m, d;
    DecodeDate(c.serial, y, m, d);
    // The parts are packed into one number, such as 20240229, so a single comparison covers year,
    // month and day.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
  }
}

TEST_F(Dates, EveryDayRoundTripsAndFollowsTheCalendar) {
  // Day 0 makes 1 January of year 1 pass as the day after the previous one in the first round.
  Word py = 1, pm = 1, pd = 0;
  for (int serial = -693593; serial <= 2958465; ++serial) {
    Word y, m, d;
    DecodeDate(serial, y, m, d);
    // Each day is the day after the previous one.
    bool next = (y == py && m == pm && d == pd + 1) || (y == py && m == pm + 1 && d == 1 && pd == DaysInAMonth(py, pm)) ||
                (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    // A fatal check, since one wrong day would otherwise be followed by failures for up to
    // millions of others.
    ASSERT_TRUE(next) << serial;
    ASSERT_EQ(EncodeDate(y, m, d), serial);
    py = y, pm = m, pd = d;
  }
  EXPECT_EQ(py, 9999);
}

// 1900 is divisible by 100 but not by 400, so it has no 29 February; years 0 and 10000 lie just
// outside the range. A failed TryEncodeDate must leave v unchanged.
TEST_F(Dates, InvalidDatesAndTimes) {
  struct Case {
    Word y, m, d;
  } bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}};
  for (const auto& c : bad) {
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
    EXPECT_EQ(v, 123);
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 0, 0, 1000), EConvertError);
  // Values outside the calendar have no week day and no day name.
  EXPECT_EQ(DayOfWeek(-700000), 0);
  EXPECT_EQ(DayOfWeek(1e300), 0);
  EXPECT_EQ(FormatDateTime("dddd", std::nan("")), "");
}

TEST_F(Dates, TimesRoundTripToTheMillisecond) {
  // Steps of 997 ms do not line up with seconds or minutes, so the samples vary in their parts
  // without running through 86.4 million values.
  for (int ms = 0; ms < MSecsPerDay; ms += 997) {
    Word h = ms / 3600000, n = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    for (double day : {0.0, 45292.0, -500.0}) {
      TDateTime t = EncodeTime(h, n, s, z);
      // Before the epoch the fraction counts away from zero: 06:00 on day -500 is -500.25, not
      // -499.75.
      TDateTime v = day < 0 ? day - t : day + t;
      Word h2, n2, s2, z2;
      DecodeTime(v, h2, n2, s2, z2);
      ASSERT_EQ(h2 * 10000000 + n2 * 100000 + s2 * 1000 + z2, h * 10000000 + n * 100000 + s * 1000 + z) << v;
    }
  }
  // Just below midnight rounds into the next day, not to 24:00.
  Word y, m, d, h, n, s, z;
  // This is 0.1 ms before the midnight that ends 2024-01-01. DecodeDate and DecodeTime must round
  // alike; otherwise the pair could read as 1 January 00:00, a whole day early.
  TDateTime late = 45292 + (MSecsPerDay - 0.1) / MSecsPerDay;
  DecodeDate(late, y, m, d);
  DecodeTime(late, h, n, s, z);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(h, 0);
}

// An m after an hour token means minutes, otherwise months: in "h:m d.m." the first is 5 and the
// second 2. A space or punctuation between them does not matter, but the letter x in "hh x mm"
// does, so months come out. An am/pm token turns the hours before it to the 12-hour clock and
// passes on its own upper or lower case. An empty format acts like "c".
TEST_F(Dates, FormatDateTimeTokens) {
  TDateTime v = EncodeDate(2024, 2, 9) + EncodeTime(14, 5, 7, 45);
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"dd.mm.yyyy", "09.02.2024"},
      {"d.m.yy", "9.2.24"},
      {"ddd, dddd", "Fr, Freitag"},
      {"mmm mmmm", "Feb Februar"},
      {"hh:nn:ss.zzz", "14:05:07.045"},
      {"h:n:s.z", "14:5:7.45"},
      {"hh:mm", "14:05"},
      {"h:m d.m.", "14:5 9.2."},
      {"hh mm|hh.m", "14 05|14.5"},
      {"hh x mm", "14 x 02"},
      {"h:nn am/pm", "2:05 pm"},
      {"h:nn AM/PM", "2:05 PM"},
      {"h a/p", "2 p"},
      {"c", "09.02.2024 14:05:07"},
      {"ddddd", "09.02.2024"},
      {"dddddd", "Freitag, 9. Februar 2024"},
      {"t|tt", "14:05|14:05:07"},
      {"yyyy/mm/dd", "2024.02.09"},
      {"'Woche' d", "Woche 9"},
      {"\"am\" d", "am 9"},
      {"DD.MM.YYYY HH:NN", "09.02.2024 14:05"},
      {"", "09.02.2024 14:05:07"},
      {"yyy", "2024"},
      {"x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), c.expected) << c.format;

  // At midnight "c" leaves the time out.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 1)), "01.03.2024");
  EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2024, 3, 1)), "März");
  // The 12-hour clock has no hour 0: half past midnight is 12:30 am, and noon is 12 PM.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 30, 0, 0)), "12:30 am");
  EXPECT_EQ(FormatDateTime("hh ampm", EncodeTime(12, 0, 0, 0)), "12 PM");
  // -1.25 is day -1 with a quarter of a day counted forwards, hence 06:00 and not 18:00.
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", -1.25), "29.12.1899 06:00");
  // '/' and ':' in a format are placeholders for these settings, while other punctuation is copied
  // as it stands.
  DateSeparator = '-';
  TimeSeparator = '.';
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", v), "2024-02-09 14.05");
  EXPECT_EQ(DateToStr(v), "09.02.2024");  // the format's own '.' is a literal
  EXPECT_EQ(TimeToStr(v), "14.05.07");
  EXPECT_EQ(DateTimeToStr(v), "09.02.2024 14.05.07");
}

// The order of day, month and year comes from ShortDateFormat. With the clock in 2026, two-digit
// years fall in 1976 to 2075, so 76 is 1976 and 75 is 2075; "0076" has four digits and is taken as
// year 76. A missing year is the clock's year, but a separator with nothing after it is an error.
TEST_F(Dates, StrToDateReadsTheShortDateOrder) {
  struct Case {
    const char* shortFormat;
    char separator;
    const char* text;
    bool ok;
    Word y, m, d;
  } cases[] = {
      {"dd.mm.yyyy", '.', "16.12.2026", true, 2026, 12, 16},
      {"dd.mm.yyyy", '.', "1.2.26", true, 2026, 2, 1},
      {"dd.mm.yyyy", '.', "1.2.76", true, 1976, 2, 1},
      {"dd.mm.yyyy", '.', "1.2.75", true, 2075, 2, 1},
      {"dd.mm.yyyy", '.', "1.2.0076", true, 76, 2, 1},
      {"dd.mm.yyyy", '.', "16.12", true, 2026, 12, 16},
      {"dd.mm.yyyy", '.', " 16 . 12 . 2026 ", true, 2026, 12, 16},
      {"dd.mm.yyyy", '.', "29.2.2024", true, 2024, 2, 29},
      {"dd.mm.yyyy", '.', "29.2.2023", false, 0, 0, 0},
      {"dd.mm.yyyy", '.', "31.04.2026", false, 0, 0, 0},
      {"dd.mm.yyyy", '.', "16.12.2026x", false, 0, 0, 0},
      {"dd.mm.yyyy", '.', "16/12/2026", false, 0, 0, 0},
      {"dd.mm.yyyy", '.', "16.12.", false, 0, 0, 0},
      {"dd.mm.yyyy", '.', "", false, 0, 0, 0},
      {"dd.mm.yyyy", '.', "16", false, 0, 0, 0},
      {"mm/dd/yyyy", '/', "12/16/2026", true, 2026, 12, 16},
      {"mm/dd/yyyy", '/', "12/16", true, 2026, 12, 16},
      {"yyyy-mm-dd", '-', "2026-12-16", true, 2026, 12, 16},
      {"yyyy-mm-dd", '-', "26-12-16", true, 2026, 12, 16},
  };
  for (const auto& c : cases) {
    ShortDateFormat = c.shortFormat;
    DateSeparator = c.separator;
    // -1 shows whether a failed parse wrote to v.
    TDateTime v = -1;
    ASSERT_EQ(TryStrToDate(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text;
    } else {
      EXPECT_EQ(v, -1) << c.text;
      EXPECT_EQ(StrToDateDef(c.text, 7), 7) << c.text;
    }
  }
  // Undoes the format and separator that the last table row left behind.
  SetDefaultFormatSettings();
  try {
    StrToDate("x");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' ist kein gültiges Datum");
  }
}

// Serials 2 to 80000 run from 1900 to 2119, more than a two-digit year could tell apart, so the
// formats need yyyy. "d/m/yyyy" is paired with '.', because its '/' is printed as DateSeparator.
TEST_F(Dates, DateTextsRoundTrip) {
  struct Setting {
    const char* shortFormat;
    char separator;
  } settings[] = {{"dd.mm.yyyy", '.'}, {"d/m/yyyy", '.'}, {"yyyy-mm-dd", '-'}, {"mm/dd/yyyy", '/'}};
  for (const auto& [shortFormat, separator] : settings) {
    ShortDateFormat = shortFormat;
    DateSeparator = separator;
    for (int serial = 2; serial < 80000; serial += 37) {
      EXPECT_EQ(StrToDate(DateToStr(serial)), serial) << shortFormat << " " << DateToStr(serial);
    }
  }
}

// Minutes may be missing, but not after a colon. The AM or PM marker may stand before or after the
// time and limits the hour to 12: 12:00 am is hour 0, and 13:00 PM is refused. A decimal comma
// introduces the milliseconds.
TEST_F(Dates, TimesAndDateTimes) {
  struct Case {
    const char* text;
    bool ok;
    Word h, n, s, z;
  } cases[] = {
      {"14:05", true, 14, 5, 0, 0},     {"14:05:07", true, 14, 5, 7, 0}, {"14:05:07,250", true, 14, 5, 7, 250},
      {"14", true, 14, 0, 0, 0},        {"2:05 PM", true, 14, 5, 0, 0},  {"12:00 am", true, 0, 0, 0, 0},
      {"AM 11:59", true, 11, 59, 0, 0}, {"25:00", false, 0, 0, 0, 0},    {"13:00 PM", false, 0, 0, 0, 0},
      {"14:60", false, 0, 0, 0, 0},     {"14:", false, 0, 0, 0, 0},      {"x", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime v = -1;
    ASSERT_EQ(TryStrToTime(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, EncodeTime(c.h, c.n, c.s, c.z)) << c.text;
    }
  }
  // A date alone means midnight, and a time alone falls on day 0. Text left over after the date
  // must be a valid time.
  EXPECT_EQ(StrToDateTime("16.12.2026 14:05:07"), EncodeDate(2026, 12, 16) + EncodeTime(14, 5, 7, 0));
  EXPECT_EQ(StrToDateTime("16.12.2026"), EncodeDate(2026, 12, 16));
  EXPECT_EQ(StrToDateTime("14:05"), EncodeTime(14, 5, 0, 0));
  EXPECT_THROW(StrToDateTime("16.12.2026 x"), EConvertError);
  EXPECT_THROW(StrToTime("x"), EConvertError);
  TDateTime v = EncodeDate(2026, 12, 16) + EncodeTime(14, 5, 7, 0);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v);
}

// The day is cut to the length of the target month, so 31 January plus one month is 29 February
// 2024 but 28 February 2023. Negative counts cross year ends: January 2024 minus 13 months is
// December 2022. The added 0.25 checks that the time of day survives.
TEST_F(Dates, ClockSeamAndIncMonth) {
  EXPECT_EQ(Date(), EncodeDate(2026, 6, 15));
  EXPECT_EQ(Time(), EncodeTime(10, 30, 0, 0));
  EXPECT_EQ(CurrentYear(), 2026);
  SetClock(nullptr);
  EXPECT_GE(CurrentYear(), 2024);  // the real clock again
  struct Case {
    Word y, m, d;
    int months;
    Word ey, em, ed;
  } cases[] = {{2024, 1, 31, 1, 2024, 2, 29}, {2023, 1, 31, 1, 2023, 2, 28}, {2024, 12, 15, 1, 2025, 1, 15},
               {2024, 3, 31, -1, 2024, 2, 29}, {2024, 1, 15, -13, 2022, 12, 15}, {2024, 5, 5, 0, 2024, 5, 5}};
  for (const auto& c : cases) {
    TDateTime r = IncMonth(EncodeDate(c.y, c.m, c.d) + 0.25, c.months);
    EXPECT_EQ(r, EncodeDate(c.ey, c.em, c.ed) + 0.25) << c.y << "-" << c.m << "-" << c.d << " " << c.months;
  }
}

}  // namespace
