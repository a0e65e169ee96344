// The pop-up calculator without its window: the keys (codes, names, captions, places), the
// arithmetic behind them, the keyboard map and the layout of the keys. Portable; the
// calculator window paints and clicks what this unit decides.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/System.h"

// Key codes: 0 to 9 are the digits.
enum TCalcKeyCode : Byte {
  ckDiv = 10,
  ckSqrt = 11,
  ckMul = 12,
  ckPercent = 13,
  ckSub = 14,
  ckInverse = 15,
  ckNegate = 16,
  ckSeparator = 17,
  ckAdd = 18,
  ckResult = 19,
  ckBackspace = 20,
  ckClearEntry = 21,
  ckClear = 22,
  ckMemoryClear = 23,
  ckMemoryRecall = 24,
  ckMemoryStore = 25,
  ckMemoryAdd = 26,
  ckOk = 27,
  ckCancel = 28,
};
constexpr int CalcKeyCount = 29;

struct TCalcKeyInfo {
  Byte Code;
  const char* Name;     // "$BT_7" ...
  const char* Caption;  // nullptr: the DecimalSeparator (separator) or a glyph (cancel)
  int Row, Column;      // place in the digit grid; -1 for the function, memory and bottom keys
};
// Every key, in the order the calculator makes them: the function keys first, then the grid.
const TCalcKeyInfo* CalcKeys();
// The key of a code; nullptr for codes above 28.
const TCalcKeyInfo* CalcKeyOf(int Code);
// The caption a key shows now (the separator key shows the current DecimalSeparator).
AnsiString CalcKeyCaption(const TCalcKeyInfo& Key);

// A key box in the pop-up's window coordinates.
struct TCalcBox {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TCalcBox&) const = default;
};

struct TCalcLayout {
  int KeyWidth = 0, KeyHeight = 0, DisplayHeight = 0, OkRowHeight = 0;
  int Width = 0, Height = 0;  // of the whole pop-up
  TCalcBox Keys[CalcKeyCount];
  // The display and the memory indicator, in client coordinates.
  TCalcBox Display, MemoryIndicator;
};
// KeyWidth and KeyHeight come from the font ("sqrt" + 8, text height + 2); Bands are the
// caption and grip bands of the clip pop-up (left, top, right, bottom).
TCalcLayout CalcLayoutFor(int KeyWidth, int KeyHeight, int BorderWidth, int BandLeft, int BandTop,
                          int BandRight, int BandBottom);

// The key a keyboard key presses, -1 for none. Vk is the Windows virtual-key code.
int CalcKeyForVirtualKey(Word Vk, bool Shift, bool Ctrl, bool Alt);

// The calculator's registers and what its keys do to them. Errors of the arithmetic (x / 0,
// 1 / x of 0, the root of a negative number, an overflow) raise the runtime's
// floating-point errors and leave value, operand, pending operator and display alone.
class TCalcEngine {
 public:
  TCalcEngine();

  double Memory() const { return memory_; }
  double Value() const { return value_; }
  double Operand() const { return operand_; }
  const AnsiString& Display() const { return display_; }
  Byte PendingOperator() const { return pending_; }
  bool StartNew() const { return startNew_; }

  // Told when the display text changes, when the memory turns zero or non-zero, and when a
  // key closes the calculator (1 accept, 0 cancel).
  std::function<void()> OnDisplayChange;
  std::function<void()> OnMemoryChange;
  std::function<void(Byte State)> OnCloseUp;

  void SetDisplay(const AnsiString& Text);
  // The display's number into the value, when the display is a number.
  void ReadDisplay();
  void ShowValue();
  void ClearRegisters();
  // One key; codes above 28 do nothing.
  void Press(int Code);

 private:
  void AppendDisplayChar(char C);
  void SetOperator(Byte Code);
  void Compute(Byte Code);
  void Backspace();
  void ClearEntry();
  void SetMemory(double X);
  double DisplayValue() const;

  double memory_ = 0, value_ = 0, operand_ = 0;
  AnsiString display_;
  Byte pending_ = 0;
  bool startNew_ = true;
  bool afterOperator_ = false;  // the last key chose an operator
};
