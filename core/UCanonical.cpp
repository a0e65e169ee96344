// Month arithmetic and the placeholder texts (portable); the setup file is in
// UCanonicalWin.cpp.
#include "core/UCanonical.h"

#include <cmath>

#include "platform/rtl/DateUtils.h"

// ---- Canonical setup values ------------------------------------------------------------------

namespace {
// Guards both accessors, so a bad index raises before the array is touched. LoadOrSave does not
// pass through here; its loops stay within the same two constants.
void CheckIndex(int Section, int Key) {
  if (Section < 0 || Section >= TCanonical::SectionCount || Key < 0 || Key >= TCanonical::KeyCount)
    throw ERangeError("Bereichsüberprüfungsfehler");
}
}  // namespace

// The reference points into the object: it shows later changes by SetValues or a load and must not
// outlive the object.
const AnsiString& TCanonical::Values(int Section, int Key) const {
  CheckIndex(Section, Key);
  return values_[Section][Key];
}

void TCanonical::SetValues(int Section, int Key, const AnsiString& Value) {
  CheckIndex(Section, Key);
  values_[Section][Key] = Value;
}

// ---- Dates ---------------------------------------------------------------------------------

bool IsLeapYearEx(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

Word YearOfDate(TDateTime D) { return YearOf(D); }

Word MonthOfDate(TDateTime D) { return MonthOf(D); }

// The two parts of Months are applied in turn: first a calendar step that clamps the day, then a
// plain shift in milliseconds. For 31 January 2023 and 1.5 the first gives 28 February, the second
// adds 15 days and ends on 15 March.
TDateTime AddMonthsEx(double Months, TDateTime D) {
  Word year0, month0, day0;
  DecodeDate(D, year0, month0, day0);
  const double whole = std::trunc(Months);
  int year = year0;
  int day = day0;
  const int m = month0 + static_cast<int>(whole);
  int month;
  if (m < 13) {
    // Month 0 is December of the year before, hence the extra -1. March minus 5 gives m = -2: the
    // year drops by 1 and the month is 12 - 2 = 10, October.
    if (m <= 0) {
      year += m / 12 - 1;
      month = 12 - (-m) % 12;
    } else {
      month = m;
    }
  } else {
    // m - 1 keeps December in its own year: m = 24 adds 1 year and gives month 12, m = 25 adds 2
    // and gives month 1.
    year += (m - 1) / 12;
    month = m % 12 == 0 ? 12 : m % 12;
  }
  // EncodeDate rejects a day the month does not have, so the day is cut first. year is already the
  // target year here and decides between 28 and 29.
  if (month == 2) {
    if (IsLeapYearEx(year)) {
      if (day >= 30) day = 29;
    } else if (day > 28) {
      day = 28;
    }
  } else if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) {
    day = 30;
  }
  // Checked while year is still an int: the cast to Word below would turn a negative year into a
  // large positive one.
  if (year < 1 || year > 9999) throw EConvertError("Ungültiges Argument für Datumscodierung");
  // The time stamp keeps the time of day right for dates before 1899 as well.
  TTimeStamp stamp = DateTimeToTimeStamp(D);
  stamp.Date = DateTimeToTimeStamp(
                   EncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day)))
                   .Date;
  const double fraction = Months - whole;
  return IncMilliSecond(TimeStampToDateTime(stamp), std::llround(fraction * 30 * MSecsPerDay));
}

// ---- Placeholders --------------------------------------------------------------------------

const TPlaceholderItem DatePlaceholders[11] = {
    {"Aktuelles Datum", "[Datum]"},
    {"Aktueller Monat", "[AMonat]"},
    {"Letzter Monat", "[LMonat]"},
    {"Nächster Monat", "[NMonat]"},
    {"Aktueller Monat+Jahr", "[AMonatJahr]"},
    {"Letzter Monat+Jahr", "[LMonatJahr]"},
    {"Nächster NMonat+Jahr", "[NMonatJahr]"},
    {"Aktuelles Jahr", "[Jahr]"},
    {"Letztes Jahr", "[LJahr]"},
    {"Nächstes Jahr", "[NJahr]"},
    {"Aktuelle Zeit", "[Zeit]"},
};

// The bracket text cannot be derived from the field name: "ADR_42_" belongs to "[PLZ]" and
// "match0" to "[Suchbegriff]".
const TPlaceholderItem AddressPlaceholders[11] = {
    {"Anrede", "[Anrede]"},
    {"Anrede2", "[Anrede2]"},
    {"Abt", "[Abt]"},
    {"VName", "[VName]"},
    {"NName", "[NName]"},
    {"Strasse", "[Strasse]"},
    {"ADR_42_", "[PLZ]"},
    {"Ort", "[Ort]"},
    {"ADR_44_", "[Region]"},
    {"KNR", "[KNR]"},
    {"match0", "[Suchbegriff]"},
};

const TPlaceholderItem DeliveryPlaceholders[9] = {
    {"Liefer Anrede1", "[Liefer_Anrede1]"},
    {"Liefer Anrede2", "[Liefer_Anrede2]"},
    {"Liefer Vorname", "[Liefer_VName]"},
    {"Liefer Nachname", "[Liefer_NName]"},
    {"Liefer Firma", "[Liefer_Firma]"},
    {"Liefer Straße", "[Liefer_Strasse]"},
    {"Liefer PLZ", "[Liefer_PLZ]"},
    {"Liefer Ort", "[Liefer_Ort]"},
    {"Liefer Region/Land", "[Liefer_Region]"},
};

const char* const EnglishDayNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                        "THURSDAY", "FRIDAY", "SATURDAY"};
const char* const EnglishMonthNames[12] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                           "MAY",       "JUNE",     "JULY",     "AUGUST",
                                           "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

namespace {

AnsiString MonthName(TDateTime D) { return LongMonthNames[MonthOfDate(D)]; }
AnsiString MonthAndYear(TDateTime D) { return MonthName(D) + " " + IntToStr(YearOfDate(D)); }

}  // namespace

AnsiString DatePlaceholderText(const AnsiString& Placeholder, TDateTime D) {
  // Answered from the clock before D is looked at, so D has no effect on this text.
  if (Placeholder == "[Zeit]") return TimeToStr(Now());
  if (D == 0) D = Now();
  if (Placeholder == "[Datum]") return DateToStr(D);
  if (Placeholder == "[AMonat]") return MonthName(D);
  // The day clamp matters here: from 31 March one month back is the end of February, not a day
  // that spills into March again.
  if (Placeholder == "[LMonat]") return MonthName(AddMonthsEx(-1, D));
  if (Placeholder == "[NMonat]") return MonthName(AddMonthsEx(1, D));
  if (Placeholder == "[AMonatJahr]") return MonthAndYear(D);
  if (Placeholder == "[LMonatJahr]") return MonthAndYear(AddMonthsEx(-1, D));
  if (Placeholder == "[NMonatJahr]") return MonthAndYear(AddMonthsEx(1, D));
  if (Placeholder == "[Jahr]") return IntToStr(YearOfDate(D));
  if (Placeholder == "[LJahr]") return IntToStr(YearOfDate(D) - 1);
  if (Placeholder == "[NJahr]") return IntToStr(YearOfDate(D) + 1);
  return AnsiString();
}

AnsiString ReplaceDatePlaceholders(const AnsiString& Text, TDateTime D) {
  // Fixed once for the whole text, so that date placeholders agree even when midnight passes
  // during the loop.
  if (D == 0) D = Now();
  AnsiString result = Text;
  for (const TPlaceholderItem& item : DatePlaceholders)
    if (result.find(item.Placeholder) != AnsiString::npos)
      result =
          StringReplace(result, item.Placeholder, DatePlaceholderText(item.Placeholder, D), rfReplaceAll);
  return result;
}
