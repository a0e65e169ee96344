// The drag core of the controls: one drag at a time. A hidden window holds the mouse
// capture while a control is dragged, finds the target under the cursor, asks it through
// DragOver and drops on it on release; a keyboard hook of the thread cancels with Esc.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/UtilWindow.h"

HCURSOR (*CursorHandleOf)(TCursor) = nullptr;

namespace {
TMouse g_mouse;
}
TMouse* Mouse = &g_mouse;

namespace {

struct DragSession {
  TControl* source = nullptr;
  TObject* dragObject = nullptr;  // what targets see as Source
  TControl* target = nullptr;     // the control last asked by DragOver
  bool accepted = false;
  bool started = false;  // past the threshold
  int threshold = 0;
  TPoint origin{0, 0};
  TPoint pos{0, 0};
  TDragImageList* images = nullptr;
  bool imageHidden = false;  // hidden by the session (while targets draw, or over a target without it)
  HWND window = nullptr;
  HHOOK keyHook = nullptr;
};

DragSession* g_drag = nullptr;
const wchar_t kDragClass[] = L"GlasDragCapture";

void FinishDrag(bool drop);

TPoint TargetPoint(TControl* target, TPoint screen) { return target->ScreenToClient(screen); }

void SetDragCursor(TCursor c) {
  if (CursorHandleOf) SetCursor(CursorHandleOf(c));
}

TControl* TargetAt(TPoint screen) {
  // The drag image lies under the cursor; the window below it is what counts.
  TControl* c = FindDragTarget(screen, false);
  return c;
}

void DragTo(TPoint screen) {
  DragSession& d = *g_drag;
  d.pos = screen;
  if (!d.started) {
    if (std::abs(screen.x - d.origin.x) < d.threshold && std::abs(screen.y - d.origin.y) < d.threshold)
      return;
    d.started = true;
    if (d.images) d.images->BeginDrag(screen.x, screen.y);
  }
  TControl* target = TargetAt(screen);
  // Targets see the image already at its new place (and hidden while they draw).
  if (d.images) {
    if (!d.imageHidden) d.images->HideDragImage();
    d.imageHidden = true;
    d.images->DragMove(screen.x, screen.y);
  }
  if (target != d.target) {
    if (d.target) {
      bool ignored = false;
      TPoint p = TargetPoint(d.target, screen);
      d.target->DragOver(d.dragObject, p.x, p.y, dsDragLeave, ignored);
    }
    d.target = target;
    d.accepted = false;
    if (g_drag && d.target) {
      TPoint p = TargetPoint(d.target, screen);
      d.target->DragOver(d.dragObject, p.x, p.y, dsDragEnter, d.accepted);
    }
  } else if (d.target) {
    TPoint p = TargetPoint(d.target, screen);
    d.accepted = false;
    d.target->DragOver(d.dragObject, p.x, p.y, dsDragMove, d.accepted);
  }
  if (!g_drag) return;  // a handler ended the drag
  // The picture shows over the desktop and over controls that display drag images; other
  // controls hide it while the cursor is over them.
  if (d.images && (!d.target || d.target->ControlStyle().Contains(csDisplayDragImage))) {
    d.images->ShowDragImage();
    d.imageHidden = false;
  }
  SetDragCursor(d.accepted ? d.source->DragCursor() : crNoDrop);
}

std::unique_ptr<DragSession> DetachSession();

// A drag handler raised: the drag ends at once without further events (capture, hook,
// image and cursor given back).
void DropSession() {
  if (!g_drag) return;
  DetachSession();
  SetDragCursor(crDefault);
}

// Inside a catch block of the system's window or hook procedure, which nothing may leave:
// the drag ends and the error goes to the application once.
void AbortDragOnException() {
  DropSession();
  CallGuarded([] { throw; });
}

LRESULT DragWndMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_drag && wnd == g_drag->window) {
    TPoint screen{0, 0};
    switch (msg) {
      case WM_MOUSEMOVE:
        GetCursorPos(&screen);
        DragTo(screen);
        return 0;
      case WM_LBUTTONUP:
        GetCursorPos(&screen);
        if (g_drag->started) DragTo(screen);
        if (g_drag) FinishDrag(g_drag->started && g_drag->accepted);
        return 0;
      case WM_RBUTTONDOWN:
        FinishDrag(false);
        return 0;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lp) != wnd) FinishDrag(false);
        return 0;
      case WM_SETCURSOR:
        return TRUE;
    }
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

LRESULT CALLBACK DragWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    return DragWndMessage(wnd, msg, wp, lp);
  } catch (...) {
    AbortDragOnException();
    return 0;
  }
}

LRESULT CALLBACK DragKeyHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && g_drag && wp == VK_ESCAPE) {
    // Key down only (bit 31 clear); the key is used up either way.
    if (!(lp & 0x80000000)) {
      try {
        FinishDrag(false);
      } catch (...) {
        AbortDragOnException();
      }
    }
    return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

HWND MakeCaptureWindow() {
  static bool registered = false;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DragWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = kDragClass;
    RegisterClassW(&wc);
    registered = true;
  }
  return CreateWindowExW(0, kDragClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
}

// Takes the session out of the process and releases image, hook, capture and window;
// calls made meanwhile (the capture lost by the release) find no drag.
std::unique_ptr<DragSession> DetachSession() {
  std::unique_ptr<DragSession> d(g_drag);
  g_drag = nullptr;
  if (d->images) d->images->EndDrag();
  if (d->keyHook) UnhookWindowsHookEx(d->keyHook);
  HWND window = d->window;
  d->window = nullptr;
  if (GetCapture() == window) ReleaseCapture();
  if (window) DestroyWindow(window);
  return d;
}

// Ends the session: drops on an accepting target, tells the source.
void FinishDrag(bool drop) {
  if (!g_drag) return;
  std::unique_ptr<DragSession> d = DetachSession();
  SetDragCursor(crDefault);
  TControl* target = nullptr;
  TPoint p{0, 0};
  if (d->target) {
    p = TargetPoint(d->target, d->pos);
    if (drop) {
      target = d->target;
    } else if (d->started) {
      bool ignored = false;
      d->target->DragOver(d->dragObject, p.x, p.y, dsDragLeave, ignored);
    }
  }
  if (target) target->DragDrop(d->dragObject, p.x, p.y);
  d->source->DoEndDrag(target, target ? p.x : 0, target ? p.y : 0);
}

}  // namespace

namespace controls {
void ForgetDragControl(TControl* control) {
  if (!g_drag) return;
  if (g_drag->target == control) g_drag->target = nullptr;
  if (g_drag->source != control) return;
  // The source goes away: the drag ends without events.
  DetachSession();
}
}  // namespace controls

TControl* DragControl() { return g_drag ? g_drag->source : nullptr; }

bool TControl::Dragging() const { return g_drag && g_drag->source == this; }

void TControl::BeginDrag(bool immediate, int threshold) {
  if (g_drag) return;
  auto d = std::make_unique<DragSession>();
  d->source = this;
  d->dragObject = this;
  d->threshold = immediate ? 0 : (threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG));
  GetCursorPos(&d->origin);
  d->pos = d->origin;
  // The press that started the drag is no click any more.
  controlState_.Exclude(csClicked);
  if (MouseCapture()) SetMouseCapture(false);
  g_drag = d.release();
  TObject* object = nullptr;
  DoStartDrag(object);
  if (!g_drag) return;
  if (object) g_drag->dragObject = object;
  g_drag->images = GetDragImages();
  g_drag->window = MakeCaptureWindow();
  SetCapture(g_drag->window);
  g_drag->keyHook = SetWindowsHookExW(WH_KEYBOARD, DragKeyHook, nullptr, GetCurrentThreadId());
  if (!immediate) return;
  try {
    DragTo(g_drag->origin);
  } catch (...) {
    // The window procedure that pressed reports it.
    DropSession();
    throw;
  }
}

void TControl::EndDrag(bool drop) {
  if (Dragging()) FinishDrag(drop && g_drag->started && g_drag->accepted);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  accept = false;
  if (OnDragOver) {
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
  }
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TObject*& dragObject) {
  if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}
