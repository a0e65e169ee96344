// The movable clip pop-up of the I family: a pop-up panel with a frame drawn by the library,
// an optional caption bar to move it and an optional size grip to resize it, and edit
// buttons in its window. It never takes the focus from the edit or grid that opened it.
#pragma once

#include "editctrls/UPopupWindows.h"

// Options: bit 0 caption bar, bit 1 size grip. Bands only with the three-dimensional frame.
TRect ClipPopupBands(Byte Options, Byte BorderKind);

// The zone of a window point (screen coordinates) and the non-client answer for it:
// 0 size-grip corner, 1 caption bar, 2 elsewhere, 3 client area, 4 a button, 5 size-grip
// band. Answer keeps the inherited answer for zones 2 and 3.
Byte ClipPopupHitZone(const TRect& WindowRect, TPoint Point, int BorderWidth, Byte Options,
                      const TRect& Bands, bool OverButton, LRESULT& Answer);

class TI_ClipPopup : public TI_PopupWindow {
 public:
  explicit TI_ClipPopup(TComponent* AOwner);
  ~TI_ClipPopup() override;
  AnsiString ClassName() const override { return "TI_ClipPopup"; }

  TI_EditButtons* Buttons() { return buttons_.get(); }
  Byte Options() const { return options_; }
  void SetOptions(Byte Value);
  // 0 no frame, 1 a black line, 2 a three-dimensional frame.
  Byte BorderKind() const { return borderKind_; }
  void SetBorderKind(Byte Kind);
  int BorderWidth() const { return borderWidth_; }
  TRect NonClientBands() const { return bands_; }
  Byte HitZone() const { return hitZone_; }

  // Virtual operations, in slot order.
  virtual void DrawFrame();
  virtual void DrawCaptionBar(HDC DC);
  virtual void DrawSizeGrip(HDC DC);
  virtual void CalcNonClientBands();
  virtual void NonClientChanged() {}

  // Resets the buttons and captures the mouse, then shows.
  void Popup() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateWnd() override;
  // The client area in the pop-up's colour; the owner's controls draw on it.
  void Paint() override;

 private:
  std::unique_ptr<TI_EditButtons> buttons_;
  Byte options_ = 0, borderKind_ = 0, hitZone_ = 2;
  int borderWidth_ = 0;
  TRect bands_{0, 0, 0, 0};
};
