// Two-state controls with a flat box and a caption over a transparent background, and the
// check box built on them.
#pragma once

#include "look/sTrans.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace sCtrls {
// tmOpaque fills everything with Color, tmSemiTransparent shows the parent around a filled box,
// and tmTransparent shows it inside the box too.
enum TTransparentMode { tmOpaque, tmSemiTransparent, tmTransparent };
// Keep this order in step with the names registered in Initialize, where the property's number is
// cast to this type.
enum TVerticalAlignment { vaTop, vaBottom, vaCenter };
}  // namespace sCtrls

enum TsBWCCBoxStyle { bwsRaised, bwsSunken };

// Holds the state, the layout, the input handling and the painting order; a derived class supplies
// the look of the box and what a toggle does. It cannot be created itself, as DrawBox and Toggle
// are pure virtual.
class TsBWCCControl : public TsTransControl {
 public:
  explicit TsBWCCControl(TComponent* AOwner);
  AnsiString ClassName() const override { return "TsBWCCControl"; }

  // Up to 255 characters, kept in the window text.
  void SetText(const AnsiString& v) override;
  // A grey box answers false here; use State to tell it from an unchecked one.
  bool Checked() const { return state_ == cbChecked; }
  virtual void SetChecked(bool v);
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState v);
  bool AllowGrayed() const { return allowGrayed_; }
  // Affects only the next toggles: a box that is grey already stays so.
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  TsBWCCBoxStyle Style() const { return style_; }
  void SetStyle(TsBWCCBoxStyle v);
  TColor CheckColor() const { return checkColor_; }
  void SetCheckColor(TColor v);
  sCtrls::TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(sCtrls::TTransparentMode v);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight v);
  TAlignment TextAlignment() const { return textAlignment_; }
  void SetTextAlignment(TAlignment v);
  sCtrls::TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(sCtrls::TVerticalAlignment v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  void SetAutoSize(bool v) override;
  bool ButtonLike() const { return buttonLike_; }
  void SetButtonLike(bool v);
  bool FocusFrame() const { return focusFrame_; }
  void SetFocusFrame(bool v);

  // True while the space key is down, or the left button is down with the pointer over the
  // control.
  bool Pressed() const { return pressed_; }
  bool Hot() const { return hot_; }
  // The 12 x 12 box by the alignments.
  TRect BoxRect() const;
  // The area the last paint drew (caption only, box only or all).
  TRect LastPaintArea() const { return lastArea_; }
  // Size from the caption (with AutoSize).
  void AdjustBounds();
  void Dispatch(TMessage& Message) override;

  // Called with the background already painted into an off-screen canvas; Box is in the control's
  // own coordinates.
  virtual void DrawBox(TCanvas* Canvas, const TRect& Box) = 0;
  // On a mouse or key release pressed_ is cleared without a repaint before this call, so an
  // override has to repaint even when it changes nothing.
  virtual void Toggle() = 0;
  virtual void MouseEnter();
  virtual void MouseLeave();
  // Returning false also blocks SetChecked and SetState.
  virtual bool CanToggle() { return true; }

 protected:
  void Paint() override;
  void DrawCaption(TCanvas* Canvas);
  // Repaints the box only (unless ButtonLike) or the caption only.
  void RepaintBox();
  void RepaintCaption();
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false, wordWrap_ = false, buttonLike_ = true, focusFrame_ = false;
  // captionOnly_ and boxOnly_ are requests for the next paint and not lasting state; Paint drops
  // both when the background is stale.
  bool hot_ = false, focused_ = false, pressed_ = false, captionOnly_ = false, boxOnly_ = false;
  TsBWCCBoxStyle style_ = bwsRaised;
  TColor checkColor_ = clBlack;
  sCtrls::TTransparentMode transparentMode_ = sCtrls::tmOpaque;
  TLeftRight alignment_ = taLeftJustify;
  TAlignment textAlignment_ = taLeftJustify;
  sCtrls::TVerticalAlignment verticalAlignment_ = sCtrls::vaCenter;
  TRect lastArea_{};
};

// Draws the tick or the grey filling and defines the order in which the three states follow each
// other.
class TsCustomCheckBox : public TsBWCCControl {
 public:
  using TsBWCCControl::TsBWCCControl;
  AnsiString ClassName() const override { return "TsCustomCheckBox"; }
  void DrawBox(TCanvas* Canvas, const TRect& Box) override;
  void Toggle() override;
};

// Adds only its own class name, under which it can be created.
class TsCheckBox : public TsCustomCheckBox {
 public:
  using TsCustomCheckBox::TsCustomCheckBox;
  AnsiString ClassName() const override { return "TsCheckBox"; }
};

namespace sCtrls {
void Initialize();
void Finalize();
}  // namespace sCtrls
