// The windowed controls' message flow: the window procedure's way to the handlers, the
// reflected notifications, the system's default handling and the changes they answer.
#include "platform/vcl/ControlsInternal.h"
// after the library's headers: its macros would rename their functions
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

using namespace controls::internal;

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
    if (IsControlMouseMsg(m)) {
      // A graphic control has no window whose default handling turns the right button's
      // release into WM_CONTEXTMENU: this window's does, and the menu request comes back here
      // to go to the control under the point.
      if (m.Msg == WM_RBUTTONUP && handle_) {
        TMessage up = m;
        DefaultHandler(up);
      }
      return;
    }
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
    case WM_NCPAINT:
      WMNCPaint(m);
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
