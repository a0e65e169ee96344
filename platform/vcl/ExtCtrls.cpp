/*
 * Passes a hidden window's messages to a callback, builds a repeating timer on such a window and
 * draws a bevelled panel with a caption. WM_TIMER travels through AllocateHWnd into the timer's
 * lambda and from there to Timer and OnTimer, while changes of its properties go through
 * UpdateTimer. The panel's layout and its painting read the same bevel fields, so the bevel
 * setters realign the children as well as repaint.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Forms.h"

// What the callback raises stops here and goes to the application, or is dropped when there is
// none, so it does not unwind through the window procedure.
HWND AllocateHWnd(std::function<void(TMessage&)> proc) {
  // The hidden window itself is the runtime's; this only hands its messages on as TMessage.
  return ::AllocateHWnd([proc = std::move(proc)](TUtilMessage& u) {
    if (!proc) {
      u.Result = DefUtilWindowProc(u);
      return;
    }
    TMessage m{u.Msg, u.WParam, u.LParam, 0};
    try {
      proc(m);
    } catch (...) {
      if (Application) Application->HandleException(nullptr);
    }
    u.Result = m.Result;
  });
}

// ---- TTimer ----------------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  window_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      try {
        // Caught here rather than in AllocateHWnd so that the handler learns which timer raised;
        // the outer catch would report no sender.
        Timer();
      } catch (...) {
        if (Application) Application->HandleException(this);
      }
    } else {
      m.Result = DefWindowProcW(window_, m.Msg, m.WParam, m.LParam);
    }
  });
  // Enabled from the start with the default interval: runs from creation on.
  UpdateTimer();
}

// Clearing enabled_ makes UpdateTimer only stop the timer, which has to happen while the window
// still exists.
TTimer::~TTimer() {
  enabled_ = false;
  UpdateTimer();
  DeallocateHWnd(window_);
}

// Stops before it starts, so a new interval begins a full period. An interval of 0 leaves the
// timer stopped although Enabled stays true.
void TTimer::UpdateTimer() {
  if (running_) KillTimer(window_, 1);
  running_ = false;
  if (enabled_ && interval_ != 0) {
    // The id 1 can be the same for all timers because each has a window of its own. On failure
    // running_ is already false.
    if (!SetTimer(window_, 1, interval_, nullptr)) throw EOutOfResources("Keine Zeitgeber mehr verfügbar");
    running_ = true;
  }
}

void TTimer::SetEnabled(bool v) {
  // Enabling a running timer again must not restart its period.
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
  // Without these styles a change of size does not invalidate the whole window.
  p.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Children keep clear of both bevels: outer and inner at width 2 take 4 pixels from each side.
void TCustomPanel::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  int bevel = (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  InflateRect(&r, -bevel, -bevel);
}

// Works from the outside in: outer bevel, border in the panel's colour, inner bevel, then the
// filled face and the caption.
void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (bevelOuter_ != bvNone) {
    // Only bvLowered swaps the colours, so bvSpace is drawn like bvRaised.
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
  // Indexed by TAlignment, so the order must stay left, right, centre.
  static const UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  c->DrawText(text, r, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | kAlign[alignment_]);
}

void TCustomPanel::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_FONTCHANGED) {
    // The base takes in the new text or font first; the repaint is requested afterwards.
    TCustomControl::Dispatch(m);
    Invalidate();
    return;
  }
  TCustomControl::Dispatch(m);
}

void TCustomPanel::SetAlignment(TAlignment v) { alignment_ = v; Invalidate(); }
// The bevel changes the area left by AdjustClientRect, so the children are laid out again, not
// just repainted.
void TCustomPanel::SetBevelInner(TPanelBevel v) { bevelInner_ = v; Realign(); Invalidate(); }
void TCustomPanel::SetBevelOuter(TPanelBevel v) { bevelOuter_ = v; Realign(); Invalidate(); }
void TCustomPanel::SetBevelWidth(int v) { bevelWidth_ = v; Realign(); Invalidate(); }
void TCustomPanel::SetShowCaption(bool v) { showCaption_ = v; Invalidate(); }

namespace extctrls {
void Initialize() {}
void Finalize() {}
}  // namespace extctrls
