/*
 * Keeps a tree of controls on top of Win32 windows and routes messages through it. Windowless
 * controls live as rectangles on their parent's window, while windowed ones create theirs on
 * demand, parents first. CreateWindowHandle leaves the control in a global, InitWndProc binds it
 * to the new window, and StdWndProc then hands messages to MainWndProc. State changes travel as
 * CM_ messages through Perform and WindowProc, so they also work before a window exists. The child
 * lists double as stacking order, last on top, and the capture and creation globals are shared by
 * all controls.
 */
#include "platform/vcl/Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace controls::internal {

// The property ties a window to its control: InitWndProc sets it, FromHandle reads it, and
// StdWndProc removes it on WM_NCDESTROY. The three must use the same name.
const wchar_t kControlProp[] = L"GlasVclControl";
// Set only around CreateWindowExW; the first message of the new window takes it and clears it.
TWinControl* g_creationControl = nullptr;
// Holds a windowless control only. The real capture then belongs to its parent's window, so this
// pointer means something only while that window has the capture.
TControl* g_captureControl = nullptr;
bool g_wheelRouting = false;
// A depth count rather than a flag, because RecreateWnd calls can nest; it is lowered on the
// exception path too.
int g_recreating = 0;

// Posts instead of sending, so the caller goes on before the message is handled. Without an
// application window the message is dropped.
void NotifyApplication(UINT msg, WPARAM w, LPARAM l) {
  if (Application && Application->Handle()) PostMessageW(Application->Handle(), msg, w, l);
}

}  // namespace controls::internal

using namespace controls::internal;

// ---- Free helpers ------------------------------------------------------------------------------

namespace {
struct CursorName {
  TCursor cursor;
  const char* name;
};
const CursorName kCursorNames[] = {
    {crDefault, "crDefault"},
    {crNone, "crNone"},
    {crArrow, "crArrow"},
    {crCross, "crCross"},
    {crIBeam, "crIBeam"},
    {crSize, "crSize"},
    {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},
    {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},
    {crHourGlass, "crHourGlass"},
    {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},
    {crHSplit, "crHSplit"},
    {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},
    {crNo, "crNo"},
    {crAppStart, "crAppStart"},
    {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
};
}  // namespace

// On false, ident keeps its old value, which lets CursorToString fall back to the number.
bool CursorToIdent(TCursor cursor, AnsiString& ident) {
  for (const auto& n : kCursorNames)
    if (n.cursor == cursor) {
      ident = n.name;
      return true;
    }
  return false;
}

// The comparison ignores case, so "crhandpoint" also finds crHandPoint. On false, cursor is left
// unset for the caller.
bool IdentToCursor(const AnsiString& ident, TCursor& cursor) {
  for (const auto& n : kCursorNames)
    if (SameText(ident, n.name)) {
      cursor = n.cursor;
      return true;
    }
  return false;
}

AnsiString CursorToString(TCursor cursor) {
  AnsiString s;
  // A cursor outside the table becomes its decimal number, so 5 gives "5", which StringToCursor
  // reads back.
  return CursorToIdent(cursor, s) ? s : IntToStr(cursor);
}

TCursor StringToCursor(const AnsiString& s) {
  TCursor c;
  if (IdentToCursor(s, c)) return c;
  int n;
  // TCursor has 16 bits, so the range is checked before the cast; 40000 would otherwise wrap to
  // -25536.
  if (!TryStrToInt(s, n) || n < -32768 || n > 32767)
    throw EConvertError("'" + s + "' ist kein gültiger Mauszeiger");
  return static_cast<TCursor>(n);
}

TShiftState KeysToShiftState(WORD keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  // The MK_ flags of a mouse message have no bit for Alt, so it is asked from the keyboard state.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  // Bit 29 of a key message's lParam is the context code, set while Alt is held. It comes from the
  // message itself, unlike the other keys here.
  if (keyData & 0x20000000) s.Include(ssAlt);
  // A key pressed with a mouse button held reports the button too.
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

// For callers that have no message to read from. GetKeyState returns a SHORT whose high bit means
// "down", hence the tests for a negative value.
TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

namespace {
TAsyncKeyStateFunc& AsyncKeyStateFunc() {
  // A static inside the function is built at first use, so start-up order between source files
  // does not matter.
  static TAsyncKeyStateFunc func;
  return func;
}
}  // namespace

void SetAsyncKeyStateFunc(TAsyncKeyStateFunc func) { AsyncKeyStateFunc() = std::move(func); }

SHORT AsyncKeyState(int key) {
  const TAsyncKeyStateFunc& func = AsyncKeyStateFunc();
  // An empty function object means no replacement is installed, and the system is asked.
  return func ? func(key) : GetAsyncKeyState(key);
}

// Only the first single "&" counts: "&Open" matches O, while "&A&B" does not match B. In "a&&b&c"
// the pair is skipped and C matches. The bound i + 1 < size() ignores a trailing "&" and copes
// with an empty caption.
bool IsAccel(WORD vk, const AnsiString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // "&&" is a literal ampersand
      continue;
    }
    return AnsiUpperChar(static_cast<uint8_t>(caption[i + 1])) ==
           AnsiUpperChar(static_cast<uint8_t>(vk & 0xFF));
  }
  return false;
}

// Drops each marker and keeps the character after it: "&File" gives "File", "A&&B" gives "A&B",
// and a lone "&" at the end, as in "A&", disappears.
AnsiString StripHotkey(const AnsiString& caption) {
  AnsiString r;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size())
      ++i;
    else if (caption[i] == '&')
      continue;
    r += caption[i];
  }
  return r;
}

TControl* GetCaptureControl() {
  HWND cap = GetCapture();
  TWinControl* w = FindControl(cap);
  if (!w) return nullptr;
  // The parent check rejects a stale pointer: if another window has since taken the capture, that
  // window's control is returned instead.
  if (g_captureControl && g_captureControl->Parent() == w) return g_captureControl;
  return w;
}

void SetCaptureControl(TControl* control) {
  // The old capture is given up and the pointer cleared before anything new is set, so a windowed
  // control never leaves an earlier windowless one recorded.
  ReleaseCapture();
  g_captureControl = nullptr;
  if (!control) return;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    SetCapture(w->Handle());
    return;
  }
  // A windowless control borrows its parent's window for the capture; without a parent nothing is
  // captured. Handle() creates the window if needed.
  if (control->Parent()) {
    g_captureControl = control;
    SetCapture(control->Parent()->Handle());
  }
}

TPoint MouseCursorPos() {
  TPoint p{};
  GetCursorPos(&p);
  return p;
}

TWinControl* FindControl(HWND handle) { return TWinControl::FromHandle(handle); }

TControl* FindDragTarget(TPoint pos, bool allowDisabled) {
  TWinControl* w = FindControl(WindowFromPoint(pos));
  if (!w) return nullptr;
  // WindowFromPoint already found the innermost window, so only the windowless children of that
  // window are searched. The window's own control is the fallback.
  TControl* c = w->ControlAtPos(w->ScreenToClient(pos), allowDisabled);
  return c ? c : w;
}

namespace {
std::function<bool(HWND, TPoint)>& DragDetectProc() {
  static std::function<bool(HWND, TPoint)> proc;
  return proc;
}
}  // namespace

bool DetectDrag(HWND wnd, TPoint screen) {
  // The replacement decides alone when one is set; the system's modal wait is then not entered.
  if (DragDetectProc()) return DragDetectProc()(wnd, screen);
  return DragDetect(wnd, screen) != FALSE;
}

// ---- TSizeConstraints ------------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int v) {
  // Negative values become 0, meaning no limit. The limit set last wins: with a maximum of 100, a
  // minimum of 150 raises the maximum to 150, so the two never cross.
  minWidth_ = std::max(0, v);
  if (maxWidth_ > 0 && maxWidth_ < minWidth_) maxWidth_ = minWidth_;
  if (OnChange) OnChange();
}
void TSizeConstraints::SetMaxWidth(int v) {
  maxWidth_ = std::max(0, v);
  // Here the minimum gives way: with a minimum of 100, a maximum of 80 lowers it to 80. A maximum
  // of 0 is no limit and leaves the minimum alone.
  if (maxWidth_ > 0 && maxWidth_ < minWidth_) minWidth_ = maxWidth_;
  if (OnChange) OnChange();
}
void TSizeConstraints::SetMinHeight(int v) {
  minHeight_ = std::max(0, v);
  if (maxHeight_ > 0 && maxHeight_ < minHeight_) maxHeight_ = minHeight_;
  if (OnChange) OnChange();
}
void TSizeConstraints::SetMaxHeight(int v) {
  maxHeight_ = std::max(0, v);
  if (maxHeight_ > 0 && maxHeight_ < minHeight_) minHeight_ = maxHeight_;
  if (OnChange) OnChange();
}

// ---- TControl ---------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // The call to WndProc is virtual, so the default handler reaches a descendant's override
  // although it is installed in this base constructor.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_.OnChange = [this](TGraphicsObject*) { FontChanged(); };
  // Passes the present bounds through SetBounds again, so that changed limits are applied to a
  // control that already has a size.
  constraints_.OnChange = [this]() { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
  // The capture and the drag hold bare pointers to the control, so both are released before the
  // object goes. A windowed control has already left its parent in ~TWinControl.
  if (g_captureControl == this) SetCaptureControl(nullptr);
  controls::ForgetDragControl(this);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetName(const AnsiString& v) {
  auto loading = [](const TComponent* c) { return c && c->ComponentState().Contains(csLoading); };
  // Must be decided before the name changes, since it compares the text with the old name. A
  // control named and captioned "Button1" takes the new name as its text; one captioned "Cancel"
  // keeps its text.
  bool changeText = controlStyle_.Contains(csSetCaption) && !loading(this) && Name() == GetText() &&
                    !(dynamic_cast<TControl*>(Owner()) && loading(Owner()));
  TComponent::SetName(v);
  if (changeText) SetText(v);
}

bool TControl::TearingDown() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (c->ComponentState().Contains(csDestroying)) return true;
  return false;
}

void TControl::SetParent(TWinControl* p) {
  if (p == parent_) return;
  if (p == this)
    throw EInvalidOperation("Ein Steuerelement kann nicht sein eigenes übergeordnetes Element sein");
  // Leaving the old parent destroys a windowed control's window, so InsertControl starts without
  // one and can make it under the new parent.
  if (parent_) parent_->RemoveControl(this);
  if (p) p->InsertControl(this);
}

// A direct, synchronous call that needs no window. It goes through WindowProc rather than WndProc,
// so a replaced handler sees these messages as well.
LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
  TMessage m{msg, w, l, 0};
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  // The wheel lies within the mouse range but is let through, so neither the disabled check nor
  // the automatic drag applies to it.
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL) {
    // A click on a disabled control goes nowhere.
    if (!enabled_ && !dynamic_cast<TWinControl*>(this)) return;
    // An automatic drag takes the press for itself; it starts once the mouse has moved.
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic) {
      // Returning before Dispatch means WMMouseDown does not run for this press; BeginDrag decides
      // what becomes of it.
      BeginDrag(false, Mouse->DragThreshold());
      return;
    }
  }
  Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      WMMouseDown(m, mbLeft, false);
      return;
    case WM_LBUTTONDBLCLK:
      WMMouseDown(m, mbLeft, true);
      return;
    case WM_RBUTTONDOWN:
      WMMouseDown(m, mbRight, false);
      return;
    case WM_RBUTTONDBLCLK:
      WMMouseDown(m, mbRight, true);
      return;
    case WM_MBUTTONDOWN:
      WMMouseDown(m, mbMiddle, false);
      return;
    case WM_MBUTTONDBLCLK:
      WMMouseDown(m, mbMiddle, true);
      return;
    case WM_LBUTTONUP:
      WMMouseUp(m, mbLeft);
      return;
    case WM_RBUTTONUP:
      WMMouseUp(m, mbRight);
      return;
    case WM_MBUTTONUP:
      WMMouseUp(m, mbMiddle);
      return;
    case WM_MOUSEMOVE:
      // Default handling comes before the event, so OnMouseMove code runs after the control's own
      // reaction. csNoStdEvents suppresses the event but not the default handling.
      DefaultHandler(m);
      if (!controlStyle_.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(static_cast<WORD>(m.WParam)), GET_X_LPARAM(m.LParam),
                  GET_Y_LPARAM(m.LParam));
      return;
    case WM_MOUSEWHEEL:
      WMMouseWheel(m);
      return;
    case WM_CONTEXTMENU:
      WMContextMenu(m);
      return;
    case CM_MOUSEWHEEL:
      CMMouseWheel(m);
      return;
    case CM_ENABLEDCHANGED:
      CMEnabledChanged(m);
      return;
    case CM_VISIBLECHANGED:
      CMVisibleChanged(m);
      return;
    case CM_FONTCHANGED:
      CMFontChanged(m);
      return;
    case CM_COLORCHANGED:
      CMColorChanged(m);
      return;
    case CM_PARENTFONTCHANGED:
      CMParentFontChanged(m);
      return;
    case CM_PARENTCOLORCHANGED:
      CMParentColorChanged(m);
      return;
    case CM_PARENTSHOWHINTCHANGED:
      CMParentShowHintChanged(m);
      return;
    case CM_TEXTCHANGED:
      CMTextChanged(m);
      return;
    case CM_MOUSEENTER:
      CMMouseEnter(m);
      return;
    case CM_MOUSELEAVE:
      CMMouseLeave(m);
      return;
    case CM_HITTEST:
      CMHitTest(m);
      return;
    case WM_CANCELMODE:
      // Only the holder lets go, so a cancel sent to one control does not take the capture from
      // another.
      if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      DefaultHandler(m);
      return;
    default:
      DefaultHandler(m);
  }
}

void TControl::DefaultHandler(TMessage& m) {
  // Without a window only the text length is answered; for other messages Result stays as the
  // sender set it.
  if (m.Msg == WM_GETTEXTLENGTH) m.Result = static_cast<LRESULT>(text_.size());
}

void TControl::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  // Switching AutoSize off keeps the current size; only switching it on adjusts.
  if (v) AdjustSize();
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  // VisibleChanging runs while visible_ still has its old value. The message follows the change,
  // and the parent lays out last, when the new state is in place.
  VisibleChanging();
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const AnsiString& v) {
  // For a control with a window GetText reads the window, so text typed by the user is compared,
  // not an outdated text_.
  if (GetText() == v) return;
  text_ = v;
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
    // WM_SETTEXT itself tells the control (CM_TEXTCHANGED), once.
    WideString s = AnsiToWide(v);
    SetWindowTextW(w->handle_, reinterpret_cast<LPCWSTR>(s.c_str()));
    return;
  }
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetColor(TColor v) {
  if (v == color_) {
    // Setting a colour explicitly cuts the tie to the parent even when the colour is the same, so
    // later parent changes no longer reach this control.
    parentColor_ = false;
    return;
  }
  color_ = v;
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  // Turning the tie on fetches the parent's colour at once; turning it off keeps the last one.
  // Without a parent, InsertControl fetches it later.
  if (parent_ && v) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool v) {
  if (v == parentFont_) return;
  parentFont_ = v;
  if (parent_ && v) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool v) {
  if (v == parentShowHint_) return;
  parentShowHint_ = v;
  if (parent_ && v) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  // There is no early exit for an equal value, because the assignment must still cut the tie to
  // the parent. Children take the value over only while their own ParentShowHint is set.
  parentShowHint_ = false;
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor v) {
  cursor_ = v;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::FontChanged() {
  // A font change from outside makes the font the control's own. While CMParentFontChanged copies
  // the parent's font, inFontSync_ keeps the tie intact.
  if (!inFontSync_) parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) {
  // Shown or hidden, the area it covers is painted anew; hidden, the parent erases it.
  InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque));
}
void TControl::CMFontChanged(TMessage&) {
  // Adjusted first, so the area invalidated next is the one with the new size.
  if (autoSize_) AdjustSize();
  Invalidate();
}
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMParentFontChanged(TMessage&) {
  if (!parentFont_ || !parent_) return;
  // Assign triggers OnChange and with it FontChanged, which would clear parentFont_ without this
  // flag; the control would then follow its parent only once.
  inFontSync_ = true;
  font_.Assign(*parent_->Font());
  inFontSync_ = false;
}
void TControl::CMParentColorChanged(TMessage&) {
  if (!parentColor_ || !parent_) return;
  SetColor(parent_->Color());
  // SetColor has just cleared the flag as for an explicit colour, so it is set again here.
  parentColor_ = true;
}
void TControl::CMParentShowHintChanged(TMessage&) {
  if (!parentShowHint_ || !parent_) return;
  showHint_ = parent_->ShowHint();
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMMouseEnter(TMessage& m) {
  // The notice climbs to the top of the tree with the entered control in LParam, and ancestors
  // pass that same pointer on. Only the control that received LParam 0 fires its own event, after
  // its ancestors have been told.
  if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
  if (m.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage& m) {
  if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
  if (m.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  // A windowless control has no surface of its own, so its rectangle is invalidated in the
  // parent's window. A parent without a window has nothing to repaint.
  if (!parent_ || !parent_->HandleAllocated() || !isVisible) return;
  TRect r = BoundsRect();
  // The background is erased unless what is painted there covers it all: this control
  // when it is opaque and stays, or an opaque parent.
  InvalidateRect(parent_->handle_, &r, !(isOpaque || parent_->controlStyle_.Contains(csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  Invalidate();
  // Update makes the window paint now instead of when the message queue runs empty.
  parent_->Update();
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  if (v == popupMenu_) return;
  // The registration follows the pointer: the old menu stops reporting to this control, and the
  // new one reports its end to Notification, which clears the pointer.
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = v;
  if (v) v->FreeNotification(this);
}

void TControl::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c == popupMenu_) popupMenu_ = nullptr;
}

// Handles windowless controls, which are stacked by list position alone. The end of the list is
// the top, where ControlAtPos begins its search.
void TControl::SetZOrder(bool topMost) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (topMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  Invalidate();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

// ---- Window procedure ---------------------------------------------------------------------------

// The control of a window is bound twice: in the window's user data, which only this
// procedure reads (every message of every control passes here, and the user data is read
// without a call to the window system's server), and in a named property, which FromHandle
// reads for windows whose procedure may be anyone's.
LRESULT CALLBACK StdWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (!control) return DefWindowProcW(wnd, msg, w, l);
  TMessage m{msg, w, l, 0};
  control->MainWndProc(m);
  // WM_NCDESTROY is the last message a window gets, so the binding is undone after the control has
  // handled it. The comparison leaves handle_ alone if the control already refers to another
  // window.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    RemovePropW(wnd, kControlProp);
    if (control->handle_ == wnd) {
      control->handle_ = nullptr;
      control->showing_ = false;
    }
  }
  return m.Result;
}

LRESULT CALLBACK InitWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  TWinControl* control = g_creationControl;
  // Cleared at once, because handling this message may create further windows that must not be
  // bound to the same control.
  g_creationControl = nullptr;
  if (!control) return DefWindowProcW(wnd, msg, w, l);
  // The handle is stored before CreateWindowExW returns, since handlers already run during
  // creation and may need it.
  control->handle_ = wnd;
  SetPropW(wnd, kControlProp, control);
  SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  // Later messages go straight to StdWndProc, so this procedure binds a window once. The present
  // message is passed on by hand below.
  SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
  return StdWndProc(wnd, msg, w, l);
}

// ---- TWinControl ---------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { brush_.SetColor(color_); }

// The parent must be left here and not in ~TControl: RemoveControl finds out by dynamic_cast
// whether to clean winControls_ and tabList_, and the cast would fail once this part of the object
// is gone.
TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while this is still a windowed control to it.
  if (parent_) parent_->RemoveControl(this);
  // Normally true only for a control without a parent, as RemoveControl has already destroyed the
  // window of one that had a parent.
  if (handle_) {
    // Children first, then our window; from now on no message reaches this object.
    DestroyWindowHandle();
  }
  while (!controls_.empty() || !winControls_.empty()) {
    TControl* c = !winControls_.empty() ? static_cast<TControl*>(winControls_.back()) : controls_.back();
    // Taken out before the delete, so the child's destructor finds no parent and does not call
    // back into lists being emptied. A parent frees the children it still holds.
    RemoveControl(c);
    delete c;
  }
}

TControl* TWinControl::Controls(int i) const {
  int n = static_cast<int>(controls_.size());
  if (i < 0 || i >= ControlCount())
    throw EListError("Listenindex überschreitet das Maximum (" + IntToStr(i) + ")");
  // The index runs over both lists: with 2 windowless and 3 windowed children, index 3 is
  // winControls_[1].
  if (i < n) return controls_[i];
  return winControls_[i - n];
}

TWinControl* TWinControl::FromHandle(HWND wnd) {
  if (!wnd) return nullptr;
  // A window of another process may carry the same property: its value is a pointer of
  // that process (another module's window under the mouse, say).
  DWORD process = 0;
  GetWindowThreadProcessId(wnd, &process);
  if (process != GetCurrentProcessId()) return nullptr;
  return static_cast<TWinControl*>(GetPropW(wnd, kControlProp));
}

void TWinControl::InsertControl(TControl* c) {
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    winControls_.push_back(w);
    // A new child starts last in the tab order and on top of its windowed siblings.
    tabList_.push_back(w);
  } else {
    controls_.push_back(c);
  }
  // Set before the messages below, whose handlers read colour, font and hint setting from parent_
  // and do nothing without it.
  c->parent_ = this;
  c->UpdateAnchorRules();
  c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  c->Perform(CM_PARENTFONTCHANGED, 0, 0);
  c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  if (auto* w = dynamic_cast<TWinControl*>(c))
    w->UpdateControlState();
  else if (HandleAllocated())
    c->Invalidate();
  AlignControl(c);
  // Sent once the child is fully in place; RemoveControl sends the same message with 0 while the
  // child is still there. Handlers therefore find it in the lists both times.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 1);
}

void TWinControl::RemoveControl(TControl* c) {
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 0);
  if (mouseControl_ == c) mouseControl_ = nullptr;
  if (g_captureControl == c) SetCaptureControl(nullptr);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    // The form gives up the control as its focus before the window goes away.
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(w, true);
    w->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), w), winControls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
  } else {
    // Needs parent_ still set, since the area is invalidated in the parent's window. Passing false
    // for opaque has the background erased where the control was.
    c->InvalidateControl(c->visible_, false);
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  }
  c->parent_ = nullptr;
  // While the parent itself is being destroyed a new layout would be wasted work on children about
  // to go.
  if (!ComponentState().Contains(csDestroying)) Realign();
}

bool TWinControl::ContainsControl(TControl* c) const {
  while (c && c != this) c = c->parent_;
  // A control contains itself; nullptr is contained in none.
  return c == this;
}

bool TWinControl::IsPopupWindow() {
  if (topLevel_) return true;
  if (handle_) return (GetWindowLongW(handle_, GWL_STYLE) & WS_POPUP) != 0;
  TCreateParams p;
  // Without a window the style is obtained by asking CreateParams. That fetches the parent's
  // Handle(), so this query can create the parent's window.
  CreateParams(p);
  return (p.Style & WS_POPUP) != 0;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  // The position is in this control's client coordinates and the hit test gets the child's own:
  // for a child at (10, 20), the point (15, 26) arrives as (5, 6). A child can answer 0 to let the
  // point fall through to what lies beneath.
  auto hit = [&](TControl* c) {
    TRect r = c->BoundsRect();
    return c->visible_ && (c->enabled_ || allowDisabled) && PtInRect(&r, pos) &&
           c->Perform(CM_HITTEST, 0, MAKELPARAM(pos.x - c->left_, pos.y - c->top_)) != 0;
  };
  // Windows lie above anything painted on the parent's surface, so they are tried first. Both
  // lists are walked from the end, topmost first.
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (!(*it)->IsPopupWindow() && hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// The same message object is passed along, and the first child to set a nonzero Result ends the
// round. The count is read anew on each pass, as a handler may change the lists.
void TWinControl::Broadcast(TMessage& m) {
  for (int i = 0; i < ControlCount(); ++i) {
    Controls(i)->WindowProc(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

HWND TWinControl::Handle() {
  // Asking for the handle creates the window and those of its ancestors; HandleAllocated tests for
  // one without that effect.
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  if (parent_) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::SetParentWindow(HWND v) {
  if (v == parentWindow_) return;
  // A window's parent is chosen at creation, so it is destroyed and made anew. With a control
  // parent the old window stays, because CreateParams prefers parent_.
  if (handle_ && !parent_) DestroyHandle();
  parentWindow_ = v;
  UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = text_;
  // WS_VISIBLE is left out on purpose: the window is created hidden, and CMShowingChanged shows it
  // once its children are ready.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (controlStyle_.Contains(csAcceptsControls)) p.Style |= WS_CLIPCHILDREN;
  if (!enabled_) p.Style |= WS_DISABLED;
  if (tabStop_) p.Style |= WS_TABSTOP;
  p.X = left_;
  p.Y = top_;
  p.Width = width_;
  p.Height = height_;
  p.WndParent = parent_ ? parent_->Handle() : parentWindow_;
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // This is the procedure for unhandled messages, which CreateWnd keeps in defWndProc_. The class
  // itself is registered with InitWndProc.
  p.WindowClass.lpfnWndProc = DefWindowProcW;
  p.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  p.WindowClass.hInstance = GetModuleHandleW(nullptr);
  WideString name = AnsiToWide(ClassName());
  p.WinClassName.assign(name.begin(), name.end());
}

void TWinControl::CreateSubClass(TCreateParams& p, const wchar_t* controlClassName) {
  WNDCLASSW wc{};
  // If the system does not know the class, the params stay as they were.
  if (GetClassInfoW(nullptr, controlClassName, &wc)) {
    // Keep our own class's byte-sized bits but take the system class's procedure.
    UINT keep = p.WindowClass.style & (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    p.WindowClass = wc;
    // The redraw bits come from our class alone, not from the system's, and CS_GLOBALCLASS is
    // dropped because the copy is registered for this module only.
    p.WindowClass.style = (wc.style & ~(CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS)) | keep;
    p.WindowClass.hInstance = GetModuleHandleW(nullptr);
  }
}

namespace {
// The window procedure is left out here, as the caller compares it separately.
bool SameWindowClass(const WNDCLASSW& a, const WNDCLASSW& b) {
  return a.style == b.style && a.cbClsExtra == b.cbClsExtra && a.cbWndExtra == b.cbWndExtra &&
         a.hIcon == b.hIcon && a.hCursor == b.hCursor && a.hbrBackground == b.hbrBackground;
}

// Registers the window class the params ask for under the control's class name, or, when
// another instance of the class registered that name with other attributes (class style,
// extra bytes of another system class), under the name with those attributes appended:
// every instance gets the class it asked for, whichever came first.
void RegisterWindowClass(TCreateParams& p) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // Works on a copy, so the params keep the procedure CreateParams chose; only the class name in p
  // may change.
  WNDCLASSW wanted = p.WindowClass;
  wanted.lpfnWndProc = InitWndProc;
  wanted.hInstance = inst;
  WNDCLASSW existing{};
  if (GetClassInfoW(inst, p.WinClassName.c_str(), &existing)) {
    if (existing.lpfnWndProc == InitWndProc && SameWindowClass(existing, wanted)) return;
    // A class of that name that is not ours goes when it can; one of ours stays.
    if (existing.lpfnWndProc == InitWndProc || !UnregisterClassW(p.WinClassName.c_str(), inst)) {
      // The longest suffix has 61 characters: five dots, three numbers of up to 8 hex digits and
      // two of up to 16. With its terminator it fits into 64.
      wchar_t suffix[64];
      swprintf(suffix, 64, L".%X.%X.%X.%llX.%llX", wanted.style, wanted.cbClsExtra, wanted.cbWndExtra,
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(wanted.hCursor)),
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(wanted.hbrBackground)));
      p.WinClassName += suffix;
      if (GetClassInfoW(inst, p.WinClassName.c_str(), &existing)) return;
    }
  }
  wanted.lpszClassName = p.WinClassName.c_str();
  if (!RegisterClassW(&wanted)) throw EOutOfResources("Fensterklasse kann nicht registriert werden");
}
}  // namespace

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // Checked before anything is registered, so a child without a parent fails with the control's
  // name instead of a bare system error.
  if (p.WndParent == nullptr && (p.Style & WS_CHILD))
    throw EInvalidOperation("Element '" + Name() + "' hat kein übergeordnetes Fenster");
  // Must be set before the window is created, because messages arrive during creation.
  defWndProc_ = p.WindowClass.lpfnWndProc;
  // Has to come before CreateWindowHandle, since it may change the class name the window is
  // created with.
  RegisterWindowClass(p);
  CreateWindowHandle(p);
  if (!handle_) throw EOutOfResources("Fenster kann nicht erzeugt werden");
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), 0);
}

namespace {
// A child window's ID, free among the parent's children: by it the parent finds the
// control of WM_MEASUREITEM (which names only the ID) and the system's dialog functions
// find it too. IDs stay below 0xFFFF, as WM_COMMAND carries them in a word.
HMENU NewChildID(HWND parent) {
  static UINT next = 0;
  for (int tries = 0; tries < 0xFFFE; ++tries) {
    // Runs through 1 to 0xFFFE and then starts again at 1, so 0 is not handed out. Starting after
    // the last ID given usually finds a free one at the first try.
    next = next % 0xFFFE + 1;
    if (!parent || !GetDlgItem(parent, static_cast<int>(next))) break;
  }
  return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(next));
}
}  // namespace

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  g_creationControl = this;
  WideString caption = AnsiToWide(p.Caption);
  // CreateWindowExW reads this argument as an ID for child windows but as a menu handle for
  // others, so those get nullptr.
  HMENU id = (p.Style & WS_CHILD) ? NewChildID(p.WndParent) : nullptr;
  CreateWindowExW(p.ExStyle, p.WinClassName.c_str(), reinterpret_cast<LPCWSTR>(caption.c_str()), p.Style, p.X,
                  p.Y, p.Width, p.Height, p.WndParent, id, GetModuleHandleW(nullptr), p.Param);
  // If creation fails before any message arrives, the pointer would still be set and the next
  // window would be bound to this control.
  g_creationControl = nullptr;
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  controlState_.Include(csCreating);
  try {
    CreateWnd();
  } catch (...) {
    controlState_.Exclude(csCreating);
    throw;
  }
  controlState_.Exclude(csCreating);
  // Children keep their stacking order in the new window (pop-ups stay on top).
  for (TWinControl* c : winControls_)
    if (c->handle_ && !c->topLevel_)
      SetWindowPos(c->handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateBounds();
  Realign();
}

void TWinControl::TurnTopLevel() {
  if (!handle_) return;
  // The window keeps WS_CHILD, so its style does not reveal the change; IsPopupWindow relies on
  // this flag.
  topLevel_ = true;
  ::SetParent(handle_, nullptr);
  UpdateBounds();
}

void TWinControl::DestroyWnd() {
  // The window's text survives the window.
  text_ = GetText();
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  controlState_.Include(csDestroyingHandle);
  // Kept in a local because StdWndProc clears handle_ while DestroyWindow is running.
  HWND h = handle_;
  if (h) DestroyWindow(h);
  handle_ = nullptr;
  showing_ = false;
  controlState_.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  // Children go first through their own DestroyWnd, which saves their text. Destroying only the
  // parent's window would take theirs along without that step.
  for (TWinControl* c : winControls_) c->DestroyHandle();
  DestroyWnd();
}

namespace {
// Marks the whole subtree, including children without a window, and records each control so that
// RecreateWnd clears exactly the flags set here.
void MarkRecreating(TWinControl* c, std::vector<TWinControl*>& marked) {
  c->SetControlState(c->ControlState() + TControlState{csRecreating});
  marked.push_back(c);
  for (int i = 0; i < c->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(c->Controls(i))) MarkRecreating(w, marked);
}
}  // namespace

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  // The focus stays where it was: the control that had it gets it back in its new window,
  // and as far as the form knows it never left (no OnExit, no OnEnter).
  TWinControl* focused = FindControl(GetFocus());
  // Focus outside this subtree is not disturbed by the rebuild and must not be pulled back.
  if (focused && !ContainsControl(focused)) focused = nullptr;
  std::vector<TWinControl*> marked;
  MarkRecreating(this, marked);
  ++g_recreating;
  try {
    DestroyHandle();
    // Builds the window again only if the ancestors are showing; otherwise it is made when next
    // needed, and no focus is restored.
    UpdateControlState();
  } catch (...) {
    --g_recreating;
    for (TWinControl* c : marked) c->controlState_.Exclude(csRecreating);
    throw;
  }
  --g_recreating;
  for (TWinControl* c : marked) c->controlState_.Exclude(csRecreating);
  if (focused && focused->handle_ && focused->showing_) ::SetFocus(focused->handle_);
}

void TWinControl::UpdateShowing() {
  // While its state is being read a control counts as hidden, so no window is made from
  // half-loaded properties.
  bool show = visible_ && !controlState_.Contains(csReadingState);
  if (show) {
    if (!handle_) CreateHandle();
    // Children are brought up before this window is shown, so it appears complete. A hidden
    // control does not descend, as its hidden window hides them too.
    for (size_t i = 0; i < winControls_.size(); ++i) winControls_[i]->UpdateShowing();
  }
  if (handle_ && showing_ != show) {
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      // If the handler fails, the old value returns, so a later call sees the difference and tries
      // again.
      showing_ = !show;
      throw;
    }
  }
}

void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->parent_) {
    c = c->parent_;
    // Under an ancestor that is not showing there is nothing to do yet: that ancestor's own
    // UpdateShowing reaches this control later.
    if (!c->showing_) return;
  }
  // The topmost control must be a form or sit in a foreign parent window. A tree attached to
  // neither gets no windows.
  if (dynamic_cast<TCustomForm*>(c) || c->parentWindow_) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  SetWindowPos(
      handle_, nullptr, 0, 0, 0, 0,
      SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

// The list and the real window are changed together: hit tests follow the list, while the system
// paints by window order.
void TWinControl::SetZOrder(bool topMost) {
  if (!parent_) {
    if (handle_)
      SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  auto& list = parent_->winControls_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (topMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  if (handle_)
    SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

AnsiString TWinControl::GetText() const {
  // While the window exists it holds the valid text, which the user may have edited; text_ serves
  // before creation and after destruction.
  if (!handle_) return text_;
  int n = GetWindowTextLengthW(handle_);
  // One extra unit makes room for the terminator. The string is then cut to the number actually
  // copied, which can be smaller than the length reported.
  std::u16string w(static_cast<size_t>(n) + 1, u'\0');
  n = GetWindowTextW(handle_, reinterpret_cast<LPWSTR>(w.data()), n + 1);
  w.resize(std::max(0, n));
  return WideToAnsi(w);
}

void TWinControl::SetTabStop(bool v) {
  if (v == tabStop_) return;
  tabStop_ = v;
  if (handle_) {
    LONG s = GetWindowLongW(handle_, GWL_STYLE);
    // The live style is kept in step with the field; a window created later gets the bit from
    // CreateParams.
    SetWindowLongW(handle_, GWL_STYLE, v ? (s | WS_TABSTOP) : (s & ~WS_TABSTOP));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  auto& l = parent_->tabList_;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!parent_) return;
  auto& l = parent_->tabList_;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  // The position counts after the control was taken out: from A, B, C, moving A to 9 is clamped to
  // 2 and gives B, C, A. Negative values move it to the front.
  v = std::clamp(v, 0, static_cast<int>(l.size()));
  l.insert(l.begin() + v, this);
}

namespace controls {
void Initialize() {}
void Finalize() {
  g_captureControl = nullptr;
  // Drops the callback, so nothing it captured is kept alive or called after shutdown.
  DragDetectProc() = nullptr;
}
void SetDragDetect(std::function<bool(HWND, TPoint)> proc) { DragDetectProc() = std::move(proc); }
}  // namespace controls
