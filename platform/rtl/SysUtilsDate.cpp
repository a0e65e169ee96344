// Dates and times: encoding, the clock, FormatDateTime and the date parsers.
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/SysUtils.h"

namespace {

// Row 0 is a common year, row 1 a leap year, so IsLeapYear picks the row directly. Columns count
// from 0: month m sits at m - 1.
const Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The function-local static is built on first use, so a clock set during another file's static
// initialization finds it ready. While it is empty, Now reads the system clock.
TClock& Clock() {
  static TClock clock;
  return clock;
}

TDateTime SystemNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // Taken from the same reading as the seconds, so both belong to one instant even when the second
  // is about to change.
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  TDateTime d = 0, tm = 0;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d)) return 0;
  // tm_sec can be 60 in a leap second, which TryEncodeTime refuses; tm would then stay 0 and the
  // time would read as midnight.
  TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms, tm);
  return d + tm;
}

// Days since 0001-01-01 of a valid date, plus one.
int DayNumber(Word year, Word month, Word day) {
  const Word* days = kMonthDays[IsLeapYear(year)];
  int n = day;
  for (int m = 0; m < month - 1; ++m) n += days[m];
  int y = year - 1;
  // Whole years before this one, with their leap days by the 4/100/400 rule. 2000-01-01 has y =
  // 1999: 729635 + 499 - 19 + 4 + 1 = 730120.
  return y * 365 + y / 4 - y / 100 + y / 400 + n;
}

// ---- FormatDateTime ------------------------------------------------------------------

struct DateParts {
  Word year, month, day, hour, minute, second, msec;
  // 1 is Sunday and 7 Saturday, as DayOfWeek returns it; 0 outside the calendar.
  int dayOfWeek;
};

AnsiString Pad2(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// Only the text side is folded to lower case, so token must be given in lower case.
bool StartsTextAt(const AnsiString& s, size_t i, const char* token) {
  for (size_t k = 0; token[k]; ++k) {
    if (i + k >= s.size() || (s[i + k] | 0x20) != token[k]) return false;
  }
  return true;
}

void AppendFormat(AnsiString& out, const AnsiString& format, const DateParts& p, int depth, const TFormatSettings& fs) {
  // The settings' formats may name each other or themselves, such as a ShortDateFormat containing
  // "ddddd". The depth limit ends that recursion by writing nothing.
  if (depth > 2) return;
  const size_t n = format.size();
  // Decides whether an 'm' run means minutes or months. Separators, blanks and quoted text leave
  // it as it is; another letter token clears it.
  bool lastWasHour = false;
  size_t i = 0;
  // Consumes a run of one letter in either case, moving i past it. The length picks the form of
  // the field.
  auto count = [&](char lower) {
    size_t start = i;
    while (i < n && (format[i] | 0x20) == lower) ++i;
    return static_cast<int>(i - start);
  };
  while (i < n) {
    char c = format[i];
    char lower = static_cast<char>(c | 0x20);
    bool hourToken = false;
    if (c == '"' || c == '\'') {
      size_t end = format.find(c, i + 1);
      // An unclosed quote takes the rest of the format as literal text; i then lands beyond n and
      // the loop ends.
      if (end == AnsiString::npos) end = n;
      out.append(format, i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (c == '/') {
      if (fs.DateSeparator) out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      if (fs.TimeSeparator) out += fs.TimeSeparator;
      ++i;
      continue;
    }
    if (lower == 'a') {
      if (StartsTextAt(format, i, "am/pm")) {
        // The marker is copied out of the format itself, so its case is kept: at 15:00 "AM/PM"
        // gives "PM" and "am/pm" gives "pm". The "ampm" form takes the strings from the settings
        // instead.
        out.append(format, i + (p.hour >= 12 ? 3 : 0), 2);
        i += 5;
      } else if (StartsTextAt(format, i, "a/p")) {
        out += format[i + (p.hour >= 12 ? 2 : 0)];
        i += 3;
      } else if (StartsTextAt(format, i, "ampm")) {
        out += p.hour >= 12 ? fs.TimePMString : fs.TimeAMString;
        i += 4;
      } else {
        out += c;
        ++i;
      }
      lastWasHour = false;
      continue;
    }
    switch (lower) {
      case 'y': {
        int k = count('y');
        // One or two letters give the year within its century, 2005 as "05"; three or more give at
        // least four digits, the year 33 as "0033".
        if (k <= 2) {
          out += Pad2(p.year % 100);
        } else {
          AnsiString y = std::to_string(p.year);
          out += AnsiString(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
        }
        break;
      }
      case 'm': {
        int k = count('m');
        // Directly after an hour token the run is minutes, whatever its length; otherwise one to
        // four letters step from the bare month number to the long name.
        if (lastWasHour) out += k == 1 ? std::to_string(p.minute) : Pad2(p.minute);
        else if (k == 1) out += std::to_string(p.month);
        else if (k == 2) out += Pad2(p.month);
        else if (k == 3) out += fs.ShortMonthNames[p.month];
        else out += fs.LongMonthNames[p.month];
        break;
      }
      case 'd': {
        int k = count('d');
        if (k == 1) out += std::to_string(p.day);
        else if (k == 2) out += Pad2(p.day);
        else if (k == 3) out += fs.ShortDayNames[p.dayOfWeek];
        else if (k == 4) out += fs.LongDayNames[p.dayOfWeek];
        else if (k == 5) AppendFormat(out, fs.ShortDateFormat, p, depth + 1, fs);
        else AppendFormat(out, fs.LongDateFormat, p, depth + 1, fs);
        break;
      }
      case 'h': {
        int k = count('h');
        hourToken = true;
        int hour = p.hour;
        // A 12-hour clock when an am/pm marker follows anywhere later.
        for (size_t j = i; j < n; ++j) {
          if (StartsTextAt(format, j, "am/pm") || StartsTextAt(format, j, "a/p") || StartsTextAt(format, j, "ampm")) {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            hour = hour % 12 == 0 ? 12 : hour % 12;
            break;
          }
        }
        out += k == 1 ? std::to_string(hour) : Pad2(hour);
        break;
      }
      case 'n': {
        int k = count('n');
        out += k == 1 ? std::to_string(p.minute) : Pad2(p.minute);
        break;
      }
      case 's': {
        int k = count('s');
        out += k == 1 ? std::to_string(p.second) : Pad2(p.second);
        break;
      }
      case 'z': {
        int k = count('z');
        AnsiString ms = std::to_string(p.msec);
        // Three or more letters pad to three digits, so 7 ms gives "007"; "z" and "zz" both give
        // "7".
        if (k >= 3) ms.insert(0, 3 - ms.size(), '0');
        out += ms;
        break;
      }
      case 't': {
        int k = count('t');
        AppendFormat(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, depth + 1, fs);
        break;
      }
      case 'c': {
        // The length is of no interest, but the call moves i past the run; without it the loop
        // would not advance.
        count('c');
        AppendFormat(out, fs.ShortDateFormat, p, depth + 1, fs);
        // At midnight the date stands alone. Milliseconds do not count here, so half a second past
        // midnight still shows no time.
        if (p.hour != 0 || p.minute != 0 || p.second != 0) {
          out += ' ';
          AppendFormat(out, fs.LongTimeFormat, p, depth + 1, fs);
        }
        break;
      }
      default:
        out += c;
        ++i;
        break;
    }
    // Only letters count as the token before an 'm': "hh:mm" and "hh mm" are minutes.
    if (lower >= 'a' && lower <= 'z') lastWasHour = hourToken;
  }
}

// ---- Parsing ------------------------------------------------------------------------

class Scanner {
 public:
  // Keeps a reference, not a copy: the text must outlive the scanner.
  explicit Scanner(const AnsiString& s) : s_(s) {}
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Stops after nine digits so that value cannot overflow an int; a tenth digit is left for the
  // next call. The digit count includes leading zeros, which lets ScanDate tell "05" from "0005".
  bool Number(int& value, int& digits) {
    Blanks();
    size_t start = pos_;
    value = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 9) {
      value = value * 10 + (s_[pos_++] - '0');
    }
    digits = static_cast<int>(pos_ - start);
    return digits > 0;
  }
  // On a mismatch the position goes back to before the blanks, so callers can try alternatives in
  // turn. A '\0' separator means none is set and matches nothing.
  bool Char(char c) {
    size_t save = pos_;
    Blanks();
    if (c != '\0' && pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    pos_ = save;
    return false;
  }
  bool Text(const AnsiString& t) {
    // An empty AM or PM string in the settings would otherwise match at any position and decide
    // the half of the day.
    if (t.empty()) return false;
    size_t save = pos_;
    Blanks();
    if (AnsiSameText(s_.substr(pos_, t.size()), t)) {
      pos_ += t.size();
      return true;
    }
    pos_ = save;
    return false;
  }
  bool AtEnd() {
    Blanks();
    return pos_ >= s_.size();
  }

 private:
  const AnsiString& s_;
  size_t pos_ = 0;
};

enum class DateOrder { DMY, MDY, YMD };

// The first of the letters d, m and y in the short date format decides: "dd.mm.yyyy" gives DMY,
// "yyyy-mm-dd" gives YMD. A format with none of them counts as DMY.
DateOrder ShortDateOrder(const TFormatSettings& fs) {
  for (char c : fs.ShortDateFormat) {
    char l = static_cast<char>(c | 0x20);
    if (l == 'd') return DateOrder::DMY;
    if (l == 'm') return DateOrder::MDY;
    if (l == 'y') return DateOrder::YMD;
  }
  return DateOrder::DMY;
}

// Reads two or three numbers joined by the date separator and leaves the scanner behind them, so a
// time may follow. The caller checks for the end of the text.
bool ScanDate(Scanner& sc, TDateTime& date, const TFormatSettings& fs) {
  int n1, n2, n3, l1, l2, l3 = 0;
  if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2))) return false;
  DateOrder order = ShortDateOrder(fs);
  int y, m, d;
  bool withYear = sc.Char(fs.DateSeparator);
  if (withYear) {
    if (!sc.Number(n3, l3)) return false;
    switch (order) {
      case DateOrder::MDY: y = n3, m = n1, d = n2; break;
      case DateOrder::DMY: y = n3, m = n2, d = n1; break;
      // The year came first here, so its digit count replaces that of the third number for the
      // century test below.
      default: y = n1, m = n2, d = n3; l3 = l1; break;
    }
  } else {
    // Without a year the current one applies, read through Now and so through a clock set with
    // SetClock. A YMD order then reads month before day.
    y = CurrentYear();
    if (order == DateOrder::DMY) d = n1, m = n2;
    else m = n1, d = n2;
  }
  // Goes by digits typed, not by value: "0030" stays the year 30. With the current year 2024 and a
  // window of 50 the range starts at 1974, so "80" becomes 1980, while "30" becomes 1930 and then
  // 2030. A window of 0 keeps the current century.
  if (withYear && l3 <= 2) {
    int current = CurrentYear();
    int windowStart = current - fs.TwoDigitYearCenturyWindow;
    y += windowStart / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < windowStart) y += 100;
  }
  // Checked while the values are still int: narrowed to Word first, 65537 would wrap to 1 and
  // pass. TryEncodeDate then checks the day against the month's length.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(Scanner& sc, TDateTime& time, const TFormatSettings& fs) {
  int baseHour = -1;
  // The marker may stand before the time or after it; the second attempt below runs only when none
  // was found here.
  if (sc.Text(fs.TimeAMString) || sc.Text("AM")) baseHour = 0;
  else if (sc.Text(fs.TimePMString) || sc.Text("PM")) baseHour = 12;
  int hour, min = 0, sec = 0, msec = 0, len;
  if (!sc.Number(hour, len)) return false;
  // Minutes, seconds and milliseconds are optional, but a separator must be followed by its
  // number: "10" is ten o'clock, "10:" is refused.
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(min, len)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, len)) return false;
      if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, len)) return false;
    }
  }
  if (baseHour < 0) {
    if (sc.Text(fs.TimeAMString) || sc.Text("AM")) baseHour = 0;
    else if (sc.Text(fs.TimePMString) || sc.Text("PM")) baseHour = 12;
  }
  if (baseHour >= 0) {
    // With a marker the hour must be 1 to 12. 12 AM becomes 0, 12 PM becomes 12 and 1 PM becomes
    // 13.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  // Has to come before the call, whose Word parameters would wrap large numbers into the valid
  // range.
  if (hour > 23 || min > 59 || sec > 59 || msec > 999) return false;
  return TryEncodeTime(hour, min, sec, msec, time);
}

[[noreturn]] void InvalidDate(const char* what, const AnsiString& s) {
  throw EConvertError("'" + s + "' " + what);
}

}  // namespace

// ---- Encoding -------------------------------------------------------------------------

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word DaysInAMonth(Word year, Word month) {
  // A month outside 1 to 12 has no days, and the test also guards the table index.
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year)][month - 1];
}

// Leaves date untouched when it answers false; SystemNow and the parsers test the result before
// using it.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInAMonth(year, month)) return false;
  // DayNumber counts from year 1; subtracting DateDelta moves the count to the zero day of
  // TDateTime, so earlier dates come out negative.
  date = DayNumber(year, month, day) - DateDelta;
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Ungültiges Argument für Datumskodierung");
  return d;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // The sum is at most 86399999 and fits an int. 12:00 gives 43200000 ms, which is 0.5 of a day.
  time = (((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Ungültiges Argument für Zeitkodierung");
  return t;
}

// Splits a value into a day number, 1 being 0001-01-01, and milliseconds since midnight. The
// fraction counts forward even for negative values: -1.25 is 06:00 on day -1, not 18:00 on the day
// before.
TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // The range test is written negated because every comparison with NAN is false; it also keeps
  // the cast to int below in range.
  TTimeStamp ts;
  // Outside the calendar (NAN, or far beyond year 9999) there is no day: Date stays 0.
  if (!(std::fabs(value) < 1e8)) return ts;
  double whole = std::trunc(value);
  long long ms = std::llround(std::fabs(value - whole) * MSecsPerDay);
  ts.Date = static_cast<int>(whole) + DateDelta;
  // A fraction a hair below midnight belongs to the next day.
  if (ms >= MSecsPerDay) {
    ms = 0;
    ++ts.Date;
  }
  ts.Time = static_cast<int>(ms);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& value) {
  double day = value.Date - DateDelta;
  double fraction = value.Time / static_cast<double>(MSecsPerDay);
  // Mirrors DateTimeToTimeStamp: before the zero day the time is subtracted, so day -1 at 06:00 is
  // -1.25.
  return day < 0 ? day - fraction : day + fraction;
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  int n = DateTimeToTimeStamp(date).Date;
  // Zeros mark a value outside the calendar; FormatDateTime tests the month for this.
  if (n <= 0) {
    year = month = day = 0;
    return;
  }
  // Four-hundred-year cycles first, then centuries, four-year cycles and years.
  int t = n - 1;
  int y = 1;
  y += 400 * (t / 146097);
  t %= 146097;
  // The last day of a 400-year cycle has t = 146096, which divides to 4. The cap keeps it in the
  // fourth century instead of starting the next cycle.
  int c = std::min(t / 36524, 3);
  y += 100 * c;
  t -= c * 36524;
  y += 4 * (t / 1461);
  t %= 1461;
  // The same cap for 31 December of a leap year: t = 1460 divides to 4 but belongs to the fourth
  // year.
  int yy = std::min(t / 365, 3);
  y += yy;
  t -= yy * 365;
  const Word* days = kMonthDays[IsLeapYear(y)];
  // t is now the zero-based day of the year. It is less than the year's length, so the loop ends
  // within the twelve months.
  int m = 0;
  while (t >= days[m]) t -= days[m++];
  year = y;
  month = m + 1;
  day = t + 1;
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  int ms = DateTimeToTimeStamp(time).Time;
  hour = ms / 3600000;
  min = ms / 60000 % 60;
  sec = ms / 1000 % 60;
  msec = ms % 1000;
}

int DayOfWeek(TDateTime date) {
  int day = DateTimeToTimeStamp(date).Date;
  // Day 1, 0001-01-01, was a Monday and gives 2.
  return day > 0 ? day % 7 + 1 : 0;  // 0 outside the calendar
}

TDateTime IncMonth(TDateTime date, int months) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  // Counts months from zero so that division gives the year and the remainder the month. 31
  // January 2023 plus 1 is 24277: year 2023, remainder 1, February.
  int total = y * 12 + (m - 1) + months;
  int ny = total / 12, nm = total % 12 + 1;
  // A day the target month lacks falls back to its last one, here 28 February. The original day is
  // lost, so going back a month gives 28 January.
  Word nd = std::min<Word>(d, DaysInAMonth(ny, nm));
  TDateTime result = EncodeDate(ny, nm, nd);
  // The time of day is carried over by its size and put back with the sign rule of
  // TimeStampToDateTime.
  double fraction = std::fabs(date - std::trunc(date));
  return result < 0 ? result - fraction : result + fraction;
}

// ---- Clock ----------------------------------------------------------------------------

void SetClock(TClock clock) { Clock() = std::move(clock); }
TDateTime Now() { return Clock() ? Clock()() : SystemNow(); }
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() {
  // Reads the clock once; two readings around midnight could mix two days.
  TDateTime now = Now();
  return now - std::trunc(now);
}
Word CurrentYear() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

// ---- Texts ----------------------------------------------------------------------------

AnsiString FormatDateTime(const AnsiString& format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings);
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime value, const TFormatSettings& settings) {
  DateParts p{};
  DecodeDate(value, p.year, p.month, p.day);
  DecodeTime(value, p.hour, p.minute, p.second, p.msec);
  p.dayOfWeek = DayOfWeek(value);
  // A month of 0 would pick entry 0 of the month names. The year stays 0.
  if (p.month == 0) {
    // Outside the calendar (before year 1): nothing sensible to show for the date.
    p.month = p.day = 1;
  }
  AnsiString out;
  AppendFormat(out, format.empty() ? AnsiString("c") : format, p, 0, settings);
  return out;
}

// Five d's select ShortDateFormat in AppendFormat, "tt" selects LongTimeFormat, and "c" combines
// both.
AnsiString DateToStr(TDateTime date) { return FormatDateTime("ddddd", date); }
AnsiString TimeToStr(TDateTime time) { return FormatDateTime("tt", time); }
AnsiString DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

bool TryStrToDate(const AnsiString& s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings); }

bool TryStrToDate(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  Scanner sc(s);
  TDateTime d;
  // The whole text must be used up, blanks at the end aside. value is written only on success.
  if (!ScanDate(sc, d, settings) || !sc.AtEnd()) return false;
  value = d;
  return true;
}

TDateTime StrToDate(const AnsiString& s) {
  TDateTime d;
  if (!TryStrToDate(s, d)) InvalidDate("ist kein gültiges Datum", s);
  return d;
}

TDateTime StrToDateDef(const AnsiString& s, TDateTime def) {
  TDateTime d;
  return TryStrToDate(s, d) ? d : def;
}

bool TryStrToTime(const AnsiString& s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings); }

bool TryStrToTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  Scanner sc(s);
  TDateTime t;
  if (!ScanTime(sc, t, settings) || !sc.AtEnd()) return false;
  value = t;
  return true;
}

TDateTime StrToTime(const AnsiString& s) {
  TDateTime t;
  if (!TryStrToTime(s, t)) InvalidDate("ist keine gültige Uhrzeit", s);
  return t;
}

TDateTime StrToTimeDef(const AnsiString& s, TDateTime def) {
  TDateTime t;
  return TryStrToTime(s, t) ? t : def;
}

bool TryStrToDateTime(const AnsiString& s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings); }

// Tries a date with an optional time first, then the whole text as a time alone, so "10:30" gives
// 0.4375 with no date part.
bool TryStrToDateTime(const AnsiString& s, TDateTime& value, const TFormatSettings& settings) {
  Scanner sc(s);
  TDateTime d, t = 0;
  if (ScanDate(sc, d, settings) && (sc.AtEnd() || (ScanTime(sc, t, settings) && sc.AtEnd()))) {
    // Before the zero day the time is subtracted, as DateTimeToTimeStamp reads it back.
    value = d < 0 ? d - t : d + t;
    return true;
  }
  return TryStrToTime(s, value, settings);
}

TDateTime StrToDateTime(const AnsiString& s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) InvalidDate("ist kein gültiges Datum und Uhrzeit", s);
  return v;
}

TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime def) {
  TDateTime v;
  return TryStrToDateTime(s, v) ? v : def;
}
