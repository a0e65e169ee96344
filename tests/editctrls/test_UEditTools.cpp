// Number scanner, decimal padding and date texts of the edit tools.
#include <gtest/gtest.h>

#include "editctrls/UEditTools.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Pins the separators and the currency decimals for one test.
class Separators {
 public:
  // The initializers save the global values before the body overwrites them, and the destructor
  // puts them back even when a failed ASSERT leaves the test early. The object must therefore be a
  // named local that lives as long as the values are needed.
  Separators(char decimal, char date = '.', char time = ':', int currencyDecimals = 2)
      : decimal_(DecimalSeparator), date_(DateSeparator), time_(TimeSeparator), currency_(CurrencyDecimals) {
    DecimalSeparator = decimal;
    DateSeparator = date;
    TimeSeparator = time;
    CurrencyDecimals = static_cast<Byte>(currencyDecimals);
  }
  ~Separators() {
    DecimalSeparator = decimal_;
    DateSeparator = date_;
    TimeSeparator = time_;
    CurrencyDecimals = currency_;
  }

 private:
  char decimal_, date_, time_;
  Byte currency_;
};

// Texts written with "," as the separator; the other run swaps it for ".".
AnsiString In(const char* text, char sep) {
  AnsiString s = text;
  for (char& c : s)
    if (c == ',') c = sep;
  return s;
}

// The classes are 0 for no number, 1 for an integer, 2 for a decimal fraction, 3 for a number with
// exponent and 4 for a separator with at most one digit behind it. The length counts digits and
// the separator but no signs and no E: "-12" has 2 and "1,5E-2" has 4.
struct ScanCase {
  const char* text;
  int cls, decimals, length;
};

TEST(NumberTexts, ScannerClassesWithEitherSeparator) {
  const ScanCase cases[] = {
      {"", 0, -1, -1},
      {"-", 0, -1, -1},
      {",", 0, -1, -1},
      {"5,", 4, 0, 2},
      {",5", 4, 1, 2},
      {"1,234", 2, 3, 5},
      {"1E", 0, -1, -1},
      {"1,5E2", 3, 0, 4},
      {"1,5E-2", 3, 2, 4},
      {"1,50E+1", 3, 1, 5},
      {"-12", 1, -1, 2},
      {"+7", 1, -1, 1},
      {"1,-5", 0, -1, -1},
      {"1-", 0, -1, -1},
      {"E5", 0, -1, -1},
      {",E5", 0, -1, -1},
      {"1,E5", 0, -1, -1},
      {"1,5e3", 3, 0, 4},
      {"1E2E3", 0, -1, -1},
      {"1,2,3", 0, -1, -1},
      {"12a", 0, -1, -1},
      {"2147483647", 1, -1, 10},
      {"2147483648", 0, -1, -1},
      {"0002147483647", 1, -1, 13},
      {"1 ", 0, -1, -1},
      // Each part keeps 30 digits: a fraction of 35 digits counts 30.
      {"0,00000000000000000000000000000000001", 2, 30, 32},
  };
  // Both runs use the same table, which shows that the scanner follows the global separator and
  // has no fixed one.
  for (char sep : {',', '.'}) {
    Separators pin(sep);
    for (const auto& c : cases) {
      int decimals = -1, length = -1;
      EXPECT_EQ(ScanNumberText(In(c.text, sep), decimals, length), c.cls) << c.text << " with " << sep;
      // For class 0 the outputs are not checked, so the -1 entries in those rows promise nothing
      // about them.
      if (c.cls == 0) continue;
      EXPECT_EQ(decimals, c.decimals) << c.text;
      EXPECT_EQ(length, c.length) << c.text;
    }
  }
}

TEST(NumberTexts, TestsBuiltOnTheScanner) {
  Separators pin(',');
  EXPECT_TRUE(IsFloatText("1,5", 0));  // class 4: the limit does not apply
  // The second argument is the highest number of decimals, and -1 lifts the limit. The same holds
  // for the digits of IsIntegerTextWithin below.
  EXPECT_FALSE(IsFloatText("1,234", 2));
  EXPECT_TRUE(IsFloatText("1,234", 3));
  EXPECT_TRUE(IsFloatText("1,234", -1));
  EXPECT_FALSE(IsFloatText("1E3", -1));
  EXPECT_TRUE(IsIntegerText("-42"));
  EXPECT_FALSE(IsIntegerText("4,2"));
  EXPECT_TRUE(IsNumberText("4E2"));
  EXPECT_TRUE(IsIntegerTextWithin("123", 3));
  EXPECT_FALSE(IsIntegerTextWithin("1234", 3));
  EXPECT_TRUE(IsIntegerTextWithin("1234", -1));
}

struct PadCase {
  const char* text;
  int decimals, maxLength;
  bool ok;
  const char* result;
};

// The length limit applies to the text without the zeros that end its fraction. "12,00" counts as
// "12" and fits into 4, "1,2000" counts as "1,2" and fits into 3, but "12,01" keeps all 5
// characters and fails. Zeros of the whole part do count: "10" does not fit into 1.
TEST(NumberTexts, DecimalPadding) {
  const PadCase cases[] = {
      {"12", 2, -1, true, "12,00"},
      {"12", 0, -1, true, "12"},
      {"1,5", 3, -1, true, "1,500"},
      {"1,2345", 2, -1, true, "1,23"},
      {"1,2345", 0, -1, true, "1"},
      {"1,2345", 2, 3, false, "1,2345"},
      {"1,2345", 2, 4, true, "1,23"},
      {"123", 2, 2, false, "123"},
      {"abc", 2, -1, false, "abc"},
      {",", 2, -1, false, ","},
      {"1E5", 2, -1, true, "1E5"},
      {"1,2345", -1, -1, true, "1,2345"},
      // The zeros that end a fraction are padding: a padded text is taken again as it is.
      {"12", 2, 4, true, "12,00"},
      {"12,00", 2, 4, true, "12,00"},
      {"12,", 2, 2, true, "12,00"},
      {",00000000", 8, 3, true, ",00000000"},
      {"1,2000", 2, 3, true, "1,20"},
      {"12,01", 2, 4, false, "12,01"},
      {"10", 2, 1, false, "10"},
  };
  for (char sep : {',', '.'}) {
    Separators pin(sep);
    for (const auto& c : cases) {
      // The text is edited in place, and a refused one must stay as it was, so those rows repeat
      // their input as the result.
      AnsiString t = In(c.text, sep);
      EXPECT_EQ(PadDecimalsText(t, c.decimals, c.maxLength), c.ok) << c.text;
      EXPECT_EQ(t, In(c.result, sep)) << c.text;
    }
  }
}

// Padding fills up to the currency decimals but does not cut: "7,555" keeps its third digit. A
// given number of decimals only acts as a limit here, and a text with an exponent is refused,
// which PadDecimalsText accepts.
TEST(NumberTexts, CurrencyPadding) {
  Separators pin(',', '.', ':', 2);
  const PadCase cases[] = {
      {"7", -1, -1, true, "7,00"},      {"7,5", -1, -1, true, "7,50"},   {"7,555", -1, -1, true, "7,555"},
      {"7,555", 2, -1, false, "7,555"}, {"7,555", 3, 4, false, "7,555"}, {"1E2", -1, -1, false, "1E2"},
  };
  for (const auto& c : cases) {
    AnsiString t = c.text;
    EXPECT_EQ(PadToCurrencyDecimals(t, c.decimals, c.maxLength), c.ok) << c.text;
    EXPECT_EQ(t, c.result) << c.text;
  }
}

TEST(DateTexts, CalendarRules) {
  EXPECT_TRUE(DateIsLeapYear(2024));
  // Years divisible by 100 are leap years only if 400 divides them too, which separates 1900 from
  // 2000.
  EXPECT_FALSE(DateIsLeapYear(1900));
  EXPECT_TRUE(DateIsLeapYear(2000));
  EXPECT_EQ(DaysInMonthOf(2024, 2), 29);
  EXPECT_EQ(DaysInMonthOf(2023, 2), 28);
  EXPECT_EQ(DaysInMonthOf(2023, 12), 31);
  // A month outside 1 to 12 has 0 days, so no day can be valid in it.
  EXPECT_EQ(DaysInMonthOf(2023, 0), 0);
  EXPECT_EQ(DaysInMonthOf(2023, 13), 0);
}

struct DateCase {
  const char* text;
  bool ok;
  const char* result;
};

// Years below 50 get 2000 added, 50 to 99 get 1900, and 150 becomes 2150. Other separators are
// accepted on input, but the result uses the current one. Numbers after the date are tolerated,
// stray letters are not.
TEST(DateTexts, NormalizedDates) {
  Separators pin(',', '.', ':');
  const DateCase dates[] = {
      {"1.2.24", true, "01.02.2024"},
      {"1.2.49", true, "01.02.2049"},
      {"1.2.50", true, "01.02.1950"},
      {"1.2.99", true, "01.02.1999"},
      {"1.2.150", true, "01.02.2150"},
      {"29.2.2024", true, "29.02.2024"},
      {"31.2.2024", false, ""},
      {"29.2.2023", false, ""},
      {"12.05", false, ""},
      {"12.05.", false, ""},
      {"0.5.2020", false, ""},
      {"5.13.2020", false, ""},
      {"1/2/2020", true, "01.02.2020"},
      {"1.2.99999999999", false, ""},
      {"1.2.3 4:5:6 7", true, "01.02.2003"},
      {"1.2.3 4:5:6 7x", false, ""},
      {"", false, ""},
  };
  for (const auto& c : dates) {
    // The starting value is recognizable so that a refused date can be seen to leave the result
    // untouched.
    AnsiString r = "unverändert";
    EXPECT_EQ(NormalizeDateText(c.text, r, UEditTools::dkDate), c.ok) << c.text;
    EXPECT_EQ(r, c.ok ? AnsiString(c.result) : AnsiString("unverändert")) << c.text;
  }
  // A missing time becomes midnight, while hour 24 and second 60 are refused, not carried over.
  const DateCase times[] = {
      {"1.2.24 9:5:7", true, "01.02.2024 09:05:07"},
      {"1.2.24", true, "01.02.2024 00:00:00"},
      {"1.2.24 23:59:59", true, "01.02.2024 23:59:59"},
      {"1.2.24 24:00", false, ""},
      {"1.2.24 25:61", false, ""},
      {"1.2.24 10:00:60", false, ""},
  };
  for (const auto& c : times) {
    AnsiString r = "-";
    EXPECT_EQ(NormalizeDateText(c.text, r, UEditTools::dkDateTime), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r, c.result) << c.text;
    }
  }
}

TEST(DateTexts, DateToTextUsesTheCurrentSeparators) {
  Separators pin(',', '/', '-');
  AnsiString t = "x";
  // Date 0 stands for an empty edit: the call succeeds and clears the text.
  EXPECT_TRUE(DateToText(t, UEditTools::dkDate, 0));
  EXPECT_EQ(t, "");
  // A TDateTime holds days in its whole part and the time of day in its fraction, so the two can
  // simply be added.
  const TDateTime d = EncodeDate(2024, 2, 1) + EncodeTime(9, 5, 7, 0);
  DateToText(t, UEditTools::dkDate, d);
  EXPECT_EQ(t, "01/02/2024");
  DateToText(t, UEditTools::dkDateTime, d);
  EXPECT_EQ(t, "01/02/2024 09-05-07");
}

}  // namespace
