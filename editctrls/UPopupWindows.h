// Pop-up windows of the edits: a window base that floats above everything and never takes
// the focus, an owner-drawn drop-down list and the message balloon. The design exists in
// two families, the DC edits' and the I edits' (and grids'); both are built from the same
// templates, the family's traits making the few differences.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editctrls/UEditButtons.h"
#include "platform/vcl/StdCtrls.h"

// The edits, their pop-ups and their forms talk through these messages.
constexpr UINT WM_EDIT_ERROR = 0x65C;       // wParam 1 show, 0 hide; lParam the error code
constexpr UINT WM_EDIT_POPUP = 0x65D;       // wParam 1 open, 0 close the edit's pop-up
constexpr UINT WM_EDIT_CANLEAVE = 0x65E;    // wParam the edit; a non-zero low byte lets it go
constexpr UINT WM_POPUP_PLACEMENT = 0x660;  // wParam's low byte becomes the pop-up's Placement

class TDCPopupWindow;
class TI_PopupWindow;

// The DC family: the pop-up placement clamps an ownerless pop-up into its monitor, errors
// of a placement count as no flags, the list is at most half the screen high.
struct TDCPopupFamily {
  static constexpr bool IFamily = false;
  static constexpr const char* InvalidValueGlyph = "DC_MV_INVALIDVALUE";
  using PopupWindow = TDCPopupWindow;
};
// The I family: an ownerless pop-up is only kept above the screen's bottom edge, the
// balloon measures and paints at font size 8.
struct TIPopupFamily {
  static constexpr bool IFamily = true;
  static constexpr const char* InvalidValueGlyph = "I_MV_INVALIDVALUE";
  using PopupWindow = TI_PopupWindow;
};

// ---- Placement -----------------------------------------------------------------------------------

// Where a pop-up of PopupRect's size goes for Placement (0 screen point, 1 below the owner
// left-aligned, 2 below right-aligned, 3 at an owner client point, 4 right of the owner).
// Placements 1 to 4 keep it on the work area of the owner's monitor (flipping to the other
// side of the owner); an ownerless pop-up is clamped to the monitor nearest its rectangle
// (BottomOnly: only above its bottom edge). Answers the flags of KeepPopupOnDesktop (+1 up,
// +2 left), 0 without Keep, or -1 for placement 0 and ownerless pop-ups.
int CalcPopupPosition(Byte Placement, const TRect& PopupRect, TControl* Owner, bool Keep, bool BottomOnly,
                      TPoint& Pos);
// Moves the window there, shows it without activation (and ShowFlags, further SWP_ flags of
// the showing) and lifts it to the top.
int PlacePopup(HWND Handle, Byte Placement, const TRect& PopupRect, TControl* Owner, bool Keep,
               bool BottomOnly = false, UINT ShowFlags = 0);

// ---- What the pop-ups share ----------------------------------------------------------------------

// A pop-up on Base (a control or a list box): made as a child of its parent and turned into a
// topmost tool window that never takes the focus, placed by PlacePopup for the requested
// rectangle, shown and hidden by Visible as by Popup and HidePopup.
template <class Base>
class TPopupBaseT : public Base {
 public:
  explicit TPopupBaseT(TComponent* AOwner);

  TComponent* PopupOwner() const { return popupOwner_; }
  Byte Placement() const { return placement_; }
  // A shown pop-up is placed again.
  void SetPlacement(Byte Mode);
  TRect PopupRect() const { return popupRect_; }
  bool KeepOnDesktop() const { return keepOnDesktop_; }
  void SetKeepOnDesktop(bool v) { keepOnDesktop_ = v; }
  bool PopupShown() const { return popupShown_; }

  virtual void Popup() = 0;
  virtual void HidePopup();
  // Hides the pop-up and frees it once the message being handled now is over: a close may
  // run inside the pop-up's own message (a key, a release on an item, an error display).
  // Until then its owner still frees it with itself.
  void Release();

  // Every new bounds become the requested rectangle.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void CMShowingChanged(TMessage& m) override;

  TComponent* popupOwner_;
  Byte placement_ = 0;
  TRect popupRect_{0, 0, 0, 0};
  bool keepOnDesktop_ = true;
  bool popupShown_ = false;
};

// ---- Pop-up window -------------------------------------------------------------------------------

template <class F>
class TPopupWindowT : public TPopupBaseT<TCustomControl> {
 public:
  explicit TPopupWindowT(TComponent* AOwner);
  ~TPopupWindowT() override;

  int PlacementFlags() const { return placementFlags_; }

  // Virtual operations, in slot order (after the base's Popup and HidePopup).
  virtual void SetPlacementFlags(int Flags) { placementFlags_ = Flags; }
  void Popup() override;

  void Dispatch(TMessage& Message) override;

 protected:
  // A new size that keeps the window where it is and the requested point as it was.
  void ResizeKeepingPlace(int AWidth, int AHeight);

  int placementFlags_ = 0;
  // Further SWP_ flags for showing a hidden pop-up.
  UINT showFlags_ = 0;
};

class TDCPopupWindow : public TPopupWindowT<TDCPopupFamily> {
 public:
  using TPopupWindowT::TPopupWindowT;
  AnsiString ClassName() const override { return "TDCPopupWindow"; }
};

// The interactive move and resize of a pop-up: one step of the drag. Mode 0 resizes (the
// right edge by DX, the bottom by DY in whole Steps collected in Collected, Snapped when
// the bottom edge moved by a snap), 1 moves. MinSize is the smallest width and height.
TRect TrackMoveStep(Byte Mode, int Step, const TRect& Rubber, int DX, int DY, int& Collected, bool& Snapped,
                    TPoint MinSize);

// True while a pop-up is moved or resized by the user.
extern bool PopupTrackingActive;
// Removes and dispatches every pending WM_PAINT of the thread.
void PopupProcessPaintMessages();

class TI_PopupWindow : public TPopupWindowT<TIPopupFamily> {
 public:
  using TPopupWindowT::TPopupWindowT;
  AnsiString ClassName() const override { return "TI_PopupWindow"; }
  // Stores the rectangle and places the pop-up again when it is shown.
  void SetPopupRect(int X, int Y, int Height, int Width);
  // The user drags the pop-up from the screen point (X, Y): Mode 0 resizes, 1 moves. The
  // release applies (placement 0 from then on); Esc, a second press, a lost capture or
  // WM_QUIT leave it as it was. Capture, frame, lock and PopupTrackingActive are restored
  // on every way out.
  void TrackMoveSize(int X, int Y, Byte Mode, int Step);
  void Dispatch(TMessage& Message) override;

 protected:
  // The smallest window during a resize: the non-client parts and a 16 x 16 client area.
  virtual TPoint MinTrackSize();

 private:
  bool tracking_ = false, trackingLost_ = false;
};

// ---- Drop-down list ------------------------------------------------------------------------------

template <class F>
class TPopupListBoxT : public TPopupBaseT<TCustomListBox> {
 public:
  explicit TPopupListBoxT(TComponent* AOwner);

  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int v) { dropDownCount_ = v; }
  // 0 none, 1 a black line, 2 a raised double edge.
  Byte BorderKind() const { return borderKind_; }
  void SetBorderKind(Byte Kind);
  int BorderWidth() const { return borderWidth_; }

  // Sizes for the items (plus Extra rows while fewer than DropDownCount), places and shows.
  void Popup() override;
  void SizeToRows(int Extra);
  // The item height becomes the font's character height + 3.
  void UpdateItemHeight();

  void Dispatch(TMessage& Message) override;

 protected:
  void CNDrawItem(TMessage& m) override;
  bool ListWheel(int WheelDelta) override;

 private:
  int dropDownCount_ = 8;
  Byte borderKind_ = 0;
  int borderWidth_ = 0;
};

class TDCPopupListBox : public TPopupListBoxT<TDCPopupFamily> {
 public:
  using TPopupListBoxT::TPopupListBoxT;
  AnsiString ClassName() const override { return "TDCPopupListBox"; }
};
class TI_PopupListBox : public TPopupListBoxT<TIPopupFamily> {
 public:
  using TPopupListBoxT::TPopupListBoxT;
  AnsiString ClassName() const override { return "TI_PopupListBox"; }
};

// ---- Message balloon -----------------------------------------------------------------------------

// (Sender, DC, DoDefault, Text, Rect): may draw the text itself or change it.
using TPaintTextEvent =
    std::function<void(TObject* Sender, HDC DC, bool& DoDefault, AnsiString& Text, TRect Rect)>;

// The pointer of a balloon (shape 2) for its placement flags, in client coordinates of a
// client area Client: three points (none when the balloon is above its owner), and the
// body, the rounded rectangle that carries it.
struct TBalloonOutline {
  std::vector<TPoint> Pointer;
  TRect Body{0, 0, 0, 0};
};
TBalloonOutline BalloonOutline(int PlacementFlags, const TRect& Client, int PointerSize);

template <class F>
class TMessageWindowT : public F::PopupWindow {
 public:
  explicit TMessageWindowT(TComponent* AOwner);
  ~TMessageWindowT() override;

  TI_EditButtons* Buttons() { return buttons_.get(); }
  Byte GlyphKind() const { return glyphKind_; }
  void SetGlyphKind(Byte Kind);
  TBitmap* Glyph() { return &glyph_; }
  bool ShowGlyph() const { return showGlyph_; }
  int MarginLeft = 4, MarginTop = 2, MarginRight = 2, MarginBottom = 2;
  bool AutoHide() const { return autoHide_; }
  void SetAutoHide(bool Flag) { autoHide_ = Flag; }
  int HideDelay() const { return hideDelay_; }
  void SetHideDelay(int Milliseconds) { hideDelay_ = Milliseconds; }
  // 0 a rectangle with edges, 1 a rounded rectangle, 2 a balloon with a pointer.
  Byte FrameShape() const { return frameShape_; }
  void SetFrameShape(Byte Shape);
  int CornerRadius = 7, PointerSize = 8, GlyphSpacing = 6;
  int MaxWidth = 0;
  // When positive, the room for the text grows and shrinks in steps of this many pixels: a
  // balloon whose text follows typing keeps its window for a few characters.
  int WidthStep = 0;
  bool CenterText = false;
  TPaintTextEvent OnPaintText;
  int LayoutLock = 0;
  bool HideTimerRunning() const { return timerRunning_; }

  // Sizes the balloon for its text, glyph, buttons and shape (not while LayoutLock is set).
  void Relayout();
  // Stops a running timer and starts one of Milliseconds (not with buttons).
  void StartHideTimer(int Milliseconds);
  // Stops the timer silently.
  void StopHideTimer();

  void SetPlacementFlags(int Flags) override;
  void Popup() override;
  void HidePopup() override;
  void Dispatch(TMessage& Message) override;
  // The window's text as last set (WM_SETTEXT is the only way to change it): the layout,
  // the paint and every new caption read it without asking the window.
  AnsiString GetText() const override;

 protected:
  void CreateWnd() override;
  void Paint() override;
  // The timer ran out: the owner is told (and frees the balloon); an ownerless one hides.
  virtual void HideTimerExpired();
  // The outline as a region of the window, in client coordinates.
  HRGN CreateOutlineRegion();
  // Gives the window the region of its outline unless it has that one already; true when
  // set (the window is then repainted whole).
  bool ApplyRegion();
  void SetFont8(TFont* Font);
  // Hooks the buttons into the window when it has any.
  void HookButtons();

  std::unique_ptr<TI_EditButtons> buttons_;
  Byte glyphKind_ = 0;
  TBitmap glyph_;
  bool showGlyph_ = true, autoHide_ = false;
  int hideDelay_ = 2000;
  Byte frameShape_ = 0;
  bool timerRunning_ = false;

 private:
  // What the window's region was made from.
  struct TOutlineKey {
    int Width, Height;
    Byte Shape;
    int Flags, Radius, Pointer;
    bool operator==(const TOutlineKey&) const = default;
  };
  TOutlineKey region_{};
  bool regionSet_ = false;
  AnsiString windowText_;
  bool textKnown_ = false;
  TBitmap measure_;
};

class TDCMessageWindow : public TMessageWindowT<TDCPopupFamily> {
 public:
  using TMessageWindowT::TMessageWindowT;
  AnsiString ClassName() const override { return "TDCMessageWindow"; }
};

class TI_MessageWindow : public TMessageWindowT<TIPopupFamily> {
 public:
  using TMessageWindowT::TMessageWindowT;
  AnsiString ClassName() const override { return "TI_MessageWindow"; }
  // Copies another bitmap and shows the glyph.
  void SetGlyph(TBitmap* Bitmap);
  void SetShowGlyph(bool Flag);
};
