// Painting of the controls: WM_PAINT with the graphic children, double buffering, PaintTo,
// the control canvas and the painting bases TGraphicControl and TCustomControl.
#include "platform/vcl/ControlsInternal.h"
// after the library's headers: its macros would rename their functions
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Theme.h"

using namespace controls::internal;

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

namespace {
bool g_lookBehaviours = false;

// The themed edit frame, 2 pixels wide along the window's edge, over a client edge; with both
// scroll bars the square between them is filled in the button face first.
void DrawThemedBorder(HWND wnd) {
  const LONG_PTR style = GetWindowLongPtrW(wnd, GWL_STYLE);
  if (!(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
  TThemeFace& face = ThemeFace();
  if (!face.IsAppThemed()) return;
  TThemeFace::HTHEME theme = face.OpenThemeData(wnd, L"EDIT");
  if (!theme) return;
  HDC dc = GetWindowDC(wnd);
  if (dc) {
    RECT r;
    GetWindowRect(wnd, &r);
    OffsetRect(&r, -r.left, -r.top);
    const int edge = 2;
    if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
      RECT corner{r.right - edge - GetSystemMetrics(SM_CXVSCROLL),
                  r.bottom - edge - GetSystemMetrics(SM_CYHSCROLL), r.right - edge, r.bottom - edge};
      FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ExcludeClipRect(dc, r.left + edge, r.top + edge, r.right - edge, r.bottom - edge);
    face.DrawThemeBackground(theme, dc, kThemeEditPartText, kThemeEditStateNormal, &r, nullptr);
    ReleaseDC(wnd, dc);
  }
  face.CloseThemeData(theme);
}
}  // namespace

void controls::SetLookBehaviours(bool on) { g_lookBehaviours = on; }
bool controls::LookBehaviours() { return g_lookBehaviours; }

void TWinControl::WMNCPaint(TMessage& m) {
  DefaultHandler(m);
  if (g_lookBehaviours && handle_ && ThemedBorder()) DrawThemedBorder(handle_);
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
