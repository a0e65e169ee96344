// The controls' mouse: buttons, clicks and capture, the wheel's way through the form and the
// parents, the context menu, and the graphic child under the mouse of a windowed control.
#include "platform/vcl/ControlsInternal.h"
// after the library's headers: its macros would rename their functions
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

using namespace controls::internal;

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
