/*
 * Models a pop-up calculator without drawing it: a key table, a keyboard map, the key geometry and
 * the registers that key presses change. A virtual key becomes a key code, and Press routes the
 * code to a method that edits the display text or calculates with it. The display text is the
 * working operand: digits extend the string, while operators, functions and memory stores parse it
 * back into a number first. startNew_ ties the methods together, deciding whether the next digit
 * replaces the text or extends it.
 */
#include "editctrls/UCalcEngine.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The rows do not follow the code order, so look a key up with CalcKeyOf and never by index. Row
// and Column of -1 mean that CalcLayoutFor places the key by its own rule. A new key needs a
// larger CalcKeyCount too, because that also sizes the layout's Keys array, which is indexed by
// code.
const TCalcKeyInfo kKeys[CalcKeyCount] = {
    {ckBackspace, "$BT_BKS", "Backspase", -1, -1},
    {ckClearEntry, "$BT_DEL", "CE", -1, -1},
    {ckClear, "$BT_C", "C", -1, -1},
    {ckMemoryClear, "$BT_MC", "MC", -1, -1},
    {ckMemoryRecall, "$BT_MR", "MR", -1, -1},
    {ckMemoryStore, "$BT_MS", "MS", -1, -1},
    {ckMemoryAdd, "$BT_M+", "M+", -1, -1},
    {ckOk, "$BT_OK", "&OK", -1, -1},
    {ckCancel, "$BT_Cancel", nullptr, -1, -1},
    {7, "$BT_7", "7", 0, 0},
    {8, "$BT_8", "8", 0, 1},
    {9, "$BT_9", "9", 0, 2},
    {ckDiv, "$BT_DIV", "/", 0, 3},
    {ckSqrt, "$BT_SQRT", "sqrt", 0, 4},
    {4, "$BT_4", "4", 1, 0},
    {5, "$BT_5", "5", 1, 1},
    {6, "$BT_6", "6", 1, 2},
    {ckMul, "$BT_MUL", "*", 1, 3},
    {ckPercent, "$BT_PERC", "%", 1, 4},
    {1, "$BT_1", "1", 2, 0},
    {2, "$BT_2", "2", 2, 1},
    {3, "$BT_3", "3", 2, 2},
    {ckSub, "$BT_SUB", "-", 2, 3},
    {ckInverse, "$BT_INV", "1|x", 2, 4},
    {0, "$BT_0", "0", 3, 0},
    {ckNegate, "$BT_NEG", "+|-", 3, 1},
    {ckSeparator, "$BT_SEP", nullptr, 3, 2},
    {ckAdd, "$BT_ADD", "+", 3, 3},
    {ckResult, "$BT_RES", "=", 3, 4},
};

// Virtual-key codes as Windows numbers them.
enum : Word {
  vkBack = 0x08,
  vkReturn = 0x0D,
  vkEscape = 0x1B,
  vkDelete = 0x2E,
  vkNumpad0 = 0x60,
  vkMultiply = 0x6A,
  vkAdd = 0x6B,
  vkSubtract = 0x6D,
  vkDecimal = 0x6E,
  vkDivide = 0x6F,
  vkF9 = 0x78,
  vkOemPlus = 0xBB,
  vkOemComma = 0xBC,
  vkOemMinus = 0xBD,
  vkOemPeriod = 0xBE,
  vkOem2 = 0xBF,
};

bool IsOperatorKey(Byte code) { return code == ckDiv || code == ckMul || code == ckSub || code == ckAdd; }

}  // namespace

const TCalcKeyInfo* CalcKeys() { return kKeys; }

const TCalcKeyInfo* CalcKeyOf(int code) {
  for (const auto& k : kKeys)
    if (k.Code == code) return &k;
  return nullptr;
}

// The separator is read at each call, so a changed DecimalSeparator shows up the next time a
// caption is fetched.
AnsiString CalcKeyCaption(const TCalcKeyInfo& key) {
  if (key.Code == ckSeparator) return AnsiString(1, DecimalSeparator);
  return key.Caption ? key.Caption : "";
}

// Key boxes include the border and bands; Display and MemoryIndicator leave them out. With w = 30,
// h = 20, border 1 and no bands, Width is 6 * 30 + 2 + 8 = 190. The keys then start at x = 3 and
// end at 187, which leaves 2 pixels inside the border on both sides.
TCalcLayout CalcLayoutFor(int w, int h, int border, int bandLeft, int bandTop, int bandRight,
                          int bandBottom) {
  TCalcLayout l;
  l.KeyWidth = w;
  l.KeyHeight = h;
  l.DisplayHeight = h + 4;
  l.OkRowHeight = h + 1;
  l.Width = bandLeft + bandRight + 6 * w + 2 * border + 8;
  l.Height = bandTop + bandBottom + 5 * h + 2 * border + l.DisplayHeight + l.OkRowHeight + 15;
  int x0 = border + bandLeft + 2, y0 = h + bandTop + border + 10;
  auto place = [&](Byte code, int left, int top, int width, int height) {
    l.Keys[code] = {left, top, width, height};
  };
  // The function row and the memory column around the grid, OK and Cancel below.
  place(ckBackspace, x0 + w + 4, y0, 3 * w, h);
  place(ckClearEntry, x0 + 4 * w + 4, y0, w, h);
  place(ckClear, x0 + 5 * w + 4, y0, w, h);
  // Relies on the four memory codes being consecutive, from ckMemoryClear to ckMemoryAdd.
  for (int i = 0; i < 4; ++i) place(static_cast<Byte>(ckMemoryClear + i), x0, y0 + h + 4 + i * h, w, h);
  // Skips the function row, a gap of 4, the four grid rows and another gap of 4. With h = 20 and
  // y0 = 31 this gives 139.
  const int okTop = y0 + h + 4 + 3 * h + h + 4;
  place(ckOk, x0, okTop, 5 * w + 4, l.OkRowHeight);
  place(ckCancel, x0 + 5 * w + 4, okTop, w, l.OkRowHeight);
  // From here on the origin is that of the digit grid, right of the memory column and below the
  // function row.
  x0 += w + 4;
  y0 += h + 4;
  for (const auto& k : kKeys)
    if (k.Row >= 0) place(k.Code, x0 + k.Column * w, y0 + k.Row * h, w, h);
  const int clientWidth = l.Width - 2 * border - bandLeft - bandRight;
  l.Display = {2, 2, clientWidth - 4 - 2, l.DisplayHeight - 2};
  // Lands in the free place left of Backspace: its top, h + 10, equals the function row's y0
  // without border and band.
  l.MemoryIndicator = {2, l.DisplayHeight + 6, w, h};
  return l;
}

// Shift is tested before the digit is returned, because Shift+2, Shift+5 and Shift+8 stand for the
// @, % and * of a US keyboard; the other shifted digits stay digits. Letters compare directly with
// characters because Windows gives them their uppercase ASCII codes. Press ignores the -1 of an
// unmapped key.
int CalcKeyForVirtualKey(Word vk, bool shift, bool ctrl, bool alt) {
  if (vk >= '0' && vk <= '9') {
    if (shift && vk == '2') return ckSqrt;
    if (shift && vk == '5') return ckPercent;
    if (shift && vk == '8') return ckMul;
    return vk - '0';
  }
  if (vk >= vkNumpad0 && vk <= vkNumpad0 + 9) return vk - vkNumpad0;
  switch (vk) {
    case vkBack:
      return ckBackspace;
    case vkReturn:
      return ckOk;
    case vkEscape:
      return ckCancel;
    case vkDelete:
      return ckClearEntry;
    case 'L':
      return ctrl ? ckMemoryClear : -1;
    case 'M':
      return ctrl ? ckMemoryStore : -1;
    case 'Q':
      return ctrl ? ckMemoryAdd : -1;
    case 'R':
      return ctrl ? ckMemoryRecall : ckInverse;
    case vkF9:
      return ckInverse;
    case vkMultiply:
      return ckMul;
    case vkAdd:
      return ckAdd;
    case vkSubtract:
      return ckSub;
    case vkDivide:
      return ckDiv;
    case vkDecimal:
      return shift ? ckClearEntry : ckSeparator;
    case vkOemPlus:
      return shift ? ckAdd : ckResult;
    case vkOemComma:
    case vkOemPeriod:
      return shift || ctrl || alt ? -1 : ckSeparator;
    case vkOemMinus:
      return ckSub;
    case vkOem2:
      return ckDiv;
    default:
      return -1;
  }
}

// ---- Engine ------------------------------------------------------------------------------

TCalcEngine::TCalcEngine() : display_(FloatToStr(0)) {}

void TCalcEngine::SetDisplay(const AnsiString& text) {
  if (text == display_) return;
  display_ = text;
  if (OnDisplayChange) OnDisplayChange();
}

double TCalcEngine::DisplayValue() const {
  // The conversion itself decides what is a number: the edits' number scanner stops at
  // integer parts beyond 2147483647, which a calculator's display reaches easily.
  long double v = 0;
  // The range test also turns down infinity and NaN, since a comparison with NaN is false. value_
  // then stands in for the unreadable text.
  if (TryStrToFloat(display_, v) && std::fabs(v) <= std::numeric_limits<double>::max())
    return static_cast<double>(v);
  return value_;
}

void TCalcEngine::ReadDisplay() { value_ = DisplayValue(); }

void TCalcEngine::ShowValue() { SetDisplay(FloatToStr(value_)); }

// Touches neither the display text nor the events, so a caller that shows the display or a memory
// mark has to refresh them itself.
void TCalcEngine::ClearRegisters() {
  memory_ = value_ = operand_ = 0;
  pending_ = 0;
  startNew_ = true;
  afterOperator_ = false;
}

void TCalcEngine::AppendDisplayChar(char c) {
  // A lone 0 is replaced, so no number starts with a needless zero.
  if (startNew_ || display_ == "0") {
    startNew_ = false;
    SetDisplay(AnsiString(1, c));
  } else {
    SetDisplay(display_ + c);
  }
}

void TCalcEngine::SetOperator(Byte code) {
  // Repeating the pending operator chains the calculation: 2 + 3 + first works out 5, which then
  // becomes the operand. Compute clears pending_, so the operator has to be stored after it.
  if (code == pending_) Compute(ckResult);
  pending_ = code;
  startNew_ = true;
  ReadDisplay();
  operand_ = value_;
}

void TCalcEngine::Compute(Byte code) {
  // Worked out on copies: an error leaves every register and the display as they were.
  double v = DisplayValue();
  Byte pending = pending_;
  switch (code) {
    case ckSqrt:
      v = CheckedSqrt(v);
      break;
    case ckPercent:
      // Takes the percentage of the operand and keeps the operator pending: 200 + 10 % shows 10 *
      // 200 / 100 = 20, and = then gives 220.
      v = CheckedDiv(CheckedMul(v, operand_), 100);
      break;
    case ckInverse:
      v = CheckedDiv(1, v);
      break;
    case ckNegate:
      v = -v;
      break;
    case ckResult:
      switch (pending_) {
        case ckDiv:
          v = CheckedDiv(operand_, v);
          break;
        case ckMul:
          v = CheckedMul(v, operand_);
          break;
        case ckSub:
          v = CheckedSub(operand_, v);
          break;
        case ckAdd:
          v = CheckedAdd(v, operand_);
          break;
        default:
          break;
      }
      pending = 0;
      break;
    default:
      break;
  }
  value_ = v;
  pending_ = pending;
  ShowValue();
  startNew_ = true;
}

void TCalcEngine::Backspace() {
  // A finished number, such as a result or a recalled memory, cannot be shortened digit by digit.
  if (startNew_) return;
  AnsiString rest = display_.size() < 2 ? AnsiString() : display_.substr(0, display_.size() - 1);
  // Nothing left of the number (or only its sign): as CE.
  if (rest.empty() || rest == "-")
    ClearEntry();
  else
    SetDisplay(rest);
}

// Leaves operand and pending operator alone, so 5 + 3 CE 4 = still gives 9.
void TCalcEngine::ClearEntry() {
  SetDisplay("0");
  startNew_ = true;
}

void TCalcEngine::SetMemory(double x) {
  startNew_ = true;
  // Listeners hear only of a switch between zero and non-zero: 0 to 5 fires, 5 to 7 does not.
  // memory_ is set before the call, so they read the new number.
  const bool changed = (x == 0) != (memory_ == 0);
  memory_ = x;
  if (changed && OnMemoryChange) OnMemoryChange();
}

void TCalcEngine::Press(int code) {
  // Remembered before the reset, because the flag describes the previous key and the separator
  // case below still needs it.
  const bool afterOperator = afterOperator_;
  afterOperator_ = false;
  if (code >= 0 && code <= 9) {
    if (code == 0 && display_ == "0") return;
    AppendDisplayChar(static_cast<char>('0' + code));
    return;
  }
  switch (code) {
    case ckSeparator:
      // Right after an operator the separator starts the next operand ("0,"), and so it
      // does on a number in exponent form ("1E-6"), which a separator cannot extend;
      // elsewhere it extends the number shown.
      if (afterOperator || display_.find_first_of("Ee") != AnsiString::npos) {
        startNew_ = false;
        SetDisplay(AnsiString("0") + DecimalSeparator);
      } else if (display_.find(DecimalSeparator) == AnsiString::npos) {
        // Clearing startNew_ lets the next digit extend a finished number: a result of 5, the
        // separator and 2 give 5.2 where the separator is a point. A second separator is ignored.
        startNew_ = false;
        SetDisplay(display_ + DecimalSeparator);
      }
      break;
    case ckDiv:
    case ckMul:
    case ckSub:
    case ckAdd:
      SetOperator(static_cast<Byte>(code));
      afterOperator_ = IsOperatorKey(static_cast<Byte>(code));
      break;
    case ckSqrt:
    case ckPercent:
    case ckInverse:
    case ckNegate:
    case ckResult:
      Compute(static_cast<Byte>(code));
      break;
    case ckBackspace:
      Backspace();
      break;
    case ckClearEntry:
      ClearEntry();
      break;
    case ckClear:
      ClearEntry();
      operand_ = 0;
      break;
    case ckMemoryClear:
      SetMemory(0);
      break;
    case ckMemoryRecall:
      // The recalled number is finished: the next digit starts a new one.
      SetDisplay(FloatToStr(memory_));
      startNew_ = true;
      break;
    case ckMemoryStore:
      ReadDisplay();
      SetMemory(value_);
      break;
    case ckMemoryAdd:
      ReadDisplay();
      try {
        SetMemory(CheckedAdd(memory_, value_));
      } catch (const EMathError&) {
        // An overflowing memory keeps what it held.
      }
      break;
    case ckOk:
    case ckCancel:
      if (OnCloseUp) OnCloseUp(code == ckOk ? 1 : 0);
      break;
    default:
      break;
  }
}
