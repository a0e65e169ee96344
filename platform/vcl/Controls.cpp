#include "platform/vcl/Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace {

const wchar_t kControlProp[] = L"GlasVclControl";
TWinControl* g_creationControl = nullptr;
TControl* g_captureControl = nullptr;
// Set while a wheel message is being handed round: the same message that a window's
// default procedure passes on to its parent is not handed round again.
bool g_wheelRouting = false;
// Above zero while RecreateWnd destroys and makes windows: the system's focus moves about
// meanwhile, the form's idea of the focused control does not.
int g_recreating = 0;

TPoint MsgPos(const TMessage& m) { return Point(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)); }

}  // namespace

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

bool CursorToIdent(TCursor cursor, AnsiString& ident) {
  for (const auto& n : kCursorNames)
    if (n.cursor == cursor) {
      ident = n.name;
      return true;
    }
  return false;
}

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
  return CursorToIdent(cursor, s) ? s : IntToStr(cursor);
}

TCursor StringToCursor(const AnsiString& s) {
  TCursor c;
  if (IdentToCursor(s, c)) return c;
  int n;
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
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (keyData & 0x20000000) s.Include(ssAlt);
  // A key pressed with a mouse button held reports the button too.
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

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
  static TAsyncKeyStateFunc func;
  return func;
}
}  // namespace

void SetAsyncKeyStateFunc(TAsyncKeyStateFunc func) { AsyncKeyStateFunc() = std::move(func); }

SHORT AsyncKeyState(int key) {
  const TAsyncKeyStateFunc& func = AsyncKeyStateFunc();
  return func ? func(key) : GetAsyncKeyState(key);
}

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
  if (g_captureControl && g_captureControl->Parent() == w) return g_captureControl;
  return w;
}

void SetCaptureControl(TControl* control) {
  ReleaseCapture();
  g_captureControl = nullptr;
  if (!control) return;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    SetCapture(w->Handle());
    return;
  }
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
  if (DragDetectProc()) return DragDetectProc()(wnd, screen);
  return DragDetect(wnd, screen) != FALSE;
}

// ---- TSizeConstraints ------------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int v) {
  minWidth_ = std::max(0, v);
  if (maxWidth_ > 0 && maxWidth_ < minWidth_) maxWidth_ = minWidth_;
  if (OnChange) OnChange();
}
void TSizeConstraints::SetMaxWidth(int v) {
  maxWidth_ = std::max(0, v);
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
  WindowProc = [this](TMessage& m) { WndProc(m); };
  font_.OnChange = [this](TGraphicsObject*) { FontChanged(); };
  constraints_.OnChange = [this]() { SetBounds(left_, top_, width_, height_); };
}

TControl::~TControl() {
  if (g_captureControl == this) SetCaptureControl(nullptr);
  controls::ForgetDragControl(this);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetName(const AnsiString& v) {
  auto loading = [](const TComponent* c) { return c && c->ComponentState().Contains(csLoading); };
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
  if (parent_) parent_->RemoveControl(this);
  if (p) p->InsertControl(this);
}

LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
  TMessage m{msg, w, l, 0};
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL) {
    // A click on a disabled control goes nowhere.
    if (!enabled_ && !dynamic_cast<TWinControl*>(this)) return;
    // An automatic drag takes the press for itself; it starts once the mouse has moved.
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic) {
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
      if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      DefaultHandler(m);
      return;
    default:
      DefaultHandler(m);
  }
}

void TControl::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_GETTEXTLENGTH) m.Result = static_cast<LRESULT>(text_.size());
}

void TControl::WMMouseDown(TMessage& m, TMouseButton button, bool dbl) {
  SendCancelMode(this);
  DefaultHandler(m);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (dbl) {
    if (controlStyle_.Contains(csClickEvents) && button == mbLeft) DblClick();
    DoMouseDown(m, button, {ssDouble});
  } else {
    if (controlStyle_.Contains(csClickEvents) && button == mbLeft) controlState_.Include(csClicked);
    DoMouseDown(m, button, {});
  }
}

void TControl::WMMouseUp(TMessage& m, TMouseButton button) {
  DefaultHandler(m);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (button == mbLeft && controlState_.Contains(csClicked)) {
    controlState_.Exclude(csClicked);
    TPoint p = MsgPos(m);
    TRect r = ClientRect();
    if (PtInRect(&r, p)) Click();
  }
  DoMouseUp(m, button);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

// A right click's WM_CONTEXTMENU (or the menu key's, at (-1, -1)): a graphic child under the
// point is asked first; then the event, then the control's menu when it pops up by itself.
// Unanswered, the message goes on to the default handling (the parent window, an edit's own
// menu).
void TControl::WMContextMenu(TMessage& m) {
  if (m.Result != 0) return;
  TPoint screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  const bool fromKeyboard = screen.x == -1 && screen.y == -1;
  if (auto* win = dynamic_cast<TWinControl*>(this); win && !fromKeyboard) {
    // A graphic child has no window of its own to receive the message.
    if (TControl* child = win->ControlAtPos(ScreenToClient(screen), false)) {
      m.Result = child->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
      if (m.Result != 0) return;
    }
  }
  bool handled = false;
  DoContextPopup(fromKeyboard ? Point(-1, -1) : ScreenToClient(screen), handled);
  m.Result = handled ? 1 : 0;
  if (handled) return;
  TPopupMenu* menu = GetPopupMenu();
  if (menu && menu->AutoPopup()) {
    SendCancelMode(nullptr);
    menu->SetPopupComponent(this);
    if (fromKeyboard) screen = ClientToScreen(Point(0, 0));
    menu->Popup(screen.x, screen.y);
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  MouseDown(button, KeysToShiftState(static_cast<WORD>(m.WParam)) + shift, GET_X_LPARAM(m.LParam),
            GET_Y_LPARAM(m.LParam));
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  MouseUp(button, KeysToShiftState(static_cast<WORD>(m.WParam)), GET_X_LPARAM(m.LParam),
          GET_Y_LPARAM(m.LParam));
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, s, x, y);
}
bool TControl::DoMouseWheel(TShiftState s, int delta, TPoint pos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, s, delta, pos, handled);
  if (handled) return true;
  // Whole notches become Down/Up events; a fine wheel's small steps add up to one.
  wheelAccumulator_ += delta;
  while (!handled && std::abs(wheelAccumulator_) >= WHEEL_DELTA) {
    bool down = wheelAccumulator_ < 0;
    wheelAccumulator_ += down ? WHEEL_DELTA : -WHEEL_DELTA;
    handled = down ? DoMouseWheelDown(s, pos) : DoMouseWheelUp(s, pos);
  }
  if (handled) wheelAccumulator_ = 0;
  return handled;
}
bool TControl::DoMouseWheelDown(TShiftState s, TPoint pos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, s, pos, handled);
  return handled;
}
bool TControl::DoMouseWheelUp(TShiftState s, TPoint pos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, s, pos, handled);
  return handled;
}

void TControl::WMMouseWheel(TMessage& m) {
  if (g_wheelRouting) {
    DefaultHandler(m);
    return;
  }
  g_wheelRouting = true;
  try {
    m.Result = 0;
    MouseWheelHandler(m);
    // Nobody took it: the window's own handling (an edit or list scrolls).
    if (m.Result == 0) DefaultHandler(m);
  } catch (...) {
    g_wheelRouting = false;
    throw;
  }
  g_wheelRouting = false;
}

void TControl::MouseWheelHandler(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this)
    form->MouseWheelHandler(m);
  else
    m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::CMMouseWheel(TMessage& m) {
  m.Result = 0;
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam),
                   MsgPos(m)))
    m.Result = 1;
  else if (parent_)
    m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::Resize() {
  if (OnResize && !TearingDown()) OnResize(this);
}

void TControl::SendCancelMode(TControl* sender) {
  // Tells the form (and through it an open pop-up) that a mouse action starts elsewhere.
  for (TControl* c = this; c; c = c->parent_) {
    if (auto* f = dynamic_cast<TCustomForm*>(c)) {
      f->SendCancelMode(sender);
      return;
    }
  }
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }
void TControl::SetMouseCapture(bool v) {
  if (MouseCapture() == v) return;
  SetCaptureControl(v ? this : nullptr);
}

bool TControl::CanResize(int&, int&) { return true; }

bool TControl::CheckNewSize(int& w, int& h) {
  if (!CanResize(w, h)) return false;
  auto limit = [](int v, int lo, int hi) {
    if (lo > 0 && v < lo) return lo;
    if (hi > 0 && v > hi) return hi;
    return v;
  };
  w = std::max(0, limit(w, constraints_.MinWidth(), constraints_.MaxWidth()));
  h = std::max(0, limit(h, constraints_.MinHeight(), constraints_.MaxHeight()));
  return true;
}

void TControl::SetBounds(int l, int t, int w, int h) {
  if (!CheckNewSize(w, h)) return;
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  InvalidateControl(visible_, false);
  bool sized = w != width_ || h != height_;
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  Invalidate();
  RequestAlign();
  UpdateAnchorRules();
  if (sized && !ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

void TControl::SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }

TPoint TControl::ClientOrigin() {
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->handle_) {
    POINT p{0, 0};
    ::ClientToScreen(w->handle_, &p);
    return p;
  }
  if (!parent_) return Point(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return Point(p.x + left_, p.y + top_);
}

TPoint TControl::ClientToScreen(TPoint p) {
  TPoint o = ClientOrigin();
  return Point(p.x + o.x, p.y + o.y);
}

TPoint TControl::ScreenToClient(TPoint p) {
  TPoint o = ClientOrigin();
  return Point(p.x - o.x, p.y - o.y);
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  RequestAlign();
  UpdateAnchorRules();
}

void TControl::SetAnchors(TAnchors v) {
  if (v == anchors_) return;
  anchors_ = v;
  UpdateAnchorRules();
}

namespace {
const TAnchors kDefaultAnchors{akLeft, akTop};

TPoint ParentSize(TWinControl* parent, bool client) {
  if (!client) return Point(parent->Width(), parent->Height());
  TRect r = parent->ClientRect();
  return Point(RectWidth(r), RectHeight(r));
}
}  // namespace

void TControl::UpdateAnchorRules() {
  if (anchorMoveLevel_ > 0 || ComponentState().Contains(csLoading)) return;
  if (!parent_ || anchors_ == kDefaultAnchors || align_ != alNone) {
    originalParentSize_ = Point(0, 0);
    return;
  }
  auto rule = [](bool nearEdge, bool farEdge, int pos, int size) {
    if (farEdge) return nearEdge ? size : pos;
    return pos + size / 2;  // no anchor on this axis: the centre keeps its relative place
  };
  anchorRules_.x = rule(anchors_.Contains(akLeft), anchors_.Contains(akRight), left_, width_);
  anchorRules_.y = rule(anchors_.Contains(akTop), anchors_.Contains(akBottom), top_, height_);
  // Before the parent has a window its client area is unknown; its outer size changes by
  // as much, and is taken over into client terms once the window exists.
  anchoredToClient_ = parent_->HandleAllocated();
  originalParentSize_ = ParentSize(parent_, anchoredToClient_);
}

void TControl::AnchorToParent() {
  if (!parent_ || align_ != alNone || anchors_ == kDefaultAnchors) return;
  if (originalParentSize_.x <= 0 && originalParentSize_.y <= 0) return;
  if (!anchoredToClient_ && parent_->HandleAllocated()) {
    TPoint outer = ParentSize(parent_, false), client = ParentSize(parent_, true);
    originalParentSize_.x -= outer.x - client.x;
    originalParentSize_.y -= outer.y - client.y;
    anchoredToClient_ = true;
  }
  TPoint size = ParentSize(parent_, anchoredToClient_);
  int l = left_, t = top_, w = width_, h = height_;
  auto follow = [](bool nearEdge, bool farEdge, int rule, int original, int now, int& pos, int& extent) {
    if (farEdge) {
      if (nearEdge)
        extent = std::max(0, now - (original - rule));
      else
        pos = now - (original - rule);
    } else if (!nearEdge && original > 0) {
      pos = MulDiv(rule, now, original) - extent / 2;
    }
  };
  follow(anchors_.Contains(akLeft), anchors_.Contains(akRight), anchorRules_.x, originalParentSize_.x, size.x,
         l, w);
  follow(anchors_.Contains(akTop), anchors_.Contains(akBottom), anchorRules_.y, originalParentSize_.y, size.y,
         t, h);
  ++anchorMoveLevel_;
  try {
    SetBounds(l, t, w, h);
  } catch (...) {
    --anchorMoveLevel_;
    throw;
  }
  --anchorMoveLevel_;
}

void TControl::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  if (v) AdjustSize();
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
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
  parentShowHint_ = false;
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor v) {
  cursor_ = v;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::FontChanged() {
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
  if (autoSize_) AdjustSize();
  Invalidate();
}
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMParentFontChanged(TMessage&) {
  if (!parentFont_ || !parent_) return;
  inFontSync_ = true;
  font_.Assign(*parent_->Font());
  inFontSync_ = false;
}
void TControl::CMParentColorChanged(TMessage&) {
  if (!parentColor_ || !parent_) return;
  SetColor(parent_->Color());
  parentColor_ = true;
}
void TControl::CMParentShowHintChanged(TMessage&) {
  if (!parentShowHint_ || !parent_) return;
  showHint_ = parent_->ShowHint();
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMMouseEnter(TMessage& m) {
  if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
  if (m.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage& m) {
  if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
  if (m.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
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
  parent_->Update();
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  if (v == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = v;
  if (v) v->FreeNotification(this);
}

void TControl::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c == popupMenu_) popupMenu_ = nullptr;
}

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

LRESULT CALLBACK StdWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  auto* control = static_cast<TWinControl*>(GetPropW(wnd, kControlProp));
  if (!control) return DefWindowProcW(wnd, msg, w, l);
  TMessage m{msg, w, l, 0};
  control->MainWndProc(m);
  if (msg == WM_NCDESTROY) {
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
  g_creationControl = nullptr;
  if (!control) return DefWindowProcW(wnd, msg, w, l);
  control->handle_ = wnd;
  SetPropW(wnd, kControlProp, control);
  SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
  return StdWndProc(wnd, msg, w, l);
}

// ---- TWinControl ---------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { brush_.SetColor(color_); }

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while this is still a windowed control to it.
  if (parent_) parent_->RemoveControl(this);
  if (handle_) {
    // Children first, then our window; from now on no message reaches this object.
    DestroyWindowHandle();
  }
  while (!controls_.empty() || !winControls_.empty()) {
    TControl* c = !winControls_.empty() ? static_cast<TControl*>(winControls_.back()) : controls_.back();
    RemoveControl(c);
    delete c;
  }
}

TControl* TWinControl::Controls(int i) const {
  int n = static_cast<int>(controls_.size());
  if (i < 0 || i >= ControlCount())
    throw EListError("Listenindex überschreitet das Maximum (" + IntToStr(i) + ")");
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
    tabList_.push_back(w);
  } else {
    controls_.push_back(c);
  }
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
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 1);
}

void TWinControl::RemoveControl(TControl* c) {
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 0);
  if (mouseControl_ == c) mouseControl_ = nullptr;
  if (g_captureControl == c) SetCaptureControl(nullptr);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(w, true);
    w->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), w), winControls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
  } else {
    c->InvalidateControl(c->visible_, false);
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  }
  c->parent_ = nullptr;
  if (!ComponentState().Contains(csDestroying)) Realign();
}

bool TWinControl::ContainsControl(TControl* c) const {
  while (c && c != this) c = c->parent_;
  return c == this;
}

bool TWinControl::IsPopupWindow() {
  if (topLevel_) return true;
  if (handle_) return (GetWindowLongW(handle_, GWL_STYLE) & WS_POPUP) != 0;
  TCreateParams p;
  CreateParams(p);
  return (p.Style & WS_POPUP) != 0;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* c) {
    TRect r = c->BoundsRect();
    return c->visible_ && (c->enabled_ || allowDisabled) && PtInRect(&r, pos) &&
           c->Perform(CM_HITTEST, 0, MAKELPARAM(pos.x - c->left_, pos.y - c->top_)) != 0;
  };
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (!(*it)->IsPopupWindow() && hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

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
  if (handle_ && !parent_) DestroyHandle();
  parentWindow_ = v;
  UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = text_;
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
  p.WindowClass.lpfnWndProc = DefWindowProcW;
  p.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  p.WindowClass.hInstance = GetModuleHandleW(nullptr);
  WideString name = AnsiToWide(ClassName());
  p.WinClassName.assign(name.begin(), name.end());
}

void TWinControl::CreateSubClass(TCreateParams& p, const wchar_t* controlClassName) {
  WNDCLASSW wc{};
  if (GetClassInfoW(nullptr, controlClassName, &wc)) {
    // Keep our own class's byte-sized bits but take the system class's procedure.
    UINT keep = p.WindowClass.style & (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    p.WindowClass = wc;
    p.WindowClass.style = (wc.style & ~(CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS)) | keep;
    p.WindowClass.hInstance = GetModuleHandleW(nullptr);
  }
}

namespace {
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
  WNDCLASSW wanted = p.WindowClass;
  wanted.lpfnWndProc = InitWndProc;
  wanted.hInstance = inst;
  WNDCLASSW existing{};
  if (GetClassInfoW(inst, p.WinClassName.c_str(), &existing)) {
    if (existing.lpfnWndProc == InitWndProc && SameWindowClass(existing, wanted)) return;
    // A class of that name that is not ours goes when it can; one of ours stays.
    if (existing.lpfnWndProc == InitWndProc || !UnregisterClassW(p.WinClassName.c_str(), inst)) {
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
  if (p.WndParent == nullptr && (p.Style & WS_CHILD))
    throw EInvalidOperation("Element '" + Name() + "' hat kein übergeordnetes Fenster");
  defWndProc_ = p.WindowClass.lpfnWndProc;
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
    next = next % 0xFFFE + 1;
    if (!parent || !GetDlgItem(parent, static_cast<int>(next))) break;
  }
  return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(next));
}
}  // namespace

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  g_creationControl = this;
  WideString caption = AnsiToWide(p.Caption);
  HMENU id = (p.Style & WS_CHILD) ? NewChildID(p.WndParent) : nullptr;
  CreateWindowExW(p.ExStyle, p.WinClassName.c_str(), reinterpret_cast<LPCWSTR>(caption.c_str()), p.Style, p.X,
                  p.Y, p.Width, p.Height, p.WndParent, id, GetModuleHandleW(nullptr), p.Param);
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
  HWND h = handle_;
  if (h) DestroyWindow(h);
  handle_ = nullptr;
  showing_ = false;
  controlState_.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  for (TWinControl* c : winControls_) c->DestroyHandle();
  DestroyWnd();
}

namespace {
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
  if (focused && !ContainsControl(focused)) focused = nullptr;
  std::vector<TWinControl*> marked;
  MarkRecreating(this, marked);
  ++g_recreating;
  try {
    DestroyHandle();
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
  bool show = visible_ && !controlState_.Contains(csReadingState);
  if (show) {
    if (!handle_) CreateHandle();
    for (size_t i = 0; i < winControls_.size(); ++i) winControls_[i]->UpdateShowing();
  }
  if (handle_ && showing_ != show) {
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      showing_ = !show;
      throw;
    }
  }
}

void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->parent_) {
    c = c->parent_;
    if (!c->showing_) return;
  }
  if (dynamic_cast<TCustomForm*>(c) || c->parentWindow_) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  SetWindowPos(
      handle_, nullptr, 0, 0, 0, 0,
      SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::UpdateBounds() {
  if (!handle_) return;
  TRect r{};
  GetWindowRect(handle_, &r);
  if (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD) {
    HWND p = GetParent(handle_);
    if (p) MapWindowPoints(nullptr, p, reinterpret_cast<POINT*>(&r), 2);
  }
  bool sized = RectWidth(r) != width_ || RectHeight(r) != height_;
  left_ = r.left;
  top_ = r.top;
  width_ = RectWidth(r);
  height_ = RectHeight(r);
  if (sized) RequestAlign();
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
  if (!CheckNewSize(w, h)) return;
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  bool sized = w != width_ || h != height_;
  if (handle_ && !IsIconic(handle_)) {
    SetWindowPos(handle_, nullptr, l, t, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window may have refused part of it; WM_WINDOWPOSCHANGED read it back.
  } else {
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    if (sized) AnchorControls();
    if (sized && !ComponentState().Contains(csLoading)) Resize();
  }
  RequestAlign();
  UpdateAnchorRules();
}

void TWinControl::AnchorControls() {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->AnchorToParent();
}

TRect TWinControl::ClientRect() {
  TRect r{};
  GetClientRect(Handle(), &r);
  return r;
}

void TWinControl::SetBorderWidth(int v) {
  if (v == borderWidth_) return;
  borderWidth_ = v;
  if (handle_) {
    Realign();
    Invalidate();
  }
}

void TWinControl::EnableAlign() {
  if (--alignLevel_ == 0 && controlState_.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::AlignControl(TControl* c) {
  if (!handle_ || ComponentState().Contains(csDestroying)) return;
  if (alignLevel_ != 0) {
    controlState_.Include(csAlignmentNeeded);
    return;
  }
  DisableAlign();
  TRect r = ClientRect();
  try {
    AlignControls(c, r);
  } catch (...) {
    controlState_.Exclude(csAlignmentNeeded);
    --alignLevel_;
    throw;
  }
  controlState_.Exclude(csAlignmentNeeded);
  --alignLevel_;
  if (autoSize_) AdjustSize();
}

void TWinControl::AdjustSize() {
  if (!autoSize_ || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  DoAutoSize();
}

void TWinControl::DoAutoSize() {
  if (autoSizing_ || ControlCount() == 0) return;
  // Free children give their bounding box; aligned ones add their size across the stack:
  // top and bottom ones their height, left and right ones their width.
  bool anyFree = false;
  int minL = 0, minT = 0, maxR = 0, maxB = 0, stackW = 0, stackH = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->visible_) continue;
    switch (c->align_) {
      case alTop:
      case alBottom:
        stackH += c->height_;
        break;
      case alLeft:
      case alRight:
        stackW += c->width_;
        break;
      case alClient:
        break;
      default:
        if (!anyFree) {
          minL = c->left_;
          minT = c->top_;
          maxR = c->left_ + c->width_;
          maxB = c->top_ + c->height_;
          anyFree = true;
        } else {
          minL = std::min(minL, c->left_);
          minT = std::min(minT, c->top_);
          maxR = std::max(maxR, c->left_ + c->width_);
          maxB = std::max(maxB, c->top_ + c->height_);
        }
    }
  }
  if (!anyFree && stackW == 0 && stackH == 0) return;
  TRect client = handle_ ? ClientRect() : Rect(0, 0, width_, height_);
  TRect inner = client;
  AdjustClientRect(inner);
  int frameW = width_ - RectWidth(inner), frameH = height_ - RectHeight(inner);
  int dx = 0, dy = 0;
  if (anyFree && stackW == 0 && stackH == 0) {
    // Only free children: the empty margin goes, and so that they keep their place on the
    // screen the control moves by what they move back.
    dx = minL - inner.left;
    dy = minT - inner.top;
  }
  int contentW, contentH;
  if (stackW == 0 && stackH == 0) {
    contentW = maxR - minL;
    contentH = maxB - minT;
  } else {
    // Free children stand where they are, beside or below the aligned ones.
    contentW = std::max<int>(stackW, anyFree ? maxR - inner.left : 0);
    contentH = std::max<int>(stackH, anyFree ? maxB - inner.top : 0);
  }
  int w = contentW > 0 ? frameW + contentW : width_;
  int h = contentH > 0 ? frameH + contentH : height_;
  // The parent decides the side an alignment stretches.
  if (align_ == alTop || align_ == alBottom || align_ == alClient) {
    w = width_;
    dx = 0;
  }
  if (align_ == alLeft || align_ == alRight || align_ == alClient) {
    h = height_;
    dy = 0;
  }
  autoSizing_ = true;
  try {
    if (dx != 0 || dy != 0) {
      DisableAlign();
      for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->align_ == alNone || c->align_ == alCustom)
          c->SetBounds(c->left_ - dx, c->top_ - dy, c->width_, c->height_);
      }
      EnableAlign();
    }
    SetBounds(left_ + dx, top_ + dy, w, h);
  } catch (...) {
    autoSizing_ = false;
    throw;
  }
  autoSizing_ = false;
}

void TWinControl::AdjustClientRect(TRect& r) { InflateRect(&r, -borderWidth_, -borderWidth_); }

void TWinControl::AlignControls(TControl* aControl, TRect& rect) {
  AnchorControls();
  AdjustClientRect(rect);
  auto before = [](TControl* a, TControl* b, TAlign al) {
    switch (al) {
      case alTop:
        return a->top_ < b->top_;
      case alBottom:
        return a->top_ + a->height_ >= b->top_ + b->height_;
      case alLeft:
        return a->left_ < b->left_;
      case alRight:
        return a->left_ + a->width_ >= b->left_ + b->width_;
      default:
        return false;
    }
  };
  for (TAlign al : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    if (aControl && aControl->visible_ && aControl->align_ == al) list.push_back(aControl);
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c == aControl || c->align_ != al || !c->visible_) continue;
      size_t j = 0;
      while (j < list.size() && !before(c, list[j], al)) ++j;
      list.insert(list.begin() + j, c);
    }
    for (TControl* c : list) {
      int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
      switch (al) {
        case alTop:
          l = rect.left;
          t = rect.top;
          w = RectWidth(rect);
          break;
        case alBottom:
          l = rect.left;
          t = rect.bottom - h;
          w = RectWidth(rect);
          break;
        case alLeft:
          l = rect.left;
          t = rect.top;
          h = RectHeight(rect);
          break;
        case alRight:
          l = rect.right - w;
          t = rect.top;
          h = RectHeight(rect);
          break;
        case alClient:
          l = rect.left;
          t = rect.top;
          w = RectWidth(rect);
          h = RectHeight(rect);
          break;
        default:
          break;
      }
      c->SetBounds(l, t, std::max(0, w), std::max(0, h));
      // Constraints may have refused part of it; the rest is laid out from what it took.
      switch (al) {
        case alTop:
          rect.top += c->height_;
          break;
        case alBottom:
          rect.bottom -= c->height_;
          break;
        case alLeft:
          rect.left += c->width_;
          break;
        case alRight:
          rect.right -= c->width_;
          break;
        default:
          break;
      }
    }
  }
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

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
  if (!handle_) return text_;
  int n = GetWindowTextLengthW(handle_);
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
  v = std::clamp(v, 0, static_cast<int>(l.size()));
  l.insert(l.begin() + v, this);
}

bool TWinControl::CanFocus() {
  // Up to the form, not the form itself: a control of a form that is not shown yet can be
  // its ActiveControl (set in OnCreate) and gets the focus when the form is shown.
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TWinControl* c = this; c != form; c = c->parent_)
    if (!c || !c->visible_ || !c->enabled_) return false;
  return true;
}

bool TWinControl::Focused() { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this))
    form->FocusControl(this);
  else if (parentWindow_)
    ::SetFocus(Handle());
  else
    throw EInvalidOperation("Element '" + Name() + "' hat kein übergeordnetes Fenster");
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  return FindNextInCycle(list, cur, forward, [&](TWinControl* c) {
    return c->CanFocus() && (!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this);
  });
}

void TWinControl::SelectNext(TWinControl* cur, bool forward, bool checkTabStop) {
  if (TWinControl* c = FindNextControl(cur, forward, checkTabStop, !checkTabStop)) c->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) form->SetActiveControl(c);
}

// ---- Keys ------------------------------------------------------------------------------------------

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    Word key = static_cast<Word>(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    Word key = static_cast<Word>(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(m)) return true;
  if (!controlStyle_.Contains(csNoStdEvents)) {
    uint8_t b = 0;
    if (!Utf16ToCp1252(static_cast<char16_t>(m.WParam), b)) b = '?';
    char ch = static_cast<char>(b);
    KeyPress(ch);
    if (static_cast<uint8_t>(ch) != b) m.WParam = Cp1252ToUtf16(static_cast<uint8_t>(ch));
    if (ch == 0) return true;
  }
  return false;
}

namespace {
// The application hears of keys and system commands through the thread's queue, where
// message hooks of the thread (WH_GETMESSAGE) see them too.
void NotifyApplication(UINT msg, WPARAM w, LPARAM l) {
  if (Application && Application->Handle()) PostMessageW(Application->Handle(), msg, w, l);
}
}  // namespace

void TWinControl::CNKeyDown(TMessage& m) {
  NotifyApplication(CM_APPKEYDOWN, m.WParam, m.LParam);
  m.Result = 1;
  if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  UINT mask = 0;
  switch (m.WParam) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
  }
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam, 0) == 0 &&
      (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNChar(TMessage& m) {
  m.Result = 1;
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNSysChar(TMessage& m) {
  m.Result = 0;
  if (m.WParam == VK_SPACE) return;
  TCustomForm* form = GetParentForm(this);
  if (form) m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
}

void TWinControl::DoEnter() {
  if (OnEnter && !TearingDown()) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit && !TearingDown()) OnExit(this);
}

// ---- Message flow ------------------------------------------------------------------------------

void TWinControl::MainWndProc(TMessage& m) {
  try {
    // While it is being freed a control's window gets only the system's handling: no
    // focus bookkeeping, no event handler of a half-freed object.
    if (TearingDown())
      DefaultHandler(m);
    else
      WindowProc(m);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* c = nullptr;
  TPoint p = MsgPos(m);
  if (GetCapture() == handle_) {
    if (g_captureControl && g_captureControl->parent_ == this) c = g_captureControl;
  } else {
    c = ControlAtPos(p, false);
  }
  if (!c) return false;
  m.Result = c->Perform(m.Msg, m.WParam, MAKELPARAM(p.x - c->left_, p.y - c->top_));
  return true;
}

void TWinControl::UpdateMouseControl(TPoint pos) {
  TControl* c = ControlAtPos(pos, false);
  if (c == mouseControl_) return;
  if (mouseControl_) mouseControl_->Perform(CM_MOUSELEAVE, 0, 0);
  mouseControl_ = c;
  if (mouseControl_) mouseControl_->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      if (g_recreating > 0) break;
      TCustomForm* form = GetParentForm(this);
      if (form && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (controlState_.Contains(csFocusing)) return;
      break;
    case WM_NCHITTEST:
      TControl::WndProc(m);
      return;
    case WM_MOUSEMOVE:
      if (!trackingMouse_ && handle_) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, handle_, 0};
        trackingMouse_ = TrackMouseEvent(&t) != 0;
        Perform(CM_MOUSEENTER, 0, 0);
      }
      UpdateMouseControl(MsgPos(m));
      break;
    case WM_MOUSELEAVE:
      trackingMouse_ = false;
      if (mouseControl_) {
        mouseControl_->Perform(CM_MOUSELEAVE, 0, 0);
        mouseControl_ = nullptr;
      }
      Perform(CM_MOUSELEAVE, 0, 0);
      return;
    default:
      break;
  }
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL && m.Msg != WM_MOUSEHWHEEL) {
    if (IsControlMouseMsg(m)) return;
  } else if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
    // Keys reach the handlers below through Dispatch.
  }
  TControl::WndProc(m);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      WMPaint(m);
      return;
    case WM_ERASEBKGND:
      WMEraseBkgnd(m);
      return;
    case WM_SIZE:
      WMSize(m);
      return;
    case WM_WINDOWPOSCHANGED:
      WMWindowPosChanged(m);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!DoKeyDown(m)) DefaultHandler(m);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(m)) DefaultHandler(m);
      return;
    case WM_CHAR:
      if (!DoKeyPress(m)) DefaultHandler(m);
      return;
    case CN_KEYDOWN:
      CNKeyDown(m);
      return;
    case CN_KEYUP:
      CNKeyUp(m);
      return;
    case CN_CHAR:
      CNChar(m);
      return;
    case CN_SYSKEYDOWN:
      NotifyApplication(CM_APPKEYDOWN, m.WParam, m.LParam);
      CNSysKeyDown(m);
      return;
    case WM_SYSCOMMAND:
      NotifyApplication(CM_APPSYSCOMMAND, m.WParam, m.LParam);
      DefaultHandler(m);
      return;
    case CN_SYSCHAR:
      CNSysChar(m);
      return;
    case CM_DIALOGKEY:
      CMDialogKey(m);
      return;
    case CM_DIALOGCHAR:
      CMDialogChar(m);
      return;
    case CM_ENTER:
      CMEnter(m);
      return;
    case CM_EXIT:
      CMExit(m);
      return;
    case CM_SHOWINGCHANGED:
      CMShowingChanged(m);
      return;
    case CM_FOCUSCHANGED:
      Broadcast(m);
      return;
    case WM_SYSCOLORCHANGE:
      // The system tells the top-level windows; the controls learn it from their form.
      graphics::SysColorsChanged();
      Perform(CM_SYSCOLORCHANGE, 0, 0);
      DefaultHandler(m);
      return;
    case CM_SYSCOLORCHANGE:
      CMSysColorChange(m);
      return;
    case CM_CHILDKEY:
      // Every parent up to the form may take a key before the dialog keys see it.
      if (parent_)
        parent_->WindowProc(m);
      else
        DefaultHandler(m);
      return;
    case WM_COMMAND:
      if (!DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) DefaultHandler(m);
      return;
    case WM_NOTIFY:
      if (!DoControlMsg(reinterpret_cast<NMHDR*>(m.LParam)->hwndFrom, m)) DefaultHandler(m);
      return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: {
      HWND h = nullptr;
      if (m.Msg == WM_DRAWITEM)
        h = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
      else if (m.Msg == WM_DELETEITEM)
        h = reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam)->hwndItem;
      else if (m.Msg == WM_COMPAREITEM)
        h = reinterpret_cast<COMPAREITEMSTRUCT*>(m.LParam)->hwndItem;
      else if (handle_) {
        const int id = static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam)->CtlID);
        h = GetDlgItem(handle_, id);
        // A child turned top-level is no child window any more but keeps its ID.
        for (TWinControl* c : winControls_)
          if (!h && c->topLevel_ && c->handle_ && GetWindowLongPtrW(c->handle_, GWLP_ID) == id)
            h = c->handle_;
      }
      if (!DoControlMsg(h, m)) DefaultHandler(m);
      return;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      if (!DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) DefaultHandler(m);
      return;
    case WM_SETTEXT:
      DefaultHandler(m);
      Perform(CM_TEXTCHANGED, 0, 0);
      return;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(m.LParam) == HTCLIENT) {
        TCursor cur = cursor_;
        TPoint p = ScreenToClient(MouseCursorPos());
        if (TControl* c = ControlAtPos(p, false)) cur = c->Cursor();
        if (Screen && Screen->Cursor() != crDefault) cur = Screen->Cursor();
        if (cur != crDefault && Screen) {
          ::SetCursor(Screen->Cursors(cur));
          m.Result = 1;
          return;
        }
      }
      DefaultHandler(m);
      return;
    default:
      TControl::Dispatch(m);
  }
}

bool TWinControl::DoControlMsg(HWND h, TMessage& m) {
  TWinControl* c = FromHandle(h);
  // A child being freed gets no notifications handed back: its handlers do not run then.
  if (!c || c == this || c->TearingDown()) return false;
  m.Result = c->Perform(m.Msg + CN_BASE, m.WParam, m.LParam);
  return true;
}

void TWinControl::DefaultHandler(TMessage& m) {
  if (!handle_) {
    TControl::DefaultHandler(m);
    return;
  }
  switch (m.Msg) {
    case WM_CTLCOLORMSGBOX + CN_BASE:
    case WM_CTLCOLOREDIT + CN_BASE:
    case WM_CTLCOLORLISTBOX + CN_BASE:
    case WM_CTLCOLORBTN + CN_BASE:
    case WM_CTLCOLORDLG + CN_BASE:
    case WM_CTLCOLORSCROLLBAR + CN_BASE:
    case WM_CTLCOLORSTATIC + CN_BASE: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      SetTextColor(dc, ColorToRGB(font_.Color()));
      SetBkColor(dc, ColorToRGB(brush_.Color()));
      m.Result = reinterpret_cast<LRESULT>(brush_.Handle());
      return;
    }
    default:
      break;
  }
  if (m.Msg >= CN_BASE && m.Msg < CN_BASE + 0x400) {
    // Unhandled reflections end here, as on the platform.
    m.Result = 0;
    return;
  }
  if (m.Msg >= CM_BASE && m.Msg < CN_BASE) {
    TControl::DefaultHandler(m);
    return;
  }
  m.Result = CallWindowProcW(defWndProc_ ? defWndProc_ : DefWindowProcW, handle_, m.Msg, m.WParam, m.LParam);
}

namespace {
// BeginPaint/EndPaint of one WM_PAINT: EndPaint also when the painting raises.
class PaintScope {
 public:
  explicit PaintScope(HWND wnd) : wnd_(wnd), dc_(BeginPaint(wnd, &ps_)) {}
  ~PaintScope() { EndPaint(wnd_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC DC() const { return dc_; }

 private:
  HWND wnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// The device context's state (clipping, origin, selected objects) comes back on every way out.
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : dc_(dc), id_(SaveDC(dc)) {}
  ~SavedDC() { RestoreDC(dc_, id_); }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  HDC dc_;
  int id_;
};
}  // namespace

void TWinControl::WMPaint(TMessage& m) {
  if (!doubleBuffered_ || m.WParam != 0) {
    if (!controlState_.Contains(csCustomPaint) && controls_.empty())
      DefaultHandler(m);
    else
      PaintHandler(m);
    return;
  }
  // Double buffered: everything goes into a bitmap, which is then copied in one piece,
  // so the screen never shows an erased background.
  PaintScope paint(handle_);
  TRect r = ClientRect();
  TBitmap buffer(std::max<int>(1, RectWidth(r)), std::max<int>(1, RectHeight(r)));
  HDC mem = buffer.Canvas()->Handle();
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
  TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(mem), 0, 0};
  PaintHandler(inner);
  BitBlt(paint.DC(), 0, 0, RectWidth(r), RectHeight(r), mem, 0, 0, SRCCOPY);
}

void TWinControl::CustomPaint(TMessage& m) {
  controlState_.Include(csCustomPaint);
  try {
    TWinControl::Dispatch(m);
  } catch (...) {
    controlState_.Exclude(csCustomPaint);
    throw;
  }
  controlState_.Exclude(csCustomPaint);
}

void TWinControl::PaintHandler(TMessage& m) {
  if (m.WParam == 0) {
    PaintScope paint(handle_);
    TMessage inner{m.Msg, reinterpret_cast<WPARAM>(paint.DC()), 0, 0};
    PaintHandler(inner);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (controls_.empty()) {
    PaintWindow(dc);
    return;
  }
  {
    SavedDC saved(dc);
    int clip = SIMPLEREGION;
    for (TControl* c : controls_) {
      if (c->visible_ && c->controlStyle_.Contains(csOpaque)) {
        clip = ExcludeClipRect(dc, c->left_, c->top_, c->left_ + c->width_, c->top_ + c->height_);
        if (clip == NULLREGION) break;
      }
    }
    if (clip != NULLREGION) PaintWindow(dc);
  }
  PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC dc) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  auto it = controls_.begin();
  if (first) it = std::find(controls_.begin(), controls_.end(), first);
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    TRect r = c->BoundsRect();
    if (!c->visible_ || !RectVisible(dc, &r)) continue;
    if (controlState_.Contains(csPaintCopy)) c->controlState_.Include(csPaintCopy);
    try {
      SavedDC saved(dc);
      POINT org;
      GetWindowOrgEx(dc, &org);
      SetWindowOrgEx(dc, org.x - c->left_, org.y - c->top_, nullptr);
      IntersectClipRect(dc, 0, 0, c->width_, c->height_);
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
      c->controlState_.Exclude(csPaintCopy);
      throw;
    }
    c->controlState_.Exclude(csPaintCopy);
  }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
  // Each window paints into a buffer of its own size with a plain device origin (standard
  // controls clip to their client rectangle in device units), which is then copied.
  HandleNeeded();
  if (width_ <= 0 || height_ <= 0) return;
  TBitmap buffer(width_, height_);
  HDC bdc = buffer.Canvas()->Handle();
  controlState_.Include(csPaintCopy);
  int saved = SaveDC(bdc);
  UINT edge = 0, flags = 0;
  LONG ex = GetWindowLongW(handle_, GWL_EXSTYLE), st = GetWindowLongW(handle_, GWL_STYLE);
  if (ex & WS_EX_CLIENTEDGE) {
    edge = EDGE_SUNKEN;
    flags = BF_RECT | BF_ADJUST;
  } else if (st & WS_BORDER) {
    edge = BDR_OUTER;
    flags = BF_RECT | BF_ADJUST | BF_MONO;
  }
  TRect client = Rect(0, 0, width_, height_);
  if (flags) ::DrawEdge(bdc, &client, edge, flags);
  {
    TBitmap inner(std::max<int>(1, RectWidth(client)), std::max<int>(1, RectHeight(client)));
    HDC idc = inner.Canvas()->Handle();
    // The DC in both parameters: a double-buffered control erases this buffer too.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(idc), reinterpret_cast<LPARAM>(idc));
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(idc), 0);
    for (TWinControl* c : winControls_)
      if (c->visible_ && !c->IsPopupWindow()) c->PaintTo(idc, c->left_, c->top_);
    BitBlt(bdc, client.left, client.top, RectWidth(client), RectHeight(client), idc, 0, 0, SRCCOPY);
  }
  RestoreDC(bdc, saved);
  controlState_.Exclude(csPaintCopy);
  BitBlt(dc, x, y, width_, height_, bdc, 0, 0, SRCCOPY);
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  m.Result = 1;
  // A double-buffered control erases only its buffer (the paint handler sends DC as both
  // parameters); the screen is left alone.
  if (doubleBuffered_ && m.WParam != static_cast<WPARAM>(m.LParam)) return;
  TRect r = ClientRect();
  ::FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush_.Handle());
  m.Result = 1;
}

void TWinControl::WMSize(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
  Realign();
  if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(m.LParam);
  bool sized = !(wp->flags & SWP_NOSIZE);
  DefaultHandler(m);  // sends WM_SIZE / WM_MOVE
  if (!sized) UpdateBounds();
}

void TWinControl::CMEnabledChanged(TMessage& m) {
  if (!enabled_ && parent_) {
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  }
  if (handle_) EnableWindow(handle_, enabled_);
  TControl::CMEnabledChanged(m);
}

void TWinControl::CMVisibleChanged(TMessage&) {
  if (!visible_ && parent_) {
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this, false);
  }
  UpdateControlState();
}

void TWinControl::CMFontChanged(TMessage& m) {
  if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
  TControl::CMFontChanged(m);
}

void TWinControl::CMColorChanged(TMessage& m) {
  brush_.SetColor(color_);
  NotifyControls(CM_PARENTCOLORCHANGED);
  TControl::CMColorChanged(m);
}

void TWinControl::CMTextChanged(TMessage& m) { TControl::CMTextChanged(m); }

void TWinControl::CMSysColorChange(TMessage& m) {
  m.Result = 0;
  Broadcast(m);
  m.Result = 0;
  Invalidate();
}

// ---- Canvas of a control ---------------------------------------------------------------------

void TControlCanvas::CreateHandle() {
  auto* win = dynamic_cast<TWinControl*>(control_);
  HWND h = win ? win->Handle() : (control_->Parent() ? control_->Parent()->Handle() : nullptr);
  if (!h) throw EInvalidOperation("Leinwand ohne Fenster");
  ownDC_ = GetDCEx(h, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
  dcWindow_ = h;
  if (!win) {
    SetWindowOrgEx(ownDC_, -control_->Left(), -control_->Top(), nullptr);
    IntersectClipRect(ownDC_, 0, 0, control_->Width(), control_->Height());
  }
  SetHandle(ownDC_);
}

void TControlCanvas::FreeHandle() {
  if (!ownDC_) return;
  SetHandle(nullptr);
  ReleaseDC(dcWindow_, ownDC_);
  ownDC_ = nullptr;
  dcWindow_ = nullptr;
}

// ---- TGraphicControl / TCustomControl -----------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() { canvas_->FreeHandle(); }

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    if (m.WParam && !ComponentState().Contains(csDestroying))
      canvas_->PaintOn(reinterpret_cast<HDC>(m.WParam), [this] { Paint(); });
    return;
  }
  TControl::Dispatch(m);
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() { canvas_->FreeHandle(); }

void TCustomControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT)
    CustomPaint(m);
  else
    TWinControl::Dispatch(m);
}

void TControlCanvas::PaintOn(HDC dc, const std::function<void()>& paint) {
  Lock();
  FreeHandle();
  SetHandle(dc);
  try {
    paint();
  } catch (...) {
    SetHandle(nullptr);
    Unlock();
    throw;
  }
  SetHandle(nullptr);
  Unlock();
}

void TCustomControl::PaintWindow(HDC dc) {
  canvas_->PaintOn(dc, [this] { Paint(); });
}

void TCustomControl::DestroyWnd() {
  canvas_->FreeHandle();
  TWinControl::DestroyWnd();
}

namespace controls {
void Initialize() {}
void Finalize() {
  g_captureControl = nullptr;
  DragDetectProc() = nullptr;
}
void SetDragDetect(std::function<bool(HWND, TPoint)> proc) { DragDetectProc() = std::move(proc); }
}  // namespace controls
