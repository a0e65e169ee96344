// The number data type: characters, masks, texts of values, normalising, limits and the
// key-filter decision, in the set-ups the edits, grids and scripts use.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editctrls/UFloatDataType.h"
#include "platform/rtl/SysUtils.h"

namespace {

using UEditTools::deCurrency;
using UEditTools::deFloat;
using UEditTools::deInteger;

// Checks TFloatDataType_ through tables of cases: each test builds a fresh object, sets it up,
// hands it a text, a value or a key and compares the answer with the row. The separator and the
// currency decimals are global state that the data type reads, so the fixture pins them before
// each test and puts the defaults back afterwards. Within a test the order of the setters matters,
// because choosing a kind can overwrite the precision. The last test feeds key decisions back into
// a text, so that each step builds on the one before it.
class FloatDataType : public testing::Test {
 protected:
  void SetUp() override {
    // The expected texts are written with a comma. Tests that need a point assign it themselves
    // and rely on TearDown to undo that.
    DecimalSeparator = ',';
    CurrencyDecimals = 2;
  }
  void TearDown() override { SetDefaultFormatSettings(); }
};

// The set characters, in byte order.
AnsiString CharsOf(TFloatDataType_& t) {
  AnsiString s;
  // The counter is an int because a char could not reach 256 and the loop would not end. Byte
  // order puts the comma before the minus and the point after it, hence ",-0123456789E" with one
  // separator and "-.0123456789E" with the other.
  for (int c = 0; c < 256; ++c)
    if (t.AllowedChars().test(static_cast<size_t>(c))) s += static_cast<char>(c);
  return s;
}

// Kind, then Precision, then Digits, as a form file or a grid column sets them.
void Configure(TFloatDataType_& t, TEditDataType_ kind, int precision, int digits) {
  // The kind has to come first: SetKind resets Precision to 0 for deInteger and deCurrency, so a
  // precision set earlier would be lost.
  t.SetKind(kind);
  t.SetPrecision(precision);
  t.SetDigits(digits);
}

// A change of kind must replace the whole character set, not just add to it or take from it.
// Assign has to bring the set along with the three properties.
TEST_F(FloatDataType, CharactersFollowTheKindThroughSetKindAndAssign) {
  TFloatDataType_ t;
  EXPECT_EQ(t.Kind(), deFloat);
  EXPECT_EQ(t.Precision(), -1);
  EXPECT_EQ(t.Digits(), -1);
  // A new data type already types numbers (a new deFloat edit must not zero every value).
  EXPECT_EQ(CharsOf(t), ",-0123456789E");
  struct Case {
    TEditDataType_ kind;
    const char* chars;
    int precisionAfter;  // SetKind's precision, starting from 3
  } cases[] = {
      {deInteger, "-0123456789", 0},
      {deCurrency, ",-0123456789E", 0},
      {deFloat, ",-0123456789E", 3},
  };
  for (const auto& c : cases) {
    TFloatDataType_ k;
    k.SetPrecision(3);
    k.SetKind(deInteger);  // start from the narrowest set
    // Precision is set again because the switch to deInteger has just zeroed it. Only from 3 can
    // the next SetKind show whether it keeps the precision, as deFloat does, or resets it.
    k.SetPrecision(3);
    k.SetKind(c.kind);
    EXPECT_EQ(CharsOf(k), c.chars) << c.kind;
    EXPECT_EQ(k.Precision(), c.precisionAfter) << c.kind;
  }
  TFloatDataType_ from, to;
  Configure(from, deCurrency, 4, 3);
  // The target starts with the narrow integer set, so a copy that forgot the characters would
  // show. Precision 4 must also survive, although choosing deCurrency on its own would leave 0.
  to.SetKind(deInteger);
  to.Assign(&from);
  EXPECT_EQ(to.Kind(), deCurrency);
  EXPECT_EQ(to.Precision(), 4);
  EXPECT_EQ(to.Digits(), 3);
  EXPECT_EQ(CharsOf(to), ",-0123456789E");
  EXPECT_EQ(to.EditMask(), "");  // Digits 3 <= Precision 4
  // A source of a foreign class is refused with an exception and not silently ignored.
  TPersistent other;
  EXPECT_THROW(to.Assign(&other), EConvertError);
}

// The mask has Digits minus Precision places before the separator and Precision places after it: 8
// and 2 give 9{6} and 9{2}. With Precision 0 or -1 there is no separator part and Digits counts
// whole places alone, so 5 gives 9{5}. If no place is left before the separator, as with 2 and 2,
// the mask is empty.
TEST_F(FloatDataType, EditMaskFromDigitsAndPrecision) {
  struct Case {
    int digits, precision;
    char separator;
    const char* mask;
  } cases[] = {
      {8, 2, ',', "9{6}!(.,,),9{2}"},
      {8, 2, '.', "9{6}!(.,.).9{2}"},
      {0, 2, ',', ""},
      {-1, 2, ',', ""},
      {5, 0, ',', "9{5}"},
      {5, -1, ',', "9{5}"},
      {2, 2, ',', ""},
      {2, 3, ',', ""},
      {3, 2, ',', "9{1}!(.,,),9{2}"},
  };
  for (const auto& c : cases) {
    // The separator becomes part of the mask text, so it is switched before the object exists.
    // Switching it later has a test of its own.
    DecimalSeparator = c.separator;
    TFloatDataType_ t;
    std::vector<AnsiString> told;
    t.OnEditMask = [&](const AnsiString& m) { told.push_back(m); };
    t.SetPrecision(c.precision);
    t.SetDigits(c.digits);
    EXPECT_EQ(t.EditMask(), c.mask) << c.digits << "/" << c.precision;
    // Each of the two setters reports once, even if it changes nothing: Digits -1 is already the
    // default, yet its row still expects two calls. The handler must therefore cope with repeated
    // and empty masks.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back(), c.mask);
  }
}

// The kind decides which property gives the decimals: deFloat takes Precision, deCurrency takes
// Digits. It also decides the rounding of halves: integers go to the even neighbour, so 12.5 gives
// 12 and 13.5 gives 14, while the other kinds round away from zero, so 0.125 gives 0,13. An amount
// shows at least two decimals here: 7.25 with Digits 1 is rounded to 7,3 and then padded to 7,30.
TEST_F(FloatDataType, TextsOfValuesInTheUsersSetUps) {
  struct Case {
    const char* setUp;
    TEditDataType_ kind;
    int precision, digits;
    double value;
    const char* text;
  } cases[] = {
      // A new edit: any decimals.
      {"new", deFloat, -1, -1, 12.5, "12,5"},
      {"new", deFloat, -1, -1, 123.45, "123,45"},
      {"new", deFloat, -1, -1, 1e20, "1E20"},
      // The amount edit of the Part: Precision 20, Digits 2 decimals.
      {"amount 20/2", deCurrency, 20, 2, 12.5, "12,50"},
      {"amount 20/2", deCurrency, 20, 2, 0, "0,00"},
      // Each kind at 2/2, a grid column's default: no length limits the value.
      {"integer 2/2", deInteger, 2, 2, 12.5, "12"},
      {"integer 2/2", deInteger, 2, 2, 13.5, "14"},
      {"integer 2/2", deInteger, 2, 2, -2.5, "-2"},
      {"integer 2/2", deInteger, 2, 2, 123456.0, "123456"},
      {"float 2/2", deFloat, 2, 2, 123.45, "123,45"},
      {"float 2/2", deFloat, 2, 2, 12.5, "12,50"},
      {"float 2/2", deFloat, 2, 2, 0.125, "0,13"},
      {"float 0/-1", deFloat, 0, -1, 12.5, "13"},
      {"currency 2/2", deCurrency, 2, 2, 1234.567, "1234,57"},
      {"currency 2/2", deCurrency, 2, 2, -7, "-7,00"},
      // "Einzelbetrag" with 3 and 4 decimals.
      {"unit price 3", deCurrency, 0, 3, 1.0625, "1,063"},
      {"unit price 3", deCurrency, 0, 3, 2.5, "2,500"},
      {"unit price 4", deCurrency, 0, 4, 2.125, "2,1250"},
      {"unit price 4", deCurrency, 0, 4, 0.00005, "0,0001"},
      {"currency -1", deCurrency, 0, -1, 1.23456, "1,23456"},
      {"currency -1", deCurrency, 0, -1, 7, "7,00"},
      {"currency 1", deCurrency, 0, 1, 7.25, "7,30"},
  };
  for (const auto& c : cases) {
    TFloatDataType_ t;
    Configure(t, c.kind, c.precision, c.digits);
    EXPECT_EQ(t.ValueText(c.value), c.text) << c.setUp << " " << c.value;
  }
  // Whole numbers the program writes: IntToStr for integers, the value's text otherwise.
  TFloatDataType_ t;
  Configure(t, deCurrency, 0, 2);
  EXPECT_EQ(t.IntValueText(-3), "-3,00");
  // The same object changes its answer with the kind alone; Digits stays 2 but adds no decimals to
  // an integer.
  t.SetKind(deInteger);
  EXPECT_EQ(t.IntValueText(-3), "-3");
  // An integer beyond every integer type stays visible, and reads as invalid.
  AnsiString huge = t.ValueText(1e30);
  // Falling back to "0" would pass for a real value. The limit check is switched off in the next
  // call, so Invalid comes from the text itself and not from a bound.
  EXPECT_NE(huge, "0");
  EXPECT_EQ(t.CheckLimits(huge, false, 0, 0), TNumberLimit::Invalid);
}

// A text that has been formatted once must not drift when it is formatted again. In the last row
// -0,0004 rounds to zero at three decimals and loses its minus as well, so the second pass starts
// from 0,000 and not from a negative zero.
TEST_F(FloatDataType, ReformattingReachesAFixedPointAtOnce) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    const char* text;
    const char* shown;
  } cases[] = {
      {deCurrency, 20, 2, "12,5", "12,50"}, {deCurrency, 0, 2, "12,5", "12,50"},
      {deFloat, 2, 2, "123,45", "123,45"},  {deFloat, 2, 2, "12,5", "12,50"},
      {deFloat, -1, -1, "1,5E2", "150"},    {deInteger, 0, 2, "12345", "12345"},
      {deInteger, 0, -1, "abc", "0"},       {deCurrency, 0, 3, "1,0625", "1,063"},
      {deFloat, 3, -1, "-0,0004", "0,000"},
  };
  for (const auto& c : cases) {
    TFloatDataType_ t;
    Configure(t, c.kind, c.precision, c.digits);
    AnsiString once = t.ReformatText(c.text);
    EXPECT_EQ(once, c.shown) << c.text;
    EXPECT_EQ(t.ReformatText(once), once) << c.text;
  }
}

// Small values are written out in full without an exponent, so the only minus is a leading one; a
// minus further in makes a text invalid, as "1-2" shows in the limit tests. 1/3e9 gets nine zeros
// after the comma and then its 15 significant digits.
TEST_F(FloatDataType, AValuesTextReadsBackAsThatValue) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    double value;
    const char* text;  // nullptr: only the round trip is checked
  } cases[] = {
      {deFloat, -1, -1, 1e-5, "0,00001"},       {deFloat, -1, -1, -1.5e-7, "-0,00000015"},
      {deFloat, -1, -1, 0.0001, "0,0001"},      {deFloat, -1, -1, 1.0 / 3e9, "0,000000000333333333333333"},
      {deFloat, -1, -1, 1e20, "1E20"},          {deFloat, -1, -1, 4.9406564584124654e-324, nullptr},
      {deCurrency, 0, -1, 2.5e-6, "0,0000025"},
  };
  for (const auto& c : cases) {
    TFloatDataType_ t;
    Configure(t, c.kind, c.precision, c.digits);
    const AnsiString text = t.ValueText(c.value);
    // The smallest double would need hundreds of places, so its row carries no text, and the null
    // pointer must not reach the string comparison.
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.value;
    }
    EXPECT_EQ(t.CheckLimits(text, false, 0, 0), TNumberLimit::None) << text;
    // The number the general format's 15 digits stand for.
    EXPECT_EQ(t.FloatValue(text), static_cast<double>(StrToFloat(FloatToStr(c.value)))) << text;
    // Formatting the text again must give the same characters, or merely passing through the field
    // would alter the value.
    EXPECT_EQ(t.ReformatText(text), text) << c.value;
  }
}

// The largest double is a little under 1,8E308, so 1,8E308 is just out of range and 1,7E308 just
// inside. Such a text keeps its characters when reformatted, while reading its number gives 0.
TEST_F(FloatDataType, ANumberNoDoubleHoldsIsKeptAsTypedAndInvalid) {
  const char* beyond[] = {"6E611", "-2E308", "1E5000", "1,8E308"};
  for (TEditDataType_ kind : {deFloat, deCurrency}) {
    for (const char* text : beyond) {
      TFloatDataType_ t;
      t.SetKind(kind);
      EXPECT_TRUE(t.IsBeyondRange(text)) << text;
      EXPECT_EQ(t.ReformatText(text), text) << text;
      // The bounds -1 to 1 are chosen to include 0. A check that went by FloatValue, which returns
      // 0 here, would find the number within limits and miss that it is unusable.
      EXPECT_EQ(t.CheckLimits(text, true, -1, 1), TNumberLimit::Invalid) << text;
      EXPECT_EQ(t.FloatValue(text), 0) << text;
      EXPECT_EQ(EditTextToFloat(text), 0) << text;
    }
  }
  TFloatDataType_ t;
  // Malformed and empty texts are a different case from numbers that are too large and must not be
  // reported as beyond range.
  for (const char* text : {"1,7E308", "12", "1-2", "abc", ""}) EXPECT_FALSE(t.IsBeyondRange(text)) << text;
  EXPECT_EQ(t.ReformatText("1,7E308"), "1,7E308");
  // The integer set has no E, and for this kind the same text does not count as beyond range.
  t.SetKind(deInteger);
  EXPECT_FALSE(t.IsBeyondRange("6E611"));
}

// A refused text is replaced by the kind's zero, with its decimals, and the function returns
// false. For deFloat, Digits minus Precision limits the whole places: with 2 and 4, "12" fits and
// "12345" does not. Surplus decimals are cut for deFloat, where ValueText would round, but make an
// amount invalid: "1,239" becomes 1,23, while "12,345" with two decimals becomes 0,00.
TEST_F(FloatDataType, NormalizingTexts) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    const char* text;
    const char* result;
    bool taken;
  } cases[] = {
      {deFloat, 2, -1, "3", "3,00", true},
      {deFloat, 2, 4, "12345", "0,00", false},
      {deFloat, 2, 4, "12", "12,00", true},
      {deFloat, 2, 4, "12,00", "12,00", true},  // a normalised text stays as it is
      {deFloat, 12, 14, "11,000000000000", "11,000000000000", true},
      {deFloat, 2, -1, "1,239", "1,23", true},  // cut, as the padding cuts
      {deFloat, -1, -1, "x", "0", false},
      {deInteger, 0, 4, "12345", "0", false},
      {deInteger, 0, 4, "-123", "-123", true},
      {deInteger, 0, -1, "1,5", "0", false},
      {deCurrency, 0, 2, "12,5", "12,50", true},
      {deCurrency, 0, 2, "7", "7,00", true},
      {deCurrency, 0, 2, "12,345", "0,00", false},
      {deCurrency, 0, 3, "12,345", "12,345", true},
      {deCurrency, 0, -1, "12,34567", "12,34567", true},
      // Digits never limits an amount's length.
      {deCurrency, 0, 2, "123456789,1", "123456789,10", true},
  };
  for (const auto& c : cases) {
    TFloatDataType_ t;
    Configure(t, c.kind, c.precision, c.digits);
    // The starting text matches no expected result, so a refusal that left the output untouched
    // would fail.
    AnsiString result = "unchanged";
    EXPECT_EQ(t.NormalizeNumberText(c.text, result), c.taken) << c.text;
    EXPECT_EQ(result, c.result) << c.text;
  }
  // The Value the edit reads is the normalised text's number.
  TFloatDataType_ t;
  Configure(t, deFloat, 2, 4);
  AnsiString r;
  t.NormalizeNumberText("12,5", r);
  // 12.5 is exact in binary, so plain equality with the long double is sound.
  EXPECT_EQ(EditTextToFloat(r), 12.5L);
  EXPECT_EQ(EditTextToFloat("zwölf"), 0);
  EXPECT_EQ(EditTextToFloat(""), 0);
}

// Unlike NormalizeNumberText, a failed exit check leaves the typed text alone, so the user can
// correct it, and reports an error code that depends on the kind. On success the text is rewritten
// in its full form and the error is 0. With Precision 2 and Digits 3 only one whole place is left,
// which is why "1234" fails.
TEST_F(FloatDataType, MaskedExitCheckByKind) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    const char* text;
    const char* after;
    int error;
  } cases[] = {
      {deInteger, 0, 3, "123", "123", 0},      {deInteger, 0, 3, "1234", "1234", ERR_FLOAT_INTEGER},
      {deFloat, 2, 6, "12,5", "12,50", 0},     {deFloat, 2, 3, "1234", "1234", ERR_FLOAT_DECIMAL},
      {deCurrency, 0, 2, "12,5", "12,50", 0},  {deCurrency, 0, 2, "1,234", "1,234", ERR_FLOAT_CURRENCY},
      {deCurrency, 0, 3, "1,234", "1,234", 0},
  };
  for (const auto& c : cases) {
    TFloatDataType_ t;
    Configure(t, c.kind, c.precision, c.digits);
    AnsiString text = c.text;
    // The start value is neither 0 nor one of the expected codes, so the check has to write the
    // error on success too.
    int error = -1;
    EXPECT_EQ(t.CheckExitText(text, error), c.error == 0) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(text, c.after) << c.text;
  }
  // The last pair holds a code that is none of the three number errors; it has no string and maps
  // to 0.
  const std::pair<int, int> ids[] = {
      {ERR_FLOAT_INTEGER, 59995}, {ERR_FLOAT_CURRENCY, 59993}, {ERR_FLOAT_DECIMAL, 59994}, {60673, 0}};
  for (auto [code, id] : ids) EXPECT_EQ(FloatErrorStringId(code), id) << code;
}

// An empty text is a valid 0 for IntValue but Invalid for CheckLimits, so the two cannot stand in
// for each other. Text that is no 32-bit integer reads as 0 with valid set to false, and only that
// flag tells it from a typed 0.
TEST_F(FloatDataType, IntegerValuesAndLimits) {
  TFloatDataType_ t;
  Configure(t, deInteger, 0, -1);
  struct IntCase {
    const char* text;
    int32_t value;
    bool valid;
  } ints[] = {{"12", 12, true},  {"-2147483648", INT32_MIN, true}, {"", 0, true},
              {"abc", 0, false}, {"99999999999", 0, false},        {"1,5", 0, false}};
  for (const auto& c : ints) {
    // Starting from the opposite of the expected flag shows that IntValue writes it on both paths.
    bool valid = !c.valid;
    EXPECT_EQ(t.IntValue(c.text, valid), c.value) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
  }
  // The bounds are 0 and 10 and belong to the range: "10" passes and "11" does not. With
  // limitCheck false the bounds are ignored, but a malformed text such as "-" is still Invalid.
  // Exponents are evaluated before comparing, so 1,5E1 counts as 15 and lies above the maximum.
  struct LimitCase {
    TEditDataType_ kind;
    const char* text;
    bool limitCheck;
    TNumberLimit limit;
  } limits[] = {
      {deInteger, "11", true, TNumberLimit::AboveMax},
      {deInteger, "-1", true, TNumberLimit::BelowMin},
      {deInteger, " 5 ", true, TNumberLimit::None},
      {deInteger, "11", false, TNumberLimit::None},
      {deInteger, "1-2", true, TNumberLimit::Invalid},
      {deInteger, "-", false, TNumberLimit::Invalid},
      {deInteger, "", true, TNumberLimit::Invalid},
      {deInteger, "99999999999", true, TNumberLimit::Invalid},
      {deInteger, "1,5", true, TNumberLimit::Invalid},
      {deFloat, "1,5E1", true, TNumberLimit::AboveMax},
      {deFloat, "10", true, TNumberLimit::None},
      {deCurrency, "-0,01", true, TNumberLimit::BelowMin},
      {deCurrency, "1a", true, TNumberLimit::Invalid},
  };
  for (const auto& c : limits) {
    TFloatDataType_ k;
    k.SetKind(c.kind);
    EXPECT_EQ(k.CheckLimits(c.text, c.limitCheck, 0, 10), c.limit) << c.kind << " " << c.text;
  }
  TFloatDataType_ c;
  c.SetKind(deCurrency);
  bool valid = false;
  // IntValue answers only for the integer kind; for an amount even "12" gives 0, and the number
  // has to be read through FloatValue.
  EXPECT_EQ(c.IntValue("12", valid), 0);
  EXPECT_EQ(c.FloatValue("12,5"), 12.5);
  EXPECT_EQ(c.FloatValue("1-2"), 0);
}

// An existing object must follow a later change of the global separator in its characters, mask,
// texts, key filter and parsing, without any setter being called.
TEST_F(FloatDataType, TheSeparatorSwitchedAfterTheTypeExists) {
  TFloatDataType_ t;
  std::vector<AnsiString> told;
  t.OnEditMask = [&](const AnsiString& m) { told.push_back(m); };
  Configure(t, deFloat, 2, 8);
  EXPECT_EQ(t.EditMask(), "9{6}!(.,,),9{2}");
  // Drops the reports caused by Configure, so that what follows can only come from the switch.
  told.clear();
  DecimalSeparator = '.';  // Swiss mode of the next document
  EXPECT_EQ(CharsOf(t), "-.0123456789E");
  // Reading the characters asks for the set 256 times, yet the new mask is reported once. The
  // assertion also guards the index in the next check.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "9{6}!(.,.).9{2}");
  EXPECT_EQ(t.ValueText(12.5), "12.50");
  EXPECT_EQ(t.DecideKey({"12", 2, 0, ','}).Action, TNumberKeyAction::Drop);
  EXPECT_EQ(t.DecideKey({"12", 2, 0, '.'}).Action, TNumberKeyAction::Pass);
  AnsiString normal;
  EXPECT_TRUE(t.NormalizeNumberText("3.5", normal));
  EXPECT_EQ(normal, "3.50");
}

// Each row gives the text, the selection start and length and the key, followed where needed by
// the flags for Ctrl, an open calculator and PassEnter. A digit in front of "-5" is dropped
// because it would push the minus inward, but passes when the minus is selected and so replaced.
// An amount is judged by the text the key would make: a comma after the 1 of "1234" would give
// 1,234 with three decimals and is stopped, while one place further on it gives 12,34 and passes.
TEST_F(FloatDataType, KeyFilterDecisions) {
  using A = TNumberKeyAction;
  struct Case {
    TEditDataType_ kind;
    int digits;
    TNumberKeyInput in;
    A action;
    bool clear;
  } cases[] = {
      // The minus sign: only first, once; over a selection it starts the text anew.
      {deInteger, -1, {"12", 2, 0, '-'}, A::Drop, false},
      {deInteger, -1, {"12", 0, 0, '-'}, A::Pass, false},
      {deInteger, -1, {"12", 1, 1, '-'}, A::Drop, false},
      {deInteger, -1, {"12", 0, 1, '-'}, A::Pass, false},
      {deInteger, -1, {"-5", 0, 0, '3'}, A::Drop, false},
      {deInteger, -1, {"-5", 0, 1, '3'}, A::Pass, false},
      {deInteger, -1, {"-5", 2, 0, '3'}, A::Pass, false},
      {deInteger, -1, {"-12", 0, 0, '-'}, A::Drop, false},
      {deInteger, -1, {"-12", 1, 2, '-'}, A::Pass, true},
      // The separator: once; over a selection the text starts anew.
      {deFloat, -1, {"1", 1, 0, ','}, A::Pass, false},
      {deFloat, -1, {"1,5", 3, 0, ','}, A::Drop, false},
      {deFloat, -1, {"1,5", 0, 1, ','}, A::Pass, true},
      {deInteger, -1, {"1", 1, 0, ','}, A::Drop, false},
      // Characters outside the kind's set; letters are upper-cased first.
      {deInteger, -1, {"1", 1, 0, 'a'}, A::Drop, false},
      {deFloat, -1, {"1", 1, 0, 'e'}, A::Pass, false},
      {deInteger, -1, {"1", 1, 0, 'e'}, A::Drop, false},
      {deInteger, -1, {"1", 1, 0, '.'}, A::Drop, false},
      // Backspace, Enter and the clipboard shortcuts always pass.
      {deInteger, -1, {"1", 1, 0, '\b'}, A::Pass, false},
      {deInteger, -1, {"1", 1, 0, '\r'}, A::Pass, false},
      {deInteger, -1, {"1", 1, 0, 22, true}, A::PassUnfiltered, false},
      {deInteger, -1, {"1", 1, 0, 3, true}, A::PassUnfiltered, false},
      {deInteger, -1, {"1", 1, 0, 24, true}, A::PassUnfiltered, false},
      {deInteger, -1, {"1", 1, 0, 22, false}, A::Drop, false},
      {deInteger, -1, {"1", 1, 0, 1, true}, A::Drop, false},
      // Amounts: at most Digits decimals in the text the key would make.
      {deCurrency, 2, {"12,34", 5, 0, '5'}, A::PassThenDrop, false},
      {deCurrency, 2, {"12,3", 4, 0, '4'}, A::Pass, false},
      {deCurrency, 2, {"12,34", 4, 1, '9'}, A::Pass, false},
      {deCurrency, 2, {"12,34", 0, 0, '9'}, A::Pass, false},
      {deCurrency, 2, {"1234", 1, 0, ','}, A::PassThenDrop, false},
      {deCurrency, 2, {"1234", 2, 0, ','}, A::Pass, false},
      {deCurrency, 0, {"12", 2, 0, ','}, A::Pass, false},
      {deCurrency, 0, {"12,", 3, 0, '5'}, A::PassThenDrop, false},
      {deCurrency, -1, {"12,3456", 7, 0, '7'}, A::Pass, false},
      {deCurrency, -1, {"12", 2, 0, ','}, A::Pass, false},
      {deCurrency, 2, {"12,34", 5, 0, '\b'}, A::Pass, false},
      // An open calculator takes the keys; with PassEnter only Enter reaches the edit.
      {deFloat, -1, {"1", 1, 0, '5', false, true, false}, A::Drop, false},
      {deFloat, -1, {"1", 1, 0, '\r', false, true, false}, A::Drop, false},
      {deFloat, -1, {"1", 1, 0, '\r', false, true, true}, A::Pass, false},
      {deFloat, -1, {"1", 1, 0, '5', false, true, true}, A::Drop, false},
  };
  for (const auto& c : cases) {
    TFloatDataType_ t;
    t.SetKind(c.kind);
    t.SetDigits(c.digits);
    TNumberKeyDecision d = t.DecideKey(c.in);
    // The key is printed as a number because Backspace and Enter would garble the message; the
    // cast keeps bytes above 127 from turning negative.
    const AnsiString what = AnsiString(c.in.Text) + " [" + IntToStr(c.in.SelStart) + "," +
                            IntToStr(c.in.SelLength) + "] key " +
                            IntToStr(static_cast<unsigned char>(c.in.Key));
    EXPECT_EQ(d.Action, c.action) << what;
    EXPECT_EQ(d.ClearText, c.clear) << what;
    // The decision carries the character to insert, which can differ from the one typed. A caller
    // must use its Key, or a lower-case e would get into the text.
    if (d.Action != A::Drop && c.in.Key == 'e') {
      EXPECT_EQ(d.Key, 'E') << what;
    }
  }
}

// Typing as a user would (random keys over random selections, the edit applying each
// decision) never makes a text the kind refuses to hold.
TEST_F(FloatDataType, TypingNeverMakesAMalformedNumber) {
  // The list mixes characters the kinds accept with some they must refuse: the letter a, the
  // blank, and the point while the separator is a comma.
  const char keys[] = {'0', '1', '5', '9', '-', ',', '.', 'e', 'a', ' ', '\b', '\r'};
  // A fixed seed makes each run type the same keys, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after a short period, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  struct SetUp {
    TEditDataType_ kind;
    int digits;
  } setUps[] = {{deInteger, -1}, {deFloat, -1}, {deCurrency, 2}, {deCurrency, 0}, {deCurrency, -1}};
  for (const auto& u : setUps) {
    TFloatDataType_ t;
    t.SetKind(u.kind);
    t.SetDigits(u.digits);
    AnsiString text;
    for (int step = 0; step < 4000; ++step) {
      TNumberKeyInput in;
      in.Text = text;
      // The extra 1 allows a caret behind the last character and keeps the divisor above zero when
      // the text is empty. The length is then drawn from what remains after the start, so the
      // selection never runs past the end.
      in.SelStart = static_cast<int>(next(static_cast<uint32_t>(text.size()) + 1));
      in.SelLength = static_cast<int>(next(static_cast<uint32_t>(text.size() - in.SelStart) + 1));
      in.Key = keys[next(sizeof(keys))];
      const TNumberKeyDecision d = t.DecideKey(in);
      // Clearing comes before the key is applied, and the selection must be reset with it: with
      // "-12" and the last two characters selected, the old end at 3 would lie beyond the emptied
      // text and substr would throw.
      if (d.ClearText) {
        text.clear();
        in.SelStart = in.SelLength = 0;
      }
      // Only Pass changes the text. PassThenDrop stands for a key that must not arrive in it, and
      // Enter is let through without being a character of the number.
      if (d.Action == TNumberKeyAction::Pass && d.Key != '\r') {
        const size_t start = static_cast<size_t>(in.SelStart), length = static_cast<size_t>(in.SelLength);
        if (d.Key == '\b') {
          if (length > 0)
            text.erase(start, length);
          else if (start > 0)
            text.erase(start - 1, 1);
        } else {
          // The selection is replaced by the decision's Key, not the typed one. The check below
          // would reject a lower-case e, since the set holds only E.
          text = text.substr(0, start) + d.Key + text.substr(start + length);
        }
      }
      const size_t sep = text.find(',');
      ASSERT_LE(std::count(text.begin(), text.end(), ','), 1) << u.kind << " " << text;
      // The search starts at the second character, because a minus is legal only in first place.
      // On an empty text it simply finds nothing.
      ASSERT_EQ(text.find('-', 1), AnsiString::npos) << u.kind << " " << text;
      for (char c : text) {
        ASSERT_TRUE(t.IsAllowedChar(c)) << u.kind << " " << text;
      }
      // Digits -1 sets no limit, so it is left out. Everything behind the comma counts: in "12,34"
      // the comma is at 2 and the size is 5, which makes two decimals.
      if (u.kind == deCurrency && u.digits >= 0 && sep != AnsiString::npos) {
        ASSERT_LE(static_cast<int>(text.size() - sep - 1), u.digits) << text;
      }
      if (text.size() > 12) text.clear();  // a fresh field now and then
    }
  }
}

}  // namespace
