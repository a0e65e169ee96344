#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

TEST(Cp1252, EveryByteRoundTripsThroughUtf16) {
  for (int b = 0; b < 256; ++b) {
    AnsiString s(1, static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(AnsiToWide(s)), s) << "byte " << b;
  }
}

TEST(Cp1252, SpecialBytesMapToTheirCharacters) {
  EXPECT_EQ(Cp1252ToUtf16(0x80), u'\u20AC');  // euro sign
  EXPECT_EQ(Cp1252ToUtf16(0x81), u'\u0081');  // undefined byte kept as data
  EXPECT_EQ(Cp1252ToUtf16(0x9F), u'\u0178');
  EXPECT_EQ(Cp1252ToUtf16(0xDF), u'\u00DF');
  EXPECT_EQ(WideToAnsi(u"\u4E2D"), "?");
  EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("\xC3\x9C"), "\xDC");
}

TEST(Cp1252, TheRangeFrom0x80To0x9FMapsByTheCodePage) {
  // The five undefined bytes stand for the control characters of the same number.
  const char16_t expected[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  for (int b = 0x80; b <= 0x9F; ++b) {
    EXPECT_EQ(Cp1252ToUtf16(static_cast<uint8_t>(b)), expected[b - 0x80]) << "byte " << b;
    const AnsiString back = WideToAnsi(WideString(1, expected[b - 0x80]));
    EXPECT_EQ(back, AnsiString(1, static_cast<char>(b))) << "byte " << b;
  }
  // Latin-1 above: every byte is its own code point.
  for (int b = 0xA0; b <= 0xFF; ++b) EXPECT_EQ(Cp1252ToUtf16(static_cast<uint8_t>(b)), b) << "byte " << b;
}

TEST(Cp1252, CaseTablesCoverEveryByte) {
  // The case pairs of the code page: a-z, š œ ž ÿ and à-þ except ÷; ß and µ have no
  // capital in the code page, × and ÷ are no letters.
  const auto upperOf = [](int b) {
    if (b >= 'a' && b <= 'z') return b - 32;
    if (b == 0x9A || b == 0x9C || b == 0x9E) return b - 16;
    if (b == 0xFF) return 0x9F;
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 32;
    return b;
  };
  for (int b = 0; b < 256; ++b) {
    const int upper = upperOf(b);
    EXPECT_EQ(AnsiUpperChar(static_cast<uint8_t>(b)), upper) << "byte " << b;
    if (upper != b) {
      EXPECT_EQ(AnsiLowerChar(static_cast<uint8_t>(upper)), b) << "byte " << upper;
    } else {
      // Only capitals of a pair have a different lower case.
      const bool capital = (b >= 'A' && b <= 'Z') || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9F ||
                           (b >= 0xC0 && b <= 0xDE && b != 0xD7);
      EXPECT_EQ(AnsiLowerChar(static_cast<uint8_t>(b)) != b, capital) << "byte " << b;
    }
  }
}

TEST(Cp1252, CaseTables) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"äöüß", "ÄÖÜß", "äöüß"},
      {"ÄÖÜ", "ÄÖÜ", "äöü"},
      {"šœžÿ", "ŠŒŽŸ", "šœžÿ"},
      {"Straße 12", "STRAßE 12", "straße 12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiUpperCase(c.in), c.upper) << c.in;
    EXPECT_EQ(AnsiLowerCase(c.in), c.lower) << c.in;
  }
  // The ASCII-only routines leave the German letters alone.
  EXPECT_EQ(UpperCase("äbc"), "äBC");
  EXPECT_TRUE(AnsiSameText("MÜLLER", "müller"));
  EXPECT_FALSE(SameText("MÜLLER", "müller"));
  EXPECT_LT(AnsiCompareText("apfel", "Birne"), 0);
}

TEST(SysUtilsText, TrimRemovesControlBytesAndBlanks) {
  EXPECT_EQ(Trim("\t\r\n  a b \x01"), "a b");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x \x1f"), "  x");
  EXPECT_EQ(Trim("\xA0x"), "\xA0x");  // no-break space is a character, not a blank
}

TEST(SysUtilsInt, ParsesAsThePlatform) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"-17", true, -17},
      {"+5", true, 5},
      {"$1F", true, 31},
      {"0x10", true, 16},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$FFFFFFFF", true, -1},
      {"1 ", false, 0},
      {"", false, 0},
      {"1.0", false, 0},
      {"$", false, 0},
      {"12a", false, 0},
      // Blanks and tabs before the number are skipped, as a text file's Read does.
      {" 98", true, 98},
      {"\t 98", true, 98},
      {" -5", true, -5},
      {" ", false, 0},
      {"- 5", false, 0},
      {"1\t", false, 0},
      // "x" and "X" are hexadecimal prefixes too.
      {"x1F", true, 31},
      {"X10", true, 16},
      {"-x10", true, -16},
      {" xFFFFFFFF", true, -1},
      {"x", false, 0},
      {"0x", false, 0},
      {"$x1", false, 0},
      {"xx1", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_EQ(StrToIntDef(" 98", 7), 98);
  EXPECT_EQ(StrToInt("\tx1f"), 31);
  EXPECT_THROW(StrToInt("abc"), EConvertError);
  // The 64-bit twins read the same way.
  int64_t v64 = 0;
  EXPECT_TRUE(TryStrToInt64(" \t-9000000000", v64));
  EXPECT_EQ(v64, -9000000000LL);
  EXPECT_EQ(StrToInt64(" X100000000"), 0x100000000LL);
  EXPECT_EQ(StrToInt64Def("\txFFFFFFFFFFFFFFFF", 7), -1);
  EXPECT_EQ(StrToInt64Def("9 ", 7), 7);
  EXPECT_THROW(StrToInt64(" "), EConvertError);
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
}
