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
      {"0", true, 0},          {"-17", true, -17},      {"+5", true, 5},
      {"$1F", true, 31},       {"0x10", true, 16},      {"-$10", true, -16},
      {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"$FFFFFFFF", true, -1}, {" 1", false, 0},
      {"1 ", false, 0},        {"", false, 0},          {"1.0", false, 0},
      {"$", false, 0},         {"12a", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_THROW(StrToInt("abc"), EConvertError);
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
}
