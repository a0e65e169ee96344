/*
 * Checks how floating-point and currency values become text and how text is read back, with German
 * separators by default. Pictures passed to FormatFloat are tested first, then the choice between
 * their sections, currency parsing, explicit settings, the general and fixed formats and the
 * decimal digits underneath. Many inputs are long double literals because ties such as 12.325
 * exist only closely enough in that type. Tests that change separators do so process-wide and rely
 * on the fixture to restore them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// Restores the German defaults after a test changed a setting.
class FloatTexts : public ::testing::Test {
 protected:
  void TearDown() override { SetDefaultFormatSettings(); }
};

// value is a long double, so the suffix of a literal matters: 12.325 without L is rounded to
// double first and arrives as a slightly different number.
struct PictureCase {
  const char* format;
  long double value;
  const char* expected;
};

// The value is cast to double for the failure text only; the function under test gets the full
// precision.
void ExpectPictures(const std::vector<PictureCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << (double)c.value;
  }
}

// Ties round away from zero, so 2.5 gives 3 and -2.5 gives -3. A '0' forces a digit and '#' shows
// one only if present; surplus integer digits go in front of the first placeholder, as in "0-00"
// with 12345. A comma anywhere in the picture switches on grouping: "0,000" with 5 gives "0.005",
// where the dot is the thousands separator. With an exponent the integer placeholders set the
// digits before the comma, so "##0.0E+0" turns 12345 into "123,5E+2".
TEST_F(FloatTexts, FormatFloatPictures) {
  ExpectPictures({
      {"0.00", 12.325L, "12,33"},
      {"0.00", 12.325, "12,32"},  // the double is just below the half
      {"0.00", 2.5L, "2,50"},
      {"0", 2.5L, "3"},
      {"0", -2.5L, "-3"},
      {"0", 0.5L, "1"},
      {"#", 0.4L, ""},
      {"#,##0.00", 1234567.891L, "1.234.567,89"},
      {"#,##0.00", 0.5L, "0,50"},
      {"#,##0.00", -1234.5L, "-1.234,50"},
      {"0,000", 5, "0.005"},
      {"#,#", 1234567, "1.234.567"},
      {"#.##", 1, "1"},
      {"#.##", 1.5L, "1,5"},
      {"0.##", 0.125L, "0,13"},
      {"000.0", 1.25L, "001,3"},
      {"#", 123456, "123456"},
      {"00", 123456, "123456"},
      {"0-00", 12345, "123-45"},
      {".00", 12.5L, "12,50"},
      {"0.00 €", 3, "3,00 €"},
      {"\"Nr. \"0", 7, "Nr. 7"},
      {"'#'0", 7, "#7"},
      {"\"x;y\"0;\"neg \"0", 5, "x;y5"},  // a quoted ';' splits no sections
      {"\"x;y\"0;\"neg \"0", -5, "neg 5"},
      {"'a;b'0;'c'0;'z'", 0, "z"},
      {"#,##0.00", 999.995L, "1.000,00"},  // the carry reaches a new group
      {"0.0", -0.04L, "0,0"},
      {"#,##0;-#,##0", -1234567, "-1.234.567"},
      {"0.00;(0.00)", -4.5L, "(4,50)"},
      {"0.00;(0.00)", 4.5L, "4,50"},
      {"0.00;;\"null\"", -4.5L, "-4,50"},
      {"0.00;;\"null\"", 0, "null"},
      {"0.00;-0.00;\"null\"", 0.001L, "null"},
      {"0.00", -0.001L, "0,00"},
      {"0.00;(0.00)", -0.001L, "0,00"},
      {",#############0.00", 1234567.5L, "1.234.567,50"},
      {"#0.00#,", 1234.5L, "1.234,50"},
      {"#0.00#,", -0.125L, "-0,125"},
      {"0.00;\"neg\";", 0, "0,00"},
      {"0.00E+00", 1234.5L, "1,23E+03"},
      {"0.00E+00", 0.00012345L, "1,23E-04"},
      {"0.00E-00", 1234.5L, "1,23E03"},
      {"0.00e-0", 0.00012345L, "1,23e-4"},
      {"##0.0E+0", 12345, "123,5E+2"},
      {"0.0E+00", 0, "0,0E+00"},
      {"0.000", 1.0005, "1,000"},
      {"0.000", 1.0005L, "1,001"},
      {"0", 999999999999999999.0L, "999999999999999999"},
      {"", 1.5L, "1,5"},
  });
}

TEST_F(FloatTexts, FormatFloatSections) {
  ExpectPictures({
      // An empty section: general format with 15 digits for what falls to it. A negative
      // value with a section of its own takes that one.
      {";;", 1.5L, "1,5"},
      {";;", -1.5L, "-1,5"},
      {";;", 0, "0"},
      {";0.00", 2.5L, "2,5"},
      {";0.00", -2.5L, "2,50"},
      {";#.0e+0000", -0.49L, "4,9e-0001"},
      {";#.0e+0000", 0.49L, "0,49"},
      {";#.0e+0000", 0, "0"},
      {";##,0.00##", -49749.038L, "49.749,038"},
      {";0.00", -0.001L, "0"},  // rounded to zero by its section: a zero, in the empty one
      {";\"neg\";\"null\"", 0, "null"},
      {";\"neg\";\"null\"", -1, "neg"},
      {";\"neg\";", 0, "0"},
      {"", -1234567.125L, "-1234567,125"},
      {"", 1.0L / 3, "0,333333333333333"},
      {";", 1e20L, "1E20"},
      // Empty negative and zero sections take the positive one.
      {"0.00;;", 1.5L, "1,50"},
      {"0.00;;", -1.5L, "-1,50"},
      {"0.00;;", 0, "0,00"},
      // A value its own section rounds to zero is a zero: the zero section shows it, or the
      // first section where zeros have none of their own; never rounded again by another.
      {"0.000;0", -0.004L, "0,000"},
      {"0.000;0", -0.4L, "0,000"},
      {"0.000;0", -0.5L, "1"},
      {"0.000;0", 0.004L, "0,004"},
      {"0;0.000", -0.0004L, "0"},
      {"0;0.000", -0.0006L, "0,001"},
      {"0.00;0;#.000", -0.004L, ",000"},
      {"0.00;0;#.000", -0.4L, ",000"},
      {"0.00;0;#.000", -0.6L, "1"},
      {"0.00;0;#.000", 0.004L, ",000"},
      {"0.00;0;#.000", 0.005L, "0,01"},
      {"0.00;(0.00);", -0.004L, "0,00"},
      {"0.00;(0.00);\"null\"", -0.004L, "null"},
      {"0.00;(0.00);\"null\"", -0.005L, "(0,01)"},
      {"0.00;0;0.0E+00", -0.4L, "0,0E+00"},
      // A money picture never shows a negative zero.
      {"0.00", -0.004L, "0,00"},
      {"0.00", -0.005L, "-0,01"},
      {"0.00;-0.00", -0.004L, "0,00"},
      {"#####.00", -0.001L, ",00"},
      {"#,##0.00;-#,##0.00", -0.0049L, "0,00"},
  });
  // Currency goes the same way from its exact scaled value.
  struct CurrCase {
    const char* format;
    // scaled counts ten-thousandths: 15000 is 1.5, and -49 is -0.0049, which rounds to zero at two
    // decimals, while -50 rounds to -0.01.
    int64_t scaled;
    const char* expected;
  } currCases[] = {
      {";;", 15000, "1,5"},           {";0.00", -15000, "1,50"}, {"0.00;(0.00)", -49, "0,00"},
      {"0.00;(0.00)", -50, "(0,01)"}, {"0.000;0", -40, "0,000"}, {"0.00;0;#.000", -40, ",000"},
      {"0.00;0;#.000", 40, ",000"},
  };
  for (const auto& c : currCases) {
    EXPECT_EQ(FormatCurr(c.format, Currency::FromScaled(c.scaled)), c.expected)
        << c.format << " " << c.scaled;
  }
}

// Currency is an int64_t of ten-thousandths, so its largest value is 922337203685477,5807. The
// range is checked after rounding: a tail of 58075 is a tie that goes to the even 5808 and
// overflows, but on the negative side 58085 goes to 5808 and just fits INT64_MIN. Parsing has to
// avoid double, which cannot hold 19 digits. Thousands separators are refused, and zero stays
// valid with a huge exponent.
TEST_F(FloatTexts, StrToCurrReadsTheWholeRangeExactly) {
  struct Case {
    const char* text;
    bool ok;
    int64_t scaled;
  } cases[] = {
      {"922337203685477,5807", true, INT64_MAX},
      {"-922337203685477,5807", true, -INT64_MAX},
      {"-922337203685477,5808", true, INT64_MIN},
      {"922337203685477,5808", false, 0},
      {"-922337203685477,5809", false, 0},
      {"922337203685478", false, 0},
      {"1E15", false, 0},
      {"9,223372036854775807E14", true, INT64_MAX},
      {"+922337203685477,58070000000000000000", true, INT64_MAX},
      {"0000000000000000000000922337203685477,5807", true, INT64_MAX},
      // Digits beyond the fourth decimal round half to even.
      {"922337203685477,58074999", true, INT64_MAX},
      {"922337203685477,58075", false, 0},
      {"-922337203685477,58085", true, INT64_MIN},
      {"-922337203685477,580850001", false, 0},
      {"0,00005", true, 0},
      {"0,00015", true, 2},
      {"0,00025", true, 2},
      {"0,000250001", true, 3},
      {"-0,00015", true, -2},
      {"-0,00005", true, 0},
      {"1,23456", true, 12346},
      {"  12,5  ", true, 125000},
      {"0,1e1", true, 10000},
      {"12345678901234567890e-5", true, 1234567890123456789},
      {"1e-99999", true, 0},
      {"0e99999", true, 0},
      {"1e99999", false, 0},
      {"1.5", false, 0},
      {"1,5x", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {",", false, 0},
  };
  for (const auto& c : cases) {
    // The odd start value proves that a failed parse leaves v alone.
    Currency v = Currency::FromScaled(-99);
    EXPECT_EQ(TryStrToCurr(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v.Scaled(), c.ok ? c.scaled : -99) << c.text;
    // Currency(7) holds 70000 once scaled by 10000.
    EXPECT_EQ(StrToCurrDef(c.text, Currency(7)).Scaled(), c.ok ? c.scaled : 70000) << c.text;
  }
  // Both ends go round through their texts.
  for (int64_t end : {INT64_MAX, INT64_MIN}) {
    // INT64_MIN has no positive counterpart in int64_t, so neither direction may simply negate the
    // value.
    AnsiString text = CurrToStr(Currency::FromScaled(end));
    EXPECT_EQ(StrToCurr(text).Scaled(), end) << text;
  }
  try {
    StrToCurr("922337203685477,5808");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'922337203685477,5808' ist kein gültiger Gleitkommawert");
  }
}

TEST_F(FloatTexts, FormatFloatFollowsSeparators) {
  DecimalSeparator = '.';
  ThousandSeparator = ',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L), "1,234.50");
  ThousandSeparator = '\'';
  EXPECT_EQ(FormatFloat(",#############0.00", -1234567.5L), "-1'234'567.50");
  // A zero character as thousands separator switches grouping off, even though the picture asks
  // for it.
  ThousandSeparator = '\0';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L), "1234.50");
}

// Functions given a TFormatSettings must take their separators, currency layout and date order
// from it, and not from the process settings. fs differs from the German defaults in these fields,
// so a lookup in the wrong place shows in the text.
TEST_F(FloatTexts, ExplicitSettingsLeaveTheProcessSettingsAlone) {
  TFormatSettings fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = '\'';
  fs.CurrencyString = "CHF";
  fs.CurrencyFormat = 2;
  fs.DateSeparator = '/';
  fs.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L, fs), "1'234.50");
  EXPECT_EQ(FloatToStrF(1234.5L, ffCurrency, 15, 2, fs), "CHF 1'234.50");
  EXPECT_EQ(FloatToStr(0.5L, fs), "0.5");
  EXPECT_EQ(StrToFloat("2.5", fs), 2.5L);
  long double v;
  // The comma is valid under the process settings but not under fs, so success here would mean
  // that the wrong ones were read.
  EXPECT_FALSE(TryStrToFloat("2,5", v, fs));
  EXPECT_EQ(Format("%n", {1234.5}, fs), "1'234.50");
  EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 2, 9), fs), "02/09/2024");
  TDateTime d;
  ASSERT_TRUE(TryStrToDate("02/09/2024", d, fs));
  EXPECT_EQ(d, EncodeDate(2024, 2, 9));
  // The process's settings are still the German ones.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5L), "1.234,50");
  EXPECT_EQ(DateToStr(EncodeDate(2024, 2, 9)), "09.02.2024");
  // The platform's global names are the fields of FormatSettings.
  DecimalSeparator = '.';
  EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
  EXPECT_EQ(FloatToStr(0.5L), "0.5");
}

// Fifteen significant digits hide the binary error of 0.1 + 0.2. Plain notation ends where the
// integer part needs a sixteenth digit, at 1E15, and below 0,0001, where 0.00001 becomes 1E-5.
TEST_F(FloatTexts, FloatToStrUsesFifteenDigits) {
  struct Case {
    long double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {1.5L, "1,5"},
      {-1.5L, "-1,5"},
      {0.1 + 0.2, "0,3"},
      {1.0L / 3, "0,333333333333333"},
      {123456789012345.0L, "123456789012345"},
      {1e15L, "1E15"},
      {1234567890123456.0L, "1,23456789012346E15"},
      {0.0001L, "0,0001"},
      {0.00001L, "1E-5"},
      {-1.25e-10L, "-1,25E-10"},
      {1e300, "1E300"},
      {std::numeric_limits<long double>::infinity(), "INF"},
      {-std::numeric_limits<long double>::infinity(), "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << (double)c.value;
}

// precision limits the significant digits. digits is the number of decimals, or for ffExponent the
// least number of exponent digits. With precision 4 and 6 decimals, 1.23456789 is first rounded to
// 1,235 and then filled up to 1,235000. A value with more integer digits than precision, such as
// 1e20 at 15, falls back to the exponent form.
TEST_F(FloatTexts, FloatToStrFFormats) {
  struct Case {
    long double value;
    TFloatFormat format;
    int precision, digits;
    const char* expected;
  } cases[] = {
      {1234.5L, ffExponent, 4, 2, "1,235E+03"},
      {-0.00123L, ffExponent, 3, 0, "-1,23E-3"},
      {0, ffExponent, 3, 2, "0,00E+00"},
      {1234.5678L, ffFixed, 15, 2, "1234,57"},
      {1.23456789L, ffFixed, 4, 6, "1,235000"},
      {-0.004L, ffFixed, 15, 2, "0,00"},
      {12.325L, ffFixed, 18, 2, "12,33"},
      {1234567.891L, ffNumber, 15, 2, "1.234.567,89"},
      {-1234.5L, ffNumber, 15, 0, "-1.235"},
      {1234.5L, ffCurrency, 15, 2, "1.234,50 €"},
      {-1234.5L, ffCurrency, 15, 2, "-1.234,50 €"},
      {1e20L, ffFixed, 15, 2, "1E20"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected) << (double)c.value;
}

// The positive and negative layouts are chosen by separate codes and need not match: format 3 puts
// the sign behind the amount, while negative format 1 puts it in front.
TEST_F(FloatTexts, CurrencyPlacementFollowsSettings) {
  struct Case {
    int format, negFormat;
    const char* positive;
    const char* negative;
  } cases[] = {
      {0, 0, "€1,50", "(€1,50)"},    {1, 5, "1,50€", "-1,50€"},  {2, 12, "€ 1,50", "€ -1,50"},
      {3, 15, "1,50 €", "(1,50 €)"}, {3, 1, "1,50 €", "-€1,50"}, {0, 13, "€1,50", "1,50- €"},
  };
  for (const auto& c : cases) {
    CurrencyFormat = c.format;
    NegCurrFormat = c.negFormat;
    EXPECT_EQ(FloatToStrF(1.5L, ffCurrency, 15, 2), c.positive);
    EXPECT_EQ(FloatToStrF(-1.5L, ffCurrency, 15, 2), c.negative);
  }
}

// Only blanks around the number are skipped; a tab is an error, and so are thousands separators.
// Digits may be missing on one side of the separator but not on both, and an exponent needs
// digits. A value too large for the type is refused instead of becoming infinity.
TEST_F(FloatTexts, StrToFloatReadsTheCurrentSeparatorOnly) {
  struct Case {
    char separator;
    const char* text;
    bool ok;
    long double value;
  } cases[] = {
      {',', "1,5", true, 1.5L},
      {',', "  -2,25  ", true, -2.25L},
      {',', "1,5E3", true, 1500},
      {',', ",5", true, 0.5L},
      {',', "5,", true, 5},
      {',', "+1e-2", true, 0.01L},
      {',', "1.5", false, 0},
      {',', "1.000,5", false, 0},
      {',', "", false, 0},
      {',', "-", false, 0},
      {',', "1e", false, 0},
      {',', "1,5x", false, 0},
      {',', "1e99999", false, 0},
      {',', "\t1", false, 0},
      {'.', "1.5", true, 1.5L},
      {'.', "1,5", false, 0},
      {',', "12,325", true, 12.325L},
  };
  for (const auto& c : cases) {
    DecimalSeparator = c.separator;
    long double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      // An exact comparison: 12,325 must equal 12.325L, so the text may not be read through a
      // double.
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(StrToFloatDef(c.text, -7), c.ok ? c.value : -7) << c.text;
  }
  DecimalSeparator = ',';
  try {
    StrToFloat("abc");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' ist kein gültiger Gleitkommawert");
  }
}

// The first text already drops digits beyond the fifteenth, so the value read back may differ from
// v. The test therefore compares the two texts exactly and the values by their ratio, which needs
// v to be nonzero.
TEST_F(FloatTexts, TextRoundTripsThroughFloatToStr) {
  for (long double v : {0.1L, 12.325L, -987654.321L, 3.14159265358979L, 1e-7L, 6.02214076e23L}) {
    long double back;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
    EXPECT_EQ(FloatToStr(back), FloatToStr(v));
    EXPECT_NEAR(static_cast<double>(back / v), 1.0, 1e-14);
  }
}

// Digits and Exponent mean 0.Digits * 10^Exponent, with trailing zeros removed. The third argument
// limits the significant digits and the fourth the decimals. -99.96 at one decimal carries up to
// 100.0, which leaves the digit 1 with exponent 3, and the sign is kept apart.
TEST_F(FloatTexts, FloatToDecimalRoundsInTwoStages) {
  TFloatRec rec;
  FloatToDecimal(rec, 0.125L, 2, 9999);
  EXPECT_STREQ(rec.Digits, "13");
  EXPECT_EQ(rec.Exponent, 0);
  FloatToDecimal(rec, -99.96L, 18, 1);
  EXPECT_STREQ(rec.Digits, "1");
  EXPECT_EQ(rec.Exponent, 3);
  EXPECT_TRUE(rec.Negative);
  // Exact ties at the 18th digit go to the even digit.
  FloatToDecimal(rec, 12345678901234567850.0L, 18, 9999);
  EXPECT_STREQ(rec.Digits, "123456789012345678");
  EXPECT_EQ(rec.Exponent, 20);
  FloatToDecimal(rec, 12345678901234567750.0L, 18, 9999);
  EXPECT_STREQ(rec.Digits, "123456789012345678");
  // The smallest long double, about 3.6E-4951, checks that scaling by such a power of ten neither
  // underflows nor loses digits. Seventeen digits remain because the eighteenth is a zero and is
  // dropped.
  FloatToDecimal(rec, std::numeric_limits<long double>::denorm_min(), 18, 9999);
  EXPECT_EQ(rec.Exponent, -4950);
  EXPECT_STREQ(rec.Digits, "36451995318824746");
}

}  // namespace
