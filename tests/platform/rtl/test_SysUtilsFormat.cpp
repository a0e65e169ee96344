/*
 * Compares text formatting, replacing, quoting, wrapping and Currency arithmetic with fixed German
 * expectations, mostly through tables whose loops print the input of a failing case. The expected
 * texts rest on global settings such as DecimalSeparator, which must hold their defaults when a
 * test starts. FormatTexts restores them after its tests, because one of them overwrites five
 * settings. The plain suites further down restore nothing and rely on finding ',' and '.' in
 * place.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/SysUtils.h"

namespace {

class FormatTexts : public ::testing::Test {
 protected:
  // gtest calls this after a failed test too, so the '.' set in FollowsTheSettings can't reach a
  // later test that expects "1,2345".
  void TearDown() override { SetDefaultFormatSettings(); }
};

TEST_F(FormatTexts, Specifiers) {
  struct Case {
    const char* format;
    // The C++ type of a literal picks the argument kind and its width: -1 under %x gives 8 digits,
    // -1LL gives 16. Likewise 12.325L keeps enough digits to round to 12,33, while the double
    // 12.325 gives 12,32.
    std::vector<FormatArg> args;
    // An index moves the position for what follows: "%1:s %s" takes argument 1, then 2, hence "b
    // c". A '*' uses up an argument before the value, so {6, 1, 2.25} means width 6, one decimal
    // and the value 2.25, giving "2,3" and three blanks.
    const char* expected;
  } cases[] = {
      {"%d", {42}, "42"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.4d", {-42}, "-0042"},
      {"%d", {-9000000000LL}, "-9000000000"},
      {"%u", {-1}, "4294967295"},
      {"%u", {-1LL}, "18446744073709551615"},
      {"%x", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {-1LL}, "FFFFFFFFFFFFFFFF"},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%.3e", {-0.0012345L}, "-1,23E-003"},
      {"%f", {1234.567}, "1234,57"},
      {"%.0f", {2.5}, "3"},
      {"%.2f", {12.325L}, "12,33"},
      {"%.2f", {12.325}, "12,32"},
      {"%g", {1234.5}, "1234,5"},
      {"%.3g", {0.5}, "0,5"},
      {"%n", {1234567.891}, "1.234.567,89"},
      {"%.0n", {-1234.5}, "-1.235"},
      {"%m", {1234.5}, "1.234,50 €"},
      {"%m", {Currency::FromScaled(-12345)}, "-1,23 €"},
      {"%m", {Currency::FromScaled(INT64_MAX)}, "922.337.203.685.477,58 €"},
      {"%s|%5s|%-5s|%.2s", {AnsiString("abc"), "ab", "ab", "xyz"}, "abc|   ab|ab   |xy"},
      {"%s", {'x'}, "x"},
      {"%p", {reinterpret_cast<void*>(0xABCD)}, "000000000000ABCD"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%1:s %s", {"a", "b", "c"}, "b c"},
      {"%*d|", {5, 42}, "   42|"},
      {"%-*.*f|", {6, 1, 2.25}, "2,3   |"},
      {"100%% %s", {"sicher"}, "100% sicher"},
      {"%D %S", {7, "x"}, "7 x"},
      {"kein Platzhalter", {}, "kein Platzhalter"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

// Kinds are not converted into each other: %f refuses the integer 1 and %d refuses 1.5 and true.
// Indexes count from 0, so "%2:d" finds nothing in two arguments.
TEST_F(FormatTexts, MismatchAndMissingArgumentsRaise) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
  } cases[] = {
      {"%d", {1.5}},     {"%f", {1}},    {"%s", {5}},         {"%d", {}},       {"%d %d", {1}},
      {"%q", {1}},       {"%", {1}},     {"%d", {true}},      {"%p", {1}},      {"%*d", {"x", 1}},
      {"%2:d", {1, 2}},  {"%.d", {1}},   {"%x", {"ff"}},      {"%m", {1}},
  };
  for (const auto& c : cases) EXPECT_THROW(Format(c.format, c.args), EConvertError) << c.format;
  try {
    Format("Wert %d", {"x"});
    // Reached when Format returns normally; without it a missing exception would pass unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format 'Wert %d' ungültig oder mit Argument unverträglich");
  }
  try {
    Format("%s und %s", {"x"});
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    // "x" serves the first %s, so the second one runs out. That has its own text, apart from the
    // one for an argument of the wrong kind.
    EXPECT_EQ(e.Message(), "Kein Argument für Format '%s und %s'");
  }
}

TEST_F(FormatTexts, FollowsTheSettings) {
  DecimalSeparator = '.';
  ThousandSeparator = ',';
  CurrencyString = "EUR";
  CurrencyFormat = 0;
  CurrencyDecimals = 3;
  // CurrencyDecimals governs %m alone: %n keeps its two decimals while %m shows three.
  // CurrencyFormat 0 puts the currency text directly before the number.
  EXPECT_EQ(Format("%n %m", {1234.5, 1234.5}), "1,234.50 EUR1,234.500");
}

// The search goes on behind the inserted text and doesn't look at it again. So "aaa" with "aa" to
// "a" gives "aa", and replacing "x" by "xx" comes to an end. An empty search text changes nothing.
TEST(StringReplace, Flags) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    TReplaceFlags flags;
    const char* expected;
  } cases[] = {
      {"a-b-c", "-", "+", 0, "a+b-c"},
      {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
      {"Äpfel äpfel", "äpfel", "Birnen", rfReplaceAll, "Äpfel Birnen"},
      {"Äpfel äpfel", "äpfel", "Birnen", rfReplaceAll | rfIgnoreCase, "Birnen Birnen"},
      {"aaa", "aa", "a", rfReplaceAll, "aa"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abc", "x", "y", rfReplaceAll, "abc"},
      {"xx", "x", "xx", rfReplaceAll, "xxxx"},
      {"", "a", "b", rfReplaceAll, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

TEST(Quoting, QuoteAndExtract) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  struct Case {
    const char* text;
    const char* extracted;
    const char* rest;
  } cases[] = {
      {"'a''b' rest", "a'b", " rest"},
      {"'open", "open", ""},
      {"plain", "", "plain"},
      {"''", "", ""},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(AnsiExtractQuotedStr(p, '\''), c.extracted) << c.text;
    // The call before moved p behind the closing quote, so this must come second. Text without a
    // leading quote leaves p where it was, and an unclosed quote takes it to the end.
    EXPECT_STREQ(p, c.rest) << c.text;
  }
  EXPECT_EQ(AnsiDequotedStr("'a''b'", '\''), "a'b");
  // Unlike extraction, dequoting wants the quotes to enclose the whole text; otherwise the input
  // comes back unchanged, quotes included.
  EXPECT_EQ(AnsiDequotedStr("'a' b", '\''), "'a' b");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
  EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");
  // Round trip of texts full of quotes.
  for (AnsiString s : {"", "'", "''x''", "a'b'c"}) EXPECT_EQ(AnsiDequotedStr(QuotedStr(s), '\''), s);
}

TEST(BoolTexts, ToAndFrom) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  struct Case {
    const char* text;
    bool ok, value;
  } cases[] = {{"true", true, true}, {"FALSE", true, false}, {"0", true, false}, {"-1", true, true},
               {"2,5", true, true},  {"ja", false, false},   {"", false, false}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a conversion that reports success without
    // writing v is noticed.
    bool v = !c.value;
    EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToBool("ja"), EConvertError);
  EXPECT_TRUE(StrToBoolDef("ja", true));
}

TEST(TextHelpers, DelimitersAndLines) {
  // Positions count from 1: character 2 of the three is the backslash. Position 4 lies behind the
  // text and gives false instead of an error.
  EXPECT_TRUE(IsDelimiter("\\/", "a\\b", 2));
  EXPECT_FALSE(IsDelimiter("\\/", "a\\b", 1));
  EXPECT_FALSE(IsDelimiter("\\/", "a\\b", 4));
  // The last match of either delimiter wins: the dot at 9, not the backslash at 7. A result of 0
  // means none was found.
  EXPECT_EQ(LastDelimiter("\\.", "C:\\a.b\\c.txt"), 9);
  EXPECT_EQ(LastDelimiter(".", "abc"), 0);
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  // "\n\r" counts as one break here, whereas "\n\n" below stays two.
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(AdjustLineBreaks("\n\n"), "\r\n\r\n");
}

TEST(TextHelpers, WrapText) {
  struct Case {
    const char* line;
    // A line may be exactly this long: "eins zwei" fits into 9. A break drops the blank but keeps
    // a hyphen, words longer than the limit and quoted parts stay whole, and a break already in
    // the text starts the count anew.
    int maxCol;
    const char* expected;
  } cases[] = {
      {"eins zwei drei", 9, "eins zwei\r\ndrei"},
      {"eins zwei drei", 4, "eins\r\nzwei\r\ndrei"},
      {"kurz", 10, "kurz"},
      {"Glas-Zuschnitt fertig", 8, "Glas-\r\nZuschnitt\r\nfertig"},
      {"'a b c d' e", 3, "'a b c d'\r\ne"},
      {"ab\r\ncd ef", 4, "ab\r\ncd\r\nef"},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.line, c.maxCol), c.expected) << c.line;
}

TEST(CurrencyType, ScaledArithmeticAndTexts) {
  // Scaled() counts ten-thousandths: 1.23456 becomes 12345.6 and rounds to 12346.
  EXPECT_EQ(Currency(1.23456L).Scaled(), 12346);
  EXPECT_EQ(Currency(-1.23456L).Scaled(), -12346);
  EXPECT_EQ(Currency(7).Scaled(), 70000);
  EXPECT_EQ((Currency(1.5) * Currency(1.5)).Scaled(), 22500);
  // Products and quotients round half to even at the fourth decimal.
  EXPECT_EQ((Currency::FromScaled(1) * Currency::FromScaled(5000)).Scaled(), 0);
  // 3 * 5000 / 10000 is 1.5 and goes to the even 2, as 0.5 above goes to 0.
  EXPECT_EQ((Currency::FromScaled(3) * Currency::FromScaled(5000)).Scaled(), 2);
  EXPECT_EQ((Currency(1) / Currency(3)).Scaled(), 3333);
  EXPECT_EQ((Currency(-2) / Currency(3)).Scaled(), -6667);
  EXPECT_THROW(Currency(1) / Currency(0), EZeroDivide);
  EXPECT_THROW(Currency(1e300L), EInvalidOp);
  // The ends of the range, as the nearest floats of their texts give them.
  EXPECT_EQ(Currency(922337203685477.5807L).Scaled(), INT64_MAX);
  EXPECT_EQ(Currency(-922337203685477.5808L).Scaled(), INT64_MIN);
  EXPECT_THROW(Currency(922337203685477.5808L), EInvalidOp);
  // Where long double has 64 mantissa bits, values above 2^63 lie 2 apart, so a scaled ...5809 has
  // no value of its own. ...5810 is the first one past the end.
  EXPECT_THROW(Currency(-922337203685477.5810L), EInvalidOp);
  EXPECT_EQ(StrToCurr("1,23456").Scaled(), 12346);
  EXPECT_EQ(StrToCurrDef("x", Currency(2)).Scaled(), 20000);
  // A text out of range raises the conversion error, not the EInvalidOp of the constructor.
  EXPECT_THROW(StrToCurr("1e20"), EConvertError);
  EXPECT_EQ(CurrToStr(Currency::FromScaled(12345)), "1,2345");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(INT64_MAX)), "922337203685477,5807");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(-12345678), ffCurrency, 2), "-1.234,57 €");
  EXPECT_EQ(FormatCurr("#,##0.00", Currency(1234.5)), "1.234,50");
}

TEST(CurrencyType, ArithmeticBeyondTheRangeRaisesWithTheRuntimesText) {
  const Currency top = Currency::FromScaled(INT64_MAX), bottom = Currency::FromScaled(INT64_MIN);
  struct Case {
    const char* what;
    // Wrapped in a function so that the arithmetic runs inside the try below; as plain values the
    // cases would throw while the table is being built.
    std::function<Currency()> run;
  } cases[] = {
      {"max + 1", [&] { return top + Currency::FromScaled(1); }},
      {"min - 1", [&] { return bottom - Currency::FromScaled(1); }},
      {"-min", [&] { return -bottom; }},
      {"max * 2", [&] { return top * Currency(2); }},
      {"max / 0,5", [&] { return top / Currency(0.5); }},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << " did not raise";
    } catch (const EOverflow& e) {
      EXPECT_EQ(e.Message(), "Gleitkommaüberlauf") << c.what;
    }
  }
  // The ends themselves are reachable.
  EXPECT_EQ((top - Currency::FromScaled(1) + Currency::FromScaled(1)).Scaled(), INT64_MAX);
  // -top is one above INT64_MIN, because the negative side reaches one step further. For the same
  // reason -bottom overflows.
  EXPECT_EQ((-top - Currency::FromScaled(1)).Scaled(), INT64_MIN);
  try {
    Currency(1) / Currency(0);
    ADD_FAILURE() << "no error";
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(e.Message(), "Gleitkommadivision durch Null");
  }
}

}  // namespace
