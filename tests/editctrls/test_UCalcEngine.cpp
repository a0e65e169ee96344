// The pop-up calculator's arithmetic, keyboard map and key layout, without a window.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "editctrls/UCalcEngine.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The expected texts in these tests are written with a comma, such as "0,25", so the global
// DecimalSeparator is set before each test. TearDown puts the defaults back, because the setting
// outlives a test and the layout test even switches it to a point.
class CalcEngine : public testing::Test {
 protected:
  void SetUp() override { DecimalSeparator = ','; }
  void TearDown() override { SetDefaultFormatSettings(); }
};

// Presses keys written as on the keys: "12 + 3 =", "sqrt", "1|x", "+|-", "BS" for Backspace.
void Type(TCalcEngine& e, const char* keys) {
  std::istringstream in(keys);
  std::string token;
  while (in >> token) {
    // This must come before the table lookup: the Backspace key's caption in the table is not
    // "BS", so the token would otherwise end in the digit loop and fail there.
    if (token == "BS") {
      e.Press(ckBackspace);
      continue;
    }
    // The separator's caption depends on DecimalSeparator and is worked out by CalcKeyCaption, so
    // the token is tied to its key code here rather than through the table.
    if (token == ",") {
      e.Press(ckSeparator);
      continue;
    }
    // The code 0 is a real key, the digit 0, so -1 marks "no match" and the test below is for >=
    // 0.
    int code = -1;
    // A token has to equal a whole caption. Entries with a null Caption are skipped, since
    // comparing a string with a null pointer is undefined.
    for (const TCalcKeyInfo* k = CalcKeys(); k != CalcKeys() + CalcKeyCount; ++k)
      if (k->Caption && token == k->Caption) code = k->Code;
    if (code >= 0) {
      e.Press(code);
      continue;
    }
    // What is left is a number, pressed digit by digit: "123" becomes the keys 1, 2 and 3. This
    // works because a digit key's code is the digit itself.
    for (char c : token) {
      // ASSERT_TRUE leaves only Type, not the test that called it. After a mistyped token the
      // remaining keys are not pressed, but the caller goes on to its own checks.
      ASSERT_TRUE(c >= '0' && c <= '9') << token;
      e.Press(c - '0');
    }
  }
}

// Only the display after the last key is compared. For example "50 * 10 %" shows 5, as 50 * 10 /
// 100, and "2 + 3 * 4 =" shows 12, because the second operator replaces the pending sum before 4
// is typed.
TEST_F(CalcEngine, KeySequences) {
  struct Case {
    const char* keys;
    const char* display;
  } cases[] = {
      // A repeated operator computes the pending one; another operator replaces it.
      {"2 + 3 +", "5"},
      {"2 + 3 * 4 =", "12"},
      {"8 - 10 =", "-2"},
      {"1 / 4 =", "0,25"},
      {"50 * 10 %", "5"},
      {"6 * 7 = =", "42"},
      {"9 sqrt", "3"},
      {"4 1|x", "0,25"},
      {"5 +|-", "-5"},
      // Backspace: nothing right after an operator or a result; a single digit leaves 0.
      {"5 BS", "0"},
      {"5 BS 7", "7"},
      {"123 BS", "12"},
      {"12 + BS", "12"},
      {"6 * 7 = BS", "42"},
      {"1 , BS BS", "0"},
      // Zeros and separators.
      {"0 0 0", "0"},
      {"0 , 0 5", "0,05"},
      {"1 , 5 , 2", "1,52"},
      {"2 + 3 = ,", "5,"},
      {"9 sqrt , 5", "3,5"},
      {", 5", "0,5"},
      // After an operator the separator starts the operand at 0.
      {"2 + , 5 =", "2,5"},
      {"2 , 5 + , 5 =", "3"},
      // A number in exponent form is finished: the separator starts a new one.
      {"1000000 1|x", "1E-6"},
      {"1000000 1|x , 2", "0,2"},
      {"1000000 1|x , 2 + 1 =", "1,2"},
      {"1000000000000000 * 1000 = , 5", "0,5"},
      {"1000000 1|x MS C MR , 3", "0,3"},
      // CE and C.
      {"5 CE", "0"},
      {"5 + 3 C 2 =", "2"},
      // Memory.
      {"7 MS C MR", "7"},
      {"7 MS MC MR", "0"},
      {"4 M+ 3 M+ MR", "7"},
      {"7 MS 3 MR 5", "5"},
      // Numbers beyond the 32-bit integers are read as well.
      {"3000000000 + 1 =", "3000000001"},
      {"123456789012 * 2 =", "246913578024"},
  };
  for (const auto& c : cases) {
    // A new engine for each row keeps memory, the pending operator and the display of one sequence
    // out of the next.
    TCalcEngine e;
    Type(e, c.keys);
    EXPECT_EQ(e.Display(), c.display) << c.keys;
  }
}

// OnMemoryChange reports the step between zero and not zero, not each new value: storing 7 fires
// it, storing 8 over 7 does not, and clearing fires it again.
TEST_F(CalcEngine, TheMemoryIndicatorAndTheCloseUpAreTold) {
  TCalcEngine e;
  int memoryChanges = 0, displayChanges = 0;
  std::vector<int> closes;
  e.OnMemoryChange = [&] { ++memoryChanges; };
  e.OnDisplayChange = [&] { ++displayChanges; };
  e.OnCloseUp = [&](Byte state) { closes.push_back(state); };
  Type(e, "7 MS");
  EXPECT_EQ(e.Memory(), 7);
  EXPECT_EQ(memoryChanges, 1);
  Type(e, "8 MS");  // still not zero: the indicator stays lit
  EXPECT_EQ(memoryChanges, 1);
  Type(e, "MC");
  EXPECT_EQ(memoryChanges, 2);
  EXPECT_EQ(e.Memory(), 0);
  // The display still holds 8 here. CE brings it to "0" first, and the counter is reset afterwards
  // so that this change is not counted.
  Type(e, "CE");
  displayChanges = 0;
  Type(e, "0 0 CE");  // the display stays "0"
  EXPECT_EQ(displayChanges, 0);
  // OK closes with state 1 and Cancel with 0. Code 29 belongs to no key, so pressing it must not
  // add a third entry.
  e.Press(ckOk);
  e.Press(ckCancel);
  e.Press(29);
  EXPECT_EQ(closes, (std::vector<int>{1, 0}));
}

// A failed key press must leave value, operand, pending operator and display as they were. The
// rows tell 5 / 0 (zero divide) from 0 / 0 (invalid operation), and 2 * 1E300 shows that a large
// result still in range raises nothing.
TEST_F(CalcEngine, ErrorsRaiseOnceAndLeaveTheRegisters) {
  enum Error { none, zeroDivide, invalidOp, overflow };
  struct Case {
    const char* before;   // typed first
    const char* display;  // then shown (SetDisplay), "" to keep
    int key;
    Error error;
  } cases[] = {
      {"5 /", "0", ckResult, zeroDivide}, {"7", "0", ckInverse, zeroDivide}, {"4 +|-", "", ckSqrt, invalidOp},
      {"0 /", "0", ckResult, invalidOp},  {"2 *", "1E300", ckResult, none},  {"", "1E300", ckMul, none},
  };
  for (const auto& c : cases) {
    TCalcEngine e;
    Type(e, c.before);
    if (*c.display) e.SetDisplay(c.display);
    // The registers are copied after SetDisplay and just before the key under test, so the
    // comparison covers that one key press alone.
    const double value = e.Value(), operand = e.Operand();
    const Byte pending = e.PendingOperator();
    const AnsiString display = e.Display();
    Error got = none;
    try {
      e.Press(c.key);
    } catch (const EZeroDivide&) {
      got = zeroDivide;
    } catch (const EInvalidOp&) {
      got = invalidOp;
    } catch (const EOverflow&) {
      got = overflow;
    }
    EXPECT_EQ(got, c.error) << c.before << " " << c.key;
    // A key that succeeds may change the registers, so they are compared only after an error.
    if (got != none) {
      EXPECT_EQ(e.Value(), value) << c.before;
      EXPECT_EQ(e.Operand(), operand) << c.before;
      EXPECT_EQ(e.PendingOperator(), pending) << c.before;
      EXPECT_EQ(e.Display(), display) << c.before;
    }
  }
  // The division stays pending: a new divisor finishes it.
  TCalcEngine e;
  Type(e, "5 / 0");
  EXPECT_THROW(e.Press(ckResult), EZeroDivide);
  // The 2 replaces the "0" left in the display, so this computes 5 / 2.
  Type(e, "2 =");
  EXPECT_EQ(e.Display(), "2,5");
  // An overflow of the result: 1E300 * 1E300.
  e.SetDisplay("1E300");
  e.Press(ckMul);
  e.SetDisplay("1E300");
  EXPECT_THROW(e.Press(ckResult), EOverflow);
  EXPECT_EQ(e.Display(), "1E300");
  // The multiplication is still pending after the failed "=". Percent fails too, since even a
  // hundredth of 1E600 is far beyond a double.
  EXPECT_THROW(e.Press(ckPercent), EOverflow);
  // M+ beyond the range keeps the memory and raises nothing.
  e.SetDisplay("1E308");
  e.Press(ckMemoryStore);
  // 1E308 + 1E308 would be 2E308, above the largest double of about 1.8E308.
  EXPECT_NO_THROW(e.Press(ckMemoryAdd));
  EXPECT_EQ(e.Memory(), 1e308);
}

TEST_F(CalcEngine, AStartDisplayFromTheEditIsReadOnlyWhenItIsANumber) {
  TCalcEngine e;
  EXPECT_EQ(e.Display(), "0");
  e.SetDisplay("12,5");
  e.ReadDisplay();
  EXPECT_EQ(e.Value(), 12.5);
  // ReadDisplay must keep the earlier 12.5 for text that is no number, for empty text, for a
  // second separator and for exponents beyond the range of a double.
  for (const char* text : {"abc", "", "1,2,3", "1E400", "1E5000"}) {
    e.SetDisplay(text);
    e.ReadDisplay();
    EXPECT_EQ(e.Value(), 12.5) << text;
  }
  e.SetDisplay("abc");
  // The unreadable "abc" is passed over when "+" is pressed, and the value kept from before is
  // used: 12.5 + 1.
  Type(e, "+ 1 =");
  EXPECT_EQ(e.Display(), "13,5");
}

TEST_F(CalcEngine, KeyboardMap) {
  struct Case {
    // Virtual key codes of digits and letters equal their ASCII characters, so the rows can use
    // '7' or 'L'. Shift turns '2', '5' and '8' into operators, while 0x62 and 0x68 keep their
    // digits under Shift.
    Word vk;
    bool shift, ctrl, alt;
    // -1 means that the combination presses no calculator key; 'L' and 'Q', for instance, count
    // only with Ctrl.
    int code;
  } cases[] = {
      {0x08, false, false, false, ckBackspace},
      {0x0D, false, false, false, ckOk},
      {0x1B, false, false, false, ckCancel},
      {0x2E, false, false, false, ckClearEntry},
      {'0', false, false, false, 0},
      {'7', false, false, false, 7},
      {'7', true, false, false, 7},
      {'2', false, false, false, 2},
      {'2', true, false, false, ckSqrt},
      {'5', true, false, false, ckPercent},
      {'8', true, false, false, ckMul},
      {0x62, true, false, false, 2},
      {0x65, false, false, false, 5},
      {0x68, true, false, false, 8},
      {0x69, false, false, false, 9},
      {'L', false, true, false, ckMemoryClear},
      {'L', false, false, false, -1},
      {'M', false, true, false, ckMemoryStore},
      {'Q', false, true, false, ckMemoryAdd},
      {'Q', false, false, false, -1},
      {'R', false, false, false, ckInverse},
      {'R', false, true, false, ckMemoryRecall},
      {0x78, false, false, false, ckInverse},
      {0x6A, false, false, false, ckMul},
      {0x6B, false, false, false, ckAdd},
      {0x6D, false, false, false, ckSub},
      {0x6F, false, false, false, ckDiv},
      {0x6E, false, false, false, ckSeparator},
      {0x6E, true, false, false, ckClearEntry},
      {0xBB, false, false, false, ckResult},
      {0xBB, true, false, false, ckAdd},
      {0xBC, false, false, false, ckSeparator},
      {0xBE, false, false, false, ckSeparator},
      {0xBC, true, false, false, -1},
      {0xBE, false, true, false, -1},
      {0xBC, false, false, true, -1},
      {0xBD, false, false, false, ckSub},
      {0xBF, false, false, false, ckDiv},
      {'A', false, false, false, -1},
      {0x70, false, false, false, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalcKeyForVirtualKey(c.vk, c.shift, c.ctrl, c.alt), c.code)
        << std::hex << c.vk << " shift " << c.shift << " ctrl " << c.ctrl << " alt " << c.alt;
}

TEST_F(CalcEngine, KeysNamesCaptionsAndLayout) {
  EXPECT_EQ(AnsiString(CalcKeyOf(ckBackspace)->Caption), "Backspase");
  EXPECT_EQ(AnsiString(CalcKeyOf(ckInverse)->Caption), "1|x");
  EXPECT_EQ(AnsiString(CalcKeyOf(ckNegate)->Caption), "+|-");
  EXPECT_EQ(AnsiString(CalcKeyOf(ckMemoryAdd)->Name), "$BT_M+");
  EXPECT_EQ(CalcKeyCaption(*CalcKeyOf(ckSeparator)), ",");
  EXPECT_EQ(CalcKeyCaption(*CalcKeyOf(ckCancel)), "");
  EXPECT_EQ(CalcKeyOf(29), nullptr);
  // The caption is worked out at each call, so a changed separator shows without rebuilding the
  // key table.
  DecimalSeparator = '.';
  EXPECT_EQ(CalcKeyCaption(*CalcKeyOf(ckSeparator)), ".");

  // Keys 30 x 15, a frame of 2 and the caption band of 14.
  const TCalcLayout l = CalcLayoutFor(30, 15, 2, 0, 14, 0, 0);
  EXPECT_EQ(l.Width, 6 * 30 + 4 + 8);
  EXPECT_EQ(l.Height, 14 + 5 * 15 + 4 + 19 + 16 + 15);
  // With these sizes x0 is 4 and y0 is 41. Both are window coordinates, counted from the outer
  // corner including frame and caption.
  const int x0 = 4, y0 = 15 + 14 + 2 + 10;  // grid left and top before the digit grid
  struct Case {
    int code;
    TCalcBox box;
  } cases[] = {
      {ckBackspace, {x0 + 34, y0, 90, 15}},       {ckClearEntry, {x0 + 124, y0, 30, 15}},
      {ckClear, {x0 + 154, y0, 30, 15}},          {ckMemoryClear, {x0, y0 + 19, 30, 15}},
      {ckMemoryAdd, {x0, y0 + 19 + 45, 30, 15}},  {ckOk, {x0, y0 + 19 + 45 + 19, 154, 16}},
      {ckCancel, {x0 + 154, y0 + 83, 30, 16}},    {7, {x0 + 34, y0 + 19, 30, 15}},
      {ckSqrt, {x0 + 34 + 120, y0 + 19, 30, 15}}, {0, {x0 + 34, y0 + 19 + 45, 30, 15}},
      {ckResult, {x0 + 154, y0 + 64, 30, 15}},
  };
  // Keys is indexed by key code. Backspace, three keys wide, runs from 38 to 128, exactly where CE
  // begins.
  for (const auto& c : cases) EXPECT_EQ(l.Keys[c.code], c.box) << "key " << c.code;
  // No two keys overlap, and every key lies inside the client area (window coordinates).
  const int clientLeft = 2, clientTop = 2 + 14, clientRight = l.Width - 2, clientBottom = l.Height - 2;
  for (int a = 0; a < CalcKeyCount; ++a) {
    const TCalcBox& k = l.Keys[a];
    EXPECT_GE(k.Left, clientLeft) << a;
    EXPECT_GE(k.Top, clientTop + l.DisplayHeight) << a;
    EXPECT_LE(k.Left + k.Width, clientRight) << a;
    EXPECT_LE(k.Top + k.Height, clientBottom) << a;
    for (int b = a + 1; b < CalcKeyCount; ++b) {
      const TCalcBox& o = l.Keys[b];
      // Boxes are apart when one ends at or before the start of the other in either direction. The
      // <= lets neighbours touch, as Backspace and CE do at 128.
      const bool apart = k.Left + k.Width <= o.Left || o.Left + o.Width <= k.Left ||
                         k.Top + k.Height <= o.Top || o.Top + o.Height <= k.Top;
      EXPECT_TRUE(apart) << a << " and " << b;
    }
  }
  // The memory indicator sits left of the function row, above MC.
  EXPECT_EQ(l.MemoryIndicator.Top + clientTop, y0);
  EXPECT_LE(l.MemoryIndicator.Top + l.MemoryIndicator.Height + clientTop, l.Keys[ckMemoryClear].Top);
}

}  // namespace
