/*
 * Checks how Variant values turn into text and other types, and how Variant arrays keep bounds,
 * element types and copies apart. Conversions read the global DecimalSeparator when they run, so
 * the test that changes it holds a SettingsGuard. The date test changes nothing and needs the
 * default German formats. Failures are told apart by exception type: a cast that makes no sense, a
 * value out of range, a bad index or bad bounds.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

namespace {

// Puts the process's separators back after a test changes them.
class SettingsGuard {
 public:
  SettingsGuard() : decimal_(DecimalSeparator) {}
  // Runs however the test body is left, so an exception on the way can't leave a foreign separator
  // behind.
  ~SettingsGuard() { DecimalSeparator = decimal_; }

 private:
  char decimal_;
};

}  // namespace

TEST(Variants, TextConversionsFollowTheDecimalSeparator) {
  SettingsGuard guard;
  struct Case {
    char separator;
    Variant value;
    const char* text;
  } cases[] = {
      {',', Variant(1.5), "1,5"},
      {'.', Variant(1.5), "1.5"},
      {',', Variant(2.5f), "2,5"},
      {',', Variant(VarCurrency{123456}), "12,3456"},
      {',', Variant(int32_t(-42)), "-42"},
      {',', Variant(int64_t(-9000000000)), "-9000000000"},
      {',', Variant(uint32_t(4000000000u)), "4000000000"},
      {',', Variant(true), "True"},
      {',', Variant(WideString(u"Gr\u00FC\u00DFe")), "Grüße"},
      {',', Variant(), ""},
  };
  for (const auto& c : cases) {
    // Has to be set before VarToStr, which takes the separator from the global at the time of the
    // call.
    DecimalSeparator = c.separator;
    EXPECT_EQ(VarToStr(c.value), c.text) << VarTypeAsText(VarType(c.value));
  }
  DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(Variant("1,25").AsDouble(), 1.25);
  EXPECT_THROW(Variant("1.25").AsDouble(), EVariantTypeCastError);
  DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
}

TEST(Variants, DatesUseTheShortDateAndLongTimeFormats) {
  TDateTime when = EncodeDate(2026, 12, 16) + EncodeTime(13, 45, 30, 0);
  Variant v(VarDateTime{when});
  EXPECT_EQ(VarType(v), varDate);
  EXPECT_EQ(VarToStr(v), "16.12.2026 13:45:30");
  // The default formats read back what they wrote, time included. The ISO order in the next check
  // doesn't match the short date format and is refused.
  EXPECT_DOUBLE_EQ(VarAsType(Variant("16.12.2026 13:45:30"), varDate).AsDate(), when);
  EXPECT_THROW(VarAsType(Variant("2026-12-16"), varDate), EVariantTypeCastError);
}

TEST(Variants, VarAsTypeConvertsAndChecksRanges) {
  struct Case {
    Variant from;
    TVarType to;
    const char* text;  // nullptr: overflow expected
  } cases[] = {
      {Variant("5000"), varInteger, "5000"},  {Variant("-7"), varSmallint, "-7"},
      {Variant("255"), varByte, "255"},       {Variant("256"), varByte, nullptr},
      {Variant("-1"), varWord, nullptr},      {Variant("70000"), varSmallint, nullptr},
      {Variant(2.5), varInteger, "2"},        {Variant(3.5), varInteger, "4"},  // half to even
      {Variant("true"), varBoolean, "True"},  {Variant("0"), varBoolean, "False"},
      {Variant(true), varInteger, "-1"},      {Variant(int32_t(7)), varString, "7"},
  };
  for (const auto& c : cases) {
    if (c.text) {
      Variant r = VarAsType(c.from, c.to);
      EXPECT_EQ(VarType(r), c.to);
      EXPECT_EQ(VarToStr(r), c.text);
    } else {
      // "256" is a valid number but too large for a byte, so this is an overflow. A text that is
      // no number, as below, is a cast error.
      EXPECT_THROW(VarAsType(c.from, c.to), EVariantOverflowError) << VarToStr(c.from);
    }
  }
  try {
    VarAsType(Variant("zwölf"), varInteger);
    FAIL() << "no conversion error";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), "Variante des Typs (String) konnte nicht in Typ (Integer) konvertiert werden");
  }
  // Null can't be cast to a string, although VarToStr turns it into an empty text.
  EXPECT_THROW(VarAsType(Null(), varString), EVariantTypeCastError);
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_THROW(VarAsType(Variant("x"), varDispatch), EVariantTypeCastError);
}

TEST(Variants, ArraysKeepBoundsTypesAndValueSemantics) {
  // Bounds come as pairs of low and high, both included: -2 to 1 makes four elements, so 2 and -3
  // miss.
  Variant a = VarArrayCreate({-2, 1}, varInteger);
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), -2);
  EXPECT_EQ(VarArrayHighBound(a, 1), 1);
  a.PutElement({-2}, Variant("17"));
  EXPECT_EQ(VarType(a[-2]), varInteger);  // stored as the element type
  EXPECT_EQ(a[-2].AsInteger(), 17);
  EXPECT_THROW(a[2], EVariantBadIndexError);
  EXPECT_THROW(a[-3], EVariantBadIndexError);

  Variant copy = a;
  copy.PutElement({-2}, Variant(int32_t(1)));
  // Still 17 after the copy was set to 1: assigning an array copies its elements.
  EXPECT_EQ(a[-2].AsInteger(), 17);

  Variant bytes = VarArrayCreate({0, 2}, varByte);
  bytes.PutElement({1}, Variant(int32_t(200)));
  EXPECT_EQ(bytes.ArrayData().bytes, (std::vector<uint8_t>{0, 200, 0}));
  EXPECT_THROW(bytes.PutElement({0}, Variant(int32_t(300))), EVariantOverflowError);

  // Two pairs make two dimensions, 0..1 and 1..3. An element not yet written is Empty, and an
  // access must give one index for each dimension.
  Variant grid = VarArrayCreate({0, 1, 1, 3}, varVariant);
  EXPECT_EQ(VarArrayDimCount(grid), 2);
  grid.PutElement({1, 3}, Variant("x"));
  EXPECT_EQ(VarToStr(grid.GetElement({1, 3})), "x");
  EXPECT_TRUE(VarIsEmpty(grid.GetElement({0, 3})));
  EXPECT_THROW(grid.GetElement({1}), EVariantBadIndexError);

  // A high bound one below the low one makes an empty array; one less still is an error.
  Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
  EXPECT_THROW(VarArrayCreate({0, -2}, varVariant), EVariantArrayCreateError);
  EXPECT_THROW(VarToStr(a), EVariantTypeCastError);
  EXPECT_THROW(VarArrayLowBound(Variant(1.0), 1), EVariantInvalidArgError);
}
