#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Forms.h"

namespace {

const wchar_t kUtilClass[] = L"TPUtilWindow";

struct UtilWindow {
  std::function<void(TMessage&)> proc;
};

LRESULT CALLBACK UtilWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* u = reinterpret_cast<UtilWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!u) return DefWindowProcW(h, msg, w, l);
  TMessage m{msg, w, l, 0};
  try {
    u->proc(m);
  } catch (...) {
    if (Application) Application->HandleException(nullptr);
  }
  return m.Result;
}

}  // namespace

HWND AllocateHWnd(std::function<void(TMessage&)> proc) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = UtilWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kUtilClass;
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  HWND h = CreateWindowExW(WS_EX_TOOLWINDOW, kUtilClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!h) throw EOutOfResources("Hilfsfenster kann nicht erzeugt werden");
  auto* u = new UtilWindow{std::move(proc)};
  u->proc = u->proc ? u->proc : [h](TMessage& m) { m.Result = DefWindowProcW(h, m.Msg, m.WParam, m.LParam); };
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(u));
  return h;
}

void DeallocateHWnd(HWND h) {
  if (!h) return;
  auto* u = reinterpret_cast<UtilWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  DestroyWindow(h);
  delete u;
}

// ---- TTimer ----------------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  window_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      try {
        Timer();
      } catch (...) {
        if (Application) Application->HandleException(this);
      }
    } else {
      m.Result = DefWindowProcW(window_, m.Msg, m.WParam, m.LParam);
    }
  });
}

TTimer::~TTimer() {
  enabled_ = false;
  UpdateTimer();
  DeallocateHWnd(window_);
}

void TTimer::UpdateTimer() {
  if (running_) KillTimer(window_, 1);
  running_ = false;
  if (enabled_ && interval_ != 0) {
    if (!SetTimer(window_, 1, interval_, nullptr)) throw EOutOfResources("Keine Zeitgeber mehr verfügbar");
    running_ = true;
  }
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

// ---- TCustomPanel ------------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks, csReplicatable};
  width_ = 185;
  height_ = 41;
  SetColor(clBtnFace);
}

void TCustomPanel::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  int bevel = (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  InflateRect(&r, -bevel, -bevel);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (bevelOuter_ != bvNone) {
    TColor top = bevelOuter_ == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = bevelOuter_ == bvLowered ? clBtnHighlight : clBtnShadow;
    Frame3D(c, r, top, bottom, bevelWidth_);
  }
  Frame3D(c, r, color_, color_, borderWidth_);
  if (bevelInner_ != bvNone) {
    TColor top = bevelInner_ == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = bevelInner_ == bvLowered ? clBtnHighlight : clBtnShadow;
    Frame3D(c, r, top, bottom, bevelWidth_);
  }
  c->Brush()->SetColor(color_);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(r);
  if (!showCaption_) return;
  AnsiString text = GetText();
  if (text.empty()) return;
  c->Brush()->SetStyle(bsClear);
  c->SetFont(font_);
  static const UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  c->DrawText(text, r, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | kAlign[alignment_]);
}

void TCustomPanel::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_FONTCHANGED) {
    TCustomControl::Dispatch(m);
    Invalidate();
    return;
  }
  TCustomControl::Dispatch(m);
}

void TCustomPanel::SetAlignment(TAlignment v) { alignment_ = v; Invalidate(); }
void TCustomPanel::SetBevelInner(TPanelBevel v) { bevelInner_ = v; Realign(); Invalidate(); }
void TCustomPanel::SetBevelOuter(TPanelBevel v) { bevelOuter_ = v; Realign(); Invalidate(); }
void TCustomPanel::SetBevelWidth(int v) { bevelWidth_ = v; Realign(); Invalidate(); }
void TCustomPanel::SetShowCaption(bool v) { showCaption_ = v; Invalidate(); }

namespace extctrls {
void Initialize() {}
void Finalize() {}
}  // namespace extctrls
