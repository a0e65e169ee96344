// The pop-up calculator the float edit drops down from its button: a display, a memory
// indicator and keys painted into the pop-up's window, operated by mouse or keyboard. OK
// hands the displayed number back, Cancel closes without it. The arithmetic and the key
// layout are UCalcEngine's; this unit paints and clicks.
#pragma once

#include "editctrls/UCalcEngine.h"
#include "editctrls/UClipPopup.h"

// One key of the calculator. Nothing moves while it is pressed; it is framed in black while
// the mouse is over it.
class TI_CalcButton : public TI_EditButton {
 public:
  explicit TI_CalcButton(TWinControl* Host);
  AnsiString ClassName() const override { return "TI_CalcButton"; }

  Byte KeyCode = 0;

  void DrawContent(TCanvas* Canvas, const TRect& Rect) override;
  void DrawFace(TCanvas* Canvas, const TRect& Rect) override;
  TPoint GetGlyphShift() override { return Point(0, 0); }
  TPoint GetCaptionShift() override { return Point(0, 0); }
};

class TI_CustomCalculator : public TI_ClipPopup {
 public:
  explicit TI_CustomCalculator(TComponent* AOwner);
  AnsiString ClassName() const override { return "TI_CustomCalculator"; }

  // Key sizes from the font: "sqrt" + 8 wide, its text height + 2 high.
  int KeyWidth() const { return layout_.KeyWidth; }
  int KeyHeight() const { return layout_.KeyHeight; }
  int DisplayHeight() const { return layout_.DisplayHeight; }
  int OkRowHeight() const { return layout_.OkRowHeight; }
  const TCalcLayout& Layout() const { return layout_; }

  double CalcMemory() const { return engine_.Memory(); }
  double CalcValue() const { return engine_.Value(); }
  double CalcOperand() const { return engine_.Operand(); }
  const AnsiString& CalcDisplay() const { return engine_.Display(); }
  Byte PendingOperator() const { return engine_.PendingOperator(); }
  bool StartNew() const { return engine_.StartNew(); }

  TCloseUpEvent OnCloseUp;

  // Shows Text when it differs from the display (the float edit starts with its own text).
  void SetDisplay(const AnsiString& Text) { engine_.SetDisplay(Text); }
  void ReadDisplay() { engine_.ReadDisplay(); }
  void ShowValue() { engine_.ShowValue(); }
  // The key of a name ("$BT_7"); nullptr when there is none.
  TI_CalcButton* FindKey(const AnsiString& Name) const;

  // Virtual operation: tells OnCloseUp (State 1 accept, 0 cancel).
  virtual void DoCloseUp(Byte State);

  // Clicks the key the keyboard key maps to and swallows it; the float edit hands its keys
  // here while the calculator is open.
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;

 protected:
  // The clip pop-up's painting, then the display and the memory indicator.
  void Paint() override;
  void PaintDisplay();
  void PaintMemoryIndicator();
  // A key was clicked: its action, errors to the application's error display.
  void KeyButtonClick(TObject* Sender);

 private:
  void InvalidateBox(const TCalcBox& Box);
  TCalcEngine engine_;
  TCalcLayout layout_;
};
