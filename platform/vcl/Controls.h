// Controls: the control tree on real windows. TControl (no window: paints on its
// parent), TWinControl (a window of its own class, made on demand), TGraphicControl and
// TCustomControl; messages go MainWndProc -> WindowProc (WndProc) -> Dispatch.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// The edges of the parent's client area a control keeps its distance to.
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSmallSet<TAnchorKind>;

enum TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents
};
using TControlStyle = TSmallSet<TControlStyleItem>;

enum TControlStateItem {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
  csRecreating
};
using TControlState = TSmallSet<TControlStateItem>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSmallSet<TShiftStateItem>;

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -5,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

// Dragging: a control is dragged by the mouse to a target that accepts it in DragOver.
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
class TDragImageList;
// Source is the dragged control, or the object OnStartDrag put in place of it.
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

GLAS_DECLARE_EXCEPTION(EInvalidOperation, Exception);
GLAS_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);

// What CreateParams fills for CreateWnd.
struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSW WindowClass{};
  std::wstring WinClassName;
};

// Size limits; 0 means no limit.
// The next item after cur in list, going round, that accept takes; cur itself comes last.
// Without cur in the list the search starts at the first (forward) or last item.
template <class T, class Accept>
T* FindNextInCycle(const std::vector<T*>& list, T* cur, bool forward, Accept accept) {
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  int start = forward ? n - 1 : 0;
  for (int k = 0; k < n; ++k)
    if (list[k] == cur) {
      start = k;
      break;
    }
  int i = start;
  do {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    if (accept(list[i])) return list[i];
  } while (i != start);
  return nullptr;
}

class TSizeConstraints : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TSizeConstraints"; }
  int MinWidth() const { return minWidth_; }
  int MaxWidth() const { return maxWidth_; }
  int MinHeight() const { return minHeight_; }
  int MaxHeight() const { return maxHeight_; }
  void SetMinWidth(int v);
  void SetMaxWidth(int v);
  void SetMinHeight(int v);
  void SetMaxHeight(int v);
  std::function<void()> OnChange;

 private:
  int minWidth_ = 0, maxWidth_ = 0, minHeight_ = 0, maxHeight_ = 0;
};

class TControlCanvas;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  AnsiString ClassName() const override { return "TControl"; }

  // ---- Tree
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);
  bool HasParent() const { return parent_ != nullptr; }

  // ---- Messages
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  // Replaceable, as the platform's WindowProc property; defaults to WndProc.
  std::function<void(TMessage&)> WindowProc;
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  // ---- Bounds
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, RectWidth(r), RectHeight(r)); }
  virtual TRect ClientRect();
  int ClientWidth() { return RectWidth(ClientRect()); }
  int ClientHeight() { return RectHeight(ClientRect()); }
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint p);
  TPoint ScreenToClient(TPoint p);
  TSizeConstraints* Constraints() { return &constraints_; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors v);
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool v);

  // ---- State
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle v) { controlStyle_ = v; }
  TControlState ControlState() const { return controlState_; }
  void SetControlState(TControlState v) { controlState_ = v; }
  // A new name becomes the text too while the text was the old name (csSetCaption, not
  // while loading).
  void SetName(const AnsiString& NewName) override;

  // ---- Look
  virtual AnsiString Caption() const { return GetText(); }
  void SetCaption(const AnsiString& v) { SetText(v); }
  virtual AnsiString GetText() const { return text_; }
  virtual void SetText(const AnsiString& v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TFont* Font() { return &font_; }
  void SetFont(TFont* v) { font_.Assign(*v); }
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& v) { hint_ = v; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  bool MouseCapture() const;
  void SetMouseCapture(bool v);
  // The control's pop-up menu; a freed menu is forgotten.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* v);
  // Asked before the context menu shows (MousePos in client coordinates, (-1, -1) when the
  // keyboard asked for it); Handled true shows none.
  std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)> OnContextPopup;

  // Scales position, size and an own font by M/D, a windowed control also its children;
  // a control without parent (a form) keeps its place and scales its client area.
  void ScaleBy(int M, int D);

  virtual void Invalidate();
  void Repaint();
  virtual void Update();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  std::function<void(TObject*)> OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;

  virtual void Click();
  virtual void DblClick();
  // A wheel message of this window: the form decides who gets it (CM_MOUSEWHEEL).
  virtual void MouseWheelHandler(TMessage& Message);

  // ---- Dragging (X, Y of the events in the receiver's client coordinates)
  // Immediate starts at once; else after the mouse moved Threshold pixels (-1: the
  // system's drag distance) with the button held. The drag ends with the release, Esc,
  // the right button or a lost capture.
  void BeginDrag(bool Immediate, int Threshold = -1);
  void EndDrag(bool Drop);
  bool Dragging() const;
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode v) { dragMode_ = v; }
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor v) { dragCursor_ = v; }
  // The image shown under the cursor while this control is dragged (none here).
  virtual TDragImageList* GetDragImages() { return nullptr; }
  // As a target: accepts when OnDragOver is set and says so.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  // As the source, when the drag starts and when it ends (Target nullptr: cancelled).
  virtual void DoStartDrag(TObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  std::function<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>
      OnConstrainedResize;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

 protected:
  friend class TWinControl;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  // The menu a right click (or the menu key) pops up; a descendant may offer none for a while.
  virtual TPopupMenu* GetPopupMenu() { return popupMenu_; }
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void Resize();
  virtual void AdjustSize() {}
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // The limits a new size is held to: the Constraints' values come in (0: no limit), the
  // control and OnConstrainedResize may change them.
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  bool CheckNewSize(int& NewWidth, int& NewHeight);
  void RequestAlign();
  virtual void FontChanged();
  virtual void Changed();
  virtual void VisibleChanging() {}
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  void SendCancelMode(TControl* Sender);
  virtual void SetZOrder(bool TopMost);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void ChangeScale(int M, int D);

  // Message handlers
  void DoMouseDown(TMessage& m, TMouseButton Button, TShiftState Shift);
  void DoMouseUp(TMessage& m, TMouseButton Button);
  void WMMouseDown(TMessage& m, TMouseButton Button, bool Double);
  void WMMouseUp(TMessage& m, TMouseButton Button);
  void WMContextMenu(TMessage& m);
  virtual void CMEnabledChanged(TMessage& m);
  virtual void CMVisibleChanged(TMessage& m);
  virtual void CMFontChanged(TMessage& m);
  virtual void CMColorChanged(TMessage& m);
  virtual void CMParentFontChanged(TMessage& m);
  virtual void CMParentColorChanged(TMessage& m);
  virtual void CMParentShowHintChanged(TMessage& m);
  virtual void CMTextChanged(TMessage& m);
  virtual void CMMouseEnter(TMessage& m);
  virtual void CMMouseLeave(TMessage& m);
  virtual void CMHitTest(TMessage& m) { m.Result = HTCLIENT; }
  // The wheel at this control: its own events, else its parent's turn.
  virtual void CMMouseWheel(TMessage& m);
  void WMMouseWheel(TMessage& m);
  // True while this control or a parent is being freed: no event handler runs then.
  bool TearingDown() const;
  // Anchors: the distances kept to the parent's edges, taken whenever the control is
  // placed, and the bounds that follow from them for the parent's present size.
  void UpdateAnchorRules();
  void AnchorToParent();

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true, enabled_ = true, autoSize_ = false;
  TAlign align_ = alNone;
  TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState controlState_;
  TColor color_ = clWindow;
  TFont font_;
  bool parentColor_ = true, parentFont_ = true, parentShowHint_ = true, showHint_ = false;
  bool inFontSync_ = false;
  AnsiString text_, hint_;
  TCursor cursor_ = crDefault;
  TSizeConstraints constraints_;
  int anchorMoveLevel_ = 0;
  TAnchors anchors_{akLeft, akTop};
  TPoint anchorRules_{0, 0}, originalParentSize_{0, 0};
  // The parent's size above was its client area (it had a window) or its outer size.
  bool anchoredToClient_ = false;
  int wheelAccumulator_ = 0;
  TDragMode dragMode_ = dmManual;
  TCursor dragCursor_ = crDrag;
  TPopupMenu* popupMenu_ = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  AnsiString ClassName() const override { return "TWinControl"; }

  // ---- Children: graphic controls first, then windowed ones, as the platform lists them.
  int ControlCount() const { return static_cast<int>(controls_.size() + winControls_.size()); }
  TControl* Controls(int Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
  void Broadcast(TMessage& Message);
  void NotifyControls(UINT Msg);

  // ---- Window
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  void RecreateWnd();
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND v);
  bool Showing() const { return showing_; }
  static TWinControl* FromHandle(HWND Wnd);
  // A window made with WS_POPUP under a control parent (a marker or pop-up on top of the
  // screen), or made as a child and turned top-level (TurnTopLevel): its parent neither
  // paints it (PaintTo) nor finds it at a position.
  bool IsPopupWindow();

  // ---- Focus and keys
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v);
  int TabOrder() const;
  void SetTabOrder(int v);
  virtual bool CanFocus();
  bool Focused();
  virtual void SetFocus();
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // Makes the first control in tab order (a tab stop if there is one) the form's active control.
  void SelectFirst();

  // ---- Layout
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  void Realign() { AlignControl(nullptr); }
  void AlignControl(TControl* AControl);
  TRect ClientRect() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Invalidate() override;
  void Update() override;
  void PaintTo(HDC DC, int X, int Y);
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }
  TBrush* Brush() { return &brush_; }
  AnsiString GetText() const override;

  std::function<void(TObject*)> OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  // Every window message arrives here first; no exception leaves it.
  void MainWndProc(TMessage& Message);

 protected:
  friend class TControl;
  friend class TCustomForm;
  friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK InitWndProc(HWND, UINT, WPARAM, LPARAM);

  virtual void CreateParams(TCreateParams& Params);
  void CreateSubClass(TCreateParams& Params, const wchar_t* ControlClassName);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void DestroyHandle();
  // Makes the new window a top-level window of the desktop while Parent and Owner stay:
  // it keeps its child style and control ID (so its parent still finds it by the ID of
  // WM_MEASUREITEM), takes screen coordinates and can never be activated.
  void TurnTopLevel();
  void UpdateShowing();
  void UpdateControlState();
  void UpdateBounds();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  // The children with anchors other than left+top follow this control's new size.
  void AnchorControls();
  virtual void AdjustClientRect(TRect& Rect);
  void ChangeScale(int M, int D) override;
  // AutoSize of a container: it takes the size its visible children need.
  void AdjustSize() override;
  virtual void DoAutoSize();
  virtual void PaintWindow(HDC DC);
  void PaintHandler(TMessage& m);
  // WM_PAINT with csCustomPaint set: the control paints itself (Paint) on every paint,
  // with or without graphic children.
  void CustomPaint(TMessage& m);
  void PaintControls(HDC DC, TControl* First);
  virtual void SetZOrder(bool TopMost) override;

  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  bool DoKeyDown(TMessage& m);
  bool DoKeyUp(TMessage& m);
  bool DoKeyPress(TMessage& m);
  virtual void DoEnter();
  virtual void DoExit();
  bool DoControlMsg(HWND ControlHandle, TMessage& m);
  bool IsControlMouseMsg(TMessage& m);
  void UpdateMouseControl(TPoint ClientPos);

  virtual void WMPaint(TMessage& m);
  virtual void WMEraseBkgnd(TMessage& m);
  // The system's non-client painting; with the look's behaviours on, a control with a
  // themed border then gets the themed edit frame over its client edge.
  virtual void WMNCPaint(TMessage& m);
  // Whether the client edge is drawn as a themed edit border (rich edits, scroll boxes).
  virtual bool ThemedBorder() const { return false; }
  virtual void WMSize(TMessage& m);
  virtual void WMWindowPosChanged(TMessage& m);
  virtual void CNKeyDown(TMessage& m);
  virtual void CNKeyUp(TMessage& m) { m.Result = 0; }
  virtual void CNChar(TMessage& m);
  virtual void CNSysKeyDown(TMessage& m) { m.Result = 0; }
  virtual void CNSysChar(TMessage& m);
  virtual void CMDialogKey(TMessage& m) { Broadcast(m); }
  virtual void CMDialogChar(TMessage& m) { Broadcast(m); }
  virtual void CMEnter(TMessage&) { DoEnter(); }
  virtual void CMExit(TMessage&) { DoExit(); }
  virtual void CMShowingChanged(TMessage& m);
  // New system colours: every windowed control repaints and tells its children.
  virtual void CMSysColorChange(TMessage& m);
  void CMEnabledChanged(TMessage& m) override;
  void CMVisibleChanged(TMessage& m) override;
  void CMFontChanged(TMessage& m) override;
  void CMColorChanged(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  WNDPROC defWndProc_ = nullptr;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> winControls_;
  std::vector<TWinControl*> tabList_;
  bool showing_ = false, tabStop_ = false, doubleBuffered_ = false, trackingMouse_ = false,
       autoSizing_ = false;
  bool topLevel_ = false;
  int borderWidth_ = 0, alignLevel_ = 0;
  TBrush brush_;
  TControl* mouseControl_ = nullptr;
};

// A hook on a real window (SetWindowSubclass): Proc sees every message before the
// window's own procedure and hooks installed earlier, and passes it on with CallNext.
// Hooks come off in any order; the window's destruction takes its hooks off. A control
// whose window is made anew (RecreateWnd) must be hooked again.
class TWindowHook {
 public:
  using TProc = std::function<LRESULT(UINT Msg, WPARAM WParam, LPARAM LParam)>;
  TWindowHook() = default;
  ~TWindowHook() { Unhook(); }
  TWindowHook(const TWindowHook&) = delete;
  TWindowHook& operator=(const TWindowHook&) = delete;
  // Hooks Wnd (taking off a hook on another window first); false when the system refuses.
  bool Hook(HWND Wnd, TProc Proc);
  void Unhook();
  bool Hooked() const { return wnd_ != nullptr; }
  HWND Window() const { return wnd_; }
  // Only inside Proc: the message goes on to the window.
  LRESULT CallNext(UINT Msg, WPARAM WParam, LPARAM LParam);

 private:
  struct Link;
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  HWND wnd_ = nullptr;
  Link* link_ = nullptr;
};

// A canvas on a control's window (or its parent's, for a control without one).
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* Control) : control_(Control) {}
  ~TControlCanvas() override { FreeHandle(); }
  void FreeHandle();
  // Locks the canvas, lends it dc for paint() and gives the dc back afterwards, also when
  // paint() raises: the painting of WM_PAINT of a window that owns this canvas.
  void PaintOn(HDC dc, const std::function<void()>& paint);

 protected:
  void CreateHandle() override;

 private:
  TControl* control_;
  HDC ownDC_ = nullptr;
  HWND dcWindow_ = nullptr;
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  AnsiString ClassName() const override { return "TGraphicControl"; }
  TCanvas* Canvas() { return canvas_.get(); }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}
  std::unique_ptr<TControlCanvas> canvas_;
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  AnsiString ClassName() const override { return "TCustomControl"; }
  TCanvas* Canvas() { return canvas_.get(); }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  void DestroyWnd() override;
  std::unique_ptr<TControlCanvas> canvas_;
};

// The mouse's settings: an automatic drag starts once the mouse has moved DragThreshold
// pixels with the button held.
class TMouse {
 public:
  int DragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(int v) { dragThreshold_ = v; }

 private:
  int dragThreshold_ = 5;
};
extern TMouse* Mouse;

// The capture and the control under the mouse.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
TPoint MouseCursorPos();
TWinControl* FindControl(HWND Handle);
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
// The system's DragDetect: true when the mouse, held down at the screen point, leaves the
// drag rectangle before it is released (it runs a loop of its own until then).
bool DetectDrag(HWND Wnd, TPoint ScreenPoint);
// The control being dragged, nullptr when no drag runs.
TControl* DragControl();
// Cursor handles by number; the screen installs its lookup at start-up.
extern HCURSOR (*CursorHandleOf)(TCursor Cursor);

// Cursor names ("crHandPoint") and numbers; StringToCursor takes either, EConvertError else.
bool CursorToIdent(TCursor Cursor, AnsiString& Ident);
bool IdentToCursor(const AnsiString& Ident, TCursor& Cursor);
AnsiString CursorToString(TCursor Cursor);
TCursor StringToCursor(const AnsiString& S);

TShiftState KeysToShiftState(WORD Keys);
TShiftState KeyDataToShiftState(LPARAM KeyData);
TShiftState KeyboardStateToShiftState();
// The asynchronous state of a key (GetAsyncKeyState: the high bit while held, bit 0 when
// pressed since the last call). Tests set a keyboard state that GetAsyncKeyState does not
// see, so they replace the function; an empty one restores the system's.
using TAsyncKeyStateFunc = std::function<SHORT(int Key)>;
void SetAsyncKeyStateFunc(TAsyncKeyStateFunc Func);
SHORT AsyncKeyState(int Key);
// True when Caption has "&" before the character (case-insensitive), as Alt accelerators.
bool IsAccel(WORD VK, const AnsiString& Caption);
AnsiString StripHotkey(const AnsiString& Caption);

namespace controls {
// A control being destroyed leaves the drag: as its source the drag ends without events.
void ForgetDragControl(TControl* Control);
// Replaces DetectDrag (tests decide without a held button); an empty one restores the system's.
void SetDragDetect(std::function<bool(HWND Wnd, TPoint ScreenPoint)> Proc);
// One switch for the whole process over three behaviours of the look: a sizeable or dialog
// form gets an owner window that keeps it above the form that opened it (PopupParentFor,
// Forms.h), list boxes answer WM_PRINTCLIENT, rich edits and scroll boxes draw a themed
// border while visual styles are active. Off until the look's start-up turns it on; its
// exit turns it off. Forms made while it is on keep their owner window.
void SetLookBehaviours(bool On);
bool LookBehaviours();
void Initialize();
void Finalize();
}  // namespace controls
