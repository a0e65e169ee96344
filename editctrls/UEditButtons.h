// Edit buttons: buttons that are no windows. They are painted into the window of a host
// control (an edit, a pop-up, a balloon) after the host paints, and take the mouse through
// a hook on the host's window. TI_EditButtons is the collection of one host's buttons.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editctrls/UEditToolsWin.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

class TI_EditButtons;

// 0 three-dimensional, 1 thin frame, 2 flat with an invisible frame, 3 colour-dependent
// edges, 4 frame around the glyph, 5 list item, 6 plain.
using TEditButtonStyle = Byte;

using TEditButtonHoverEvent = std::function<void(TObject* Sender, bool Leaving)>;
using TEditButtonHitTestEvent = std::function<void(TObject* Sender, int X, int Y, bool& Hit)>;
using TEditButtonStateEvent = std::function<void(TObject* Sender, Byte& NewState)>;

// Coordinates are window coordinates of the host (border included).
class TI_EditButton : public TPersistent {
 public:
  explicit TI_EditButton(TWinControl* Host);
  ~TI_EditButton() override;
  AnsiString ClassName() const override { return "TI_EditButton"; }

  // ---- Properties
  AnsiString Name = "Button";
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);  // measures it
  AnsiString Hint;
  int Left = 0, Top = 0, Height = 0;
  int Width() const { return visible_ ? width_ : 0; }
  int GetWidth() const { return width_; }  // also the kept width of a hidden button
  void SetWidth(int v);
  TEditButtonStyle Style() const { return style_; }
  void SetButtonStyle(TEditButtonStyle v);  // also sets HighlightFocused
  Byte State() const { return state_; }
  TEventStyle EventStyle = UEditTools::esNormal;
  bool Tracking = false;
  bool Down = false;
  bool Toggle = false;
  TBitmap* GetGlyph() { return &glyph_; }
  void SetGlyph(TBitmap* v);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  TColor Color = clBtnFace;
  TFont* Font() { return &font_; }
  void SetCaptionFont(TFont* v);
  Byte Layout() const { return layout_; }
  void SetLayout(Byte v);
  bool ShowFrame() const { return showFrame_; }
  void SetShowFrame(bool v);
  Byte DisabledStyle = 1;
  bool GradientFace = false;
  bool UseBackground() const { return useBackground_; }
  void SetUseBackground(bool v);
  bool DitherDown = false;
  bool ShowCaption = true, MarkupCaption = true, DoubleBuffered = true;
  bool AutoRelease = true;
  Byte Anchor = 0;
  bool WindowCoords = true;
  bool HighlightFocused = false;
  bool CreatedByCollection = false;
  int32_t Tag = 0;
  int Index = 0;
  TPoint CaptionExtent{0, 0};
  TWinControl* Control() const { return control_; }
  TI_EditButtons* Buttons = nullptr;

  std::function<void(TObject*)> OnClick;
  TEditButtonHoverEvent OnHover;
  TEditButtonHitTestEvent OnHitTest;
  TEditButtonStateEvent OnStateChange;

  // ---- Operations
  // R carries Left, Top, Width and Height (R.right is the width, R.bottom the height).
  void SetBoundsRect(const TRect& R);
  // (Left, Top, Left + Width, Top + Height).
  TRect GetBoundsRect() const;
  int GlyphWidth();
  int GlyphHeight();
  bool UsesImageList() const;
  bool HitTest(int X, int Y);
  // The mouse at (X, Y) in the button's coordinates; true when the button repainted.
  bool HandleMouse(int X, int Y, bool IsMove, bool ButtonDown);
  void SetState(Byte S);
  void ResetState();
  void Click();
  void Repaint() { Redraw(nullptr); }
  TRect CalcContentRect();
  TRect CalcGlyphAndTextRects();
  bool SameAs(TI_EditButton* Other) const;
  void ReadData(TStream* S);  // one record as the collection streams it
  void WriteData(TStream* S);

  // ---- Virtual operations, in slot order
  virtual bool ClicksOnRelease() { return false; }
  virtual void MeasureCaption();
  virtual void PrepareCanvas(TCanvas* Canvas, const TRect& Rect);
  // Paints on the host's window DC, clipped to Region (nullptr: everywhere).
  virtual void Redraw(HRGN Region);
  virtual void DrawContent(TCanvas* Canvas, const TRect& Rect);
  virtual void DrawFace(TCanvas* Canvas, const TRect& Rect);
  virtual TPoint GetGlyphShift();
  virtual TPoint GetCaptionShift();
  void DrawGlyph(TCanvas* Canvas, const TRect& GlyphRect);
  void DrawCaption(TCanvas* Canvas, const TRect& TextRect);

  // Runs an owner's handler; what it raises goes to the application's error display.
  void RunHandler(const std::function<void()>& Handler);

 protected:
  Byte EffectiveState() const { return enabled_ ? state_ : 0; }
  TWinControl* control_;
  AnsiString caption_;
  int width_ = 0;
  TEditButtonStyle style_ = 0;
  Byte state_ = 0;
  TBitmap glyph_;
  TCustomImageList* images_ = nullptr;
  int imageIndex_ = -1;
  bool enabled_ = true, visible_ = true;
  TFont font_;
  Byte layout_ = 2;
  bool showFrame_ = false, useBackground_ = false;
};

using TI_EditButtonClass = std::function<TI_EditButton*(TWinControl* Host)>;

class TI_EditButtons : public TPersistent {
 public:
  explicit TI_EditButtons(TWinControl* Host);
  ~TI_EditButtons() override;
  AnsiString ClassName() const override { return "TI_EditButtons"; }

  TWinControl* Control() const { return control_; }
  bool MouseDown = false;
  TI_EditButton* HotButton() const { return hot_; }
  void SetHotButton(TI_EditButton* v) { hot_ = v; }
  TCustomImageList* Images = nullptr;
  TColor ButtonColor() const { return buttonColor_; }
  void SetButtonColor(TColor v);  // recolours buttons still of the old colour
  Byte DefaultAnchor = 0;
  bool DefaultWindowCoords = true;
  bool RedrawOnChange = true;
  int PaintLock = 0;
  TBitmap* Background() { return &background_; }
  std::function<void(TObject* Sender, HRGN& Region)> OnClipRegion;

  // Creates a button through Make (nullptr: a TI_EditButton) and appends it.
  TI_EditButton* AddButton(const TI_EditButtonClass& Make = nullptr);
  TI_EditButton* Add() { return AddButton(); }
  void Clear();
  TI_EditButton* FindButton(const AnsiString& Name) const;
  TI_EditButton* GetItem(int Index) const { return buttons_.at(static_cast<size_t>(Index)); }
  int GetCount() const { return static_cast<int>(buttons_.size()); }
  TRect GetButtonsRect() const;
  // Hooks the host's current window; call again after the host made its window anew.
  void HookControl();
  void UnhookControl();
  bool Hooked() const { return hook_.Hooked(); }
  // Screen point.
  bool ButtonAt(int X, int Y, TI_EditButton*& Button);
  bool DispatchMouse(int X, int Y, bool IsMove, bool ButtonDown);
  bool ProcessMouse(int X, int Y, bool IsMove);
  void AnchorButtons(int DX, int DY);
  void PaintButtons(HRGN Region);
  void Repaint() { PaintButtons(nullptr); }
  void ResetButtons();
  bool FindAccelButton(char Char, TI_EditButton*& Button) const;
  void CaptureBackground();
  void ExcludeButtonsFromDC(HDC DC);
  // The "Data" property: count, then per button size, lengths, a 30-byte record and texts.
  void ReadData(TStream* S);
  void WriteData(TStream* S);
  // Stored when there is no ancestor and there are buttons, or when it differs from Ancestor.
  bool StoresData(const TI_EditButtons* Ancestor) const;

  // Window coordinates of the screen point for a button (WindowCoords or not).
  TPoint ButtonPoint(TI_EditButton* Button, int X, int Y) const;

 private:
  LRESULT HookProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  TWinControl* control_;
  std::vector<TI_EditButton*> buttons_;
  TI_EditButton* hot_ = nullptr;
  TColor buttonColor_ = clBtnFace;
  TBitmap background_;
  TWindowHook hook_;
};

// The brush becomes a one-pixel checker of A and B (the dither of pressed and disabled faces).
void SetCheckerBrush(TCanvas* Canvas, TColor A, TColor B);

// The double buffer of every Redraw and the canvas MeasureCaption measures on.
extern TBitmap* ButtonPaintBitmap;

namespace ueditbuttons {
// Makes ButtonPaintBitmap and sets the short date format to day, month, four-digit year.
void Initialize();
void Finalize();
}  // namespace ueditbuttons
