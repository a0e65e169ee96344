/*
 * Picks a monitor for a form and moves forms and controls into its work area. PlaceFormOnMonitor
 * asks ChooseMonitor, which tries the preferred index, then the monitor holding most of the active
 * or main form, then a fallback; PlaceControlOnMonitor then centres the control or shifts and
 * clamps it. MoveFormToMonitor is the separate path for a monitor the caller already knows. The
 * shared state is PreferredMonitor and the global Screen and Application objects.
 */
#include "core/UMonitors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int PreferredMonitor = -1;

// The index is stored unchecked; ChooseMonitor tests it against the current monitor count on use
// and ignores one that does not fit.
void SetPreferredMonitor(int index) { PreferredMonitor = index; }

// The test is not symmetric: b is the rectangle being measured. For a b of 200 by 100 the overlap
// must be more than 100 wide and more than 50 high; exactly half fails.
bool RectMostlyInside(const TRect& a, const TRect& b) {
  TRect i{};
  if (!IntersectRect(&i, &a, &b)) return false;
  return std::abs(RectWidth(i)) > std::abs(RectWidth(b)) / 2.0 && std::abs(RectHeight(i)) > std::abs(RectHeight(b)) / 2.0;
}

void MonitorInfoAtPoint(TPoint p, TMonitorInfoEx& info) {
  info = TMonitorInfoEx{};
  TMonitor* m = Screen->MonitorFromPoint(p, mdNearest);
  if (!m) return;
  info.cbSize = 72;
  info.rcMonitor = m->BoundsRect();
  info.rcWork = m->WorkareaRect();
  info.dwFlags = m->Primary() ? MONITORINFOF_PRIMARY : 0;
  // One byte less than the array is copied; info was zeroed above, so a long device name still
  // ends with a zero.
  std::strncpy(info.szDevice, m->DeviceName().c_str(), sizeof(info.szDevice) - 1);
}

void MonitorRect(int index, TRect& r) {
  r = TRect{};
  if (index < 0 || index >= Screen->MonitorCount()) return;
  TMonitor* m = Screen->Monitors(index);
  r = Bounds(m->Left(), m->Top(), m->Width(), m->Height());
}

bool IsPrimaryMonitor(TMonitor* m) { return m && m->Primary(); }

TMonitor* FindPrimaryMonitor() {
  for (int i = 0; i < Screen->MonitorCount(); ++i)
    if (IsPrimaryMonitor(Screen->Monitors(i))) return Screen->Monitors(i);
  return nullptr;
}

TMonitor* FirstFormMonitor() {
  // Asking a form for its monitor makes the screen read its monitor list again.
  if (Screen->FormCount() == 0) return nullptr;
  return Screen->Forms(0)->Monitor();
}

TMonitor* PrimaryMonitor() {
  TMonitor* m = FindPrimaryMonitor();
  if (m) return m;
  // Called for its side effect, the refreshed monitor list; the result is dropped and the search
  // for the primary monitor repeated.
  FirstFormMonitor();
  m = FindPrimaryMonitor();
  if (m) return m;
  return Screen->MonitorCount() > 0 ? Screen->Monitors(0) : nullptr;
}

// Compares work area and bounds, so another docked bar that reserves space counts too. Bounds 0,
// 0, 1920, 1080 with a work area ending at 1040 give true.
bool MonitorHasTaskbar(const TRect& r) {
  TMonitor* m = Screen->MonitorFromPoint(Point(r.left + 1, r.top + 1), mdNearest);
  if (!m) return false;
  return !(m->WorkareaRect() == m->BoundsRect());
}

// Without a match hasTaskbar keeps the caller's value; ChooseMonitor relies on this and presets it
// to true.
TMonitor* FindMonitorForRect(const TRect& r, bool& hasTaskbar) {
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    TMonitor* m = Screen->Monitors(i);
    if (RectMostlyInside(m->BoundsRect(), r)) {
      hasTaskbar = MonitorHasTaskbar(m->BoundsRect());
      return m;
    }
  }
  return nullptr;
}

TMonitor* ChooseMonitor(bool& hasTaskbar) {
  hasTaskbar = true;
  int count = Screen->MonitorCount();
  if (PreferredMonitor != -1 && PreferredMonitor >= 0 && PreferredMonitor <= count - 1 && PreferredMonitor < 256) {
    TMonitor* m = Screen->Monitors(PreferredMonitor);
    hasTaskbar = MonitorHasTaskbar(m->BoundsRect());
    return m;
  }
  TCustomForm* active = Screen->ActiveForm();
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  TMonitor* m = nullptr;
  // The main form is consulted only when no form is active, not when the active form lies on no
  // monitor for the most part.
  if (active) m = FindMonitorForRect(active->BoundsRect(), hasTaskbar);
  else if (main) m = FindMonitorForRect(main->BoundsRect(), hasTaskbar);
  if (m) return m;
  return active ? active->Monitor() : PrimaryMonitor();
}

void GetWorkArea(TRect& r) { r = Screen->MonitorProvider()->DesktopWorkArea(); }

void DisableRedraw(HWND h) { SendMessageW(h, WM_SETREDRAW, 0, 0); }

void EnableRedraw(HWND h) {
  SendMessageW(h, WM_SETREDRAW, 1, 0);
  // Changes made while redrawing was off were not painted, so the window, its frame and its
  // children are invalidated here.
  RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void ClampControlToRect(TControl* c, const TRect& r) {
  int left = c->Left(), top = c->Top();
  // The right edge is corrected before the left, so a control that is too wide keeps its left edge
  // visible: width 1000 at 50 in 0 to 800 goes to -200, then to 0. Top and bottom work alike.
  if (left + c->Width() > r.right) left = r.right - c->Width();
  if (left < r.left) left = r.left;
  if (top + c->Height() > r.bottom) top = r.bottom - c->Height();
  if (top < r.top) top = r.top;
  c->SetBounds(left, top, c->Width(), c->Height());
}

void MoveControlIntoRect(TControl* c, const TRect& r) {
  TMonitor* m = Screen->MonitorFromPoint(Point(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2), mdNearest);
  if (m) {
    TRect a = m->WorkareaRect();
    // Keeps the offset within the work area: a control at 2020 where the area starts at 1920 lands
    // at 100 in a rectangle starting at 0.
    if (!(a == r)) c->SetBounds(c->Left() + r.left - a.left, c->Top() + r.top - a.top, c->Width(), c->Height());
  }
  ClampControlToRect(c, r);
}

void PlaceControlOnMonitor(TControl* c, TMonitor* monitor, bool centre) {
  if (!monitor) return;
  TRect w = monitor->WorkareaRect();
  if (centre) {
    int left = w.left + (w.right - w.left) / 2 - c->Width() / 2;
    int top = w.top + (w.bottom - w.top) / 2 - c->Height() / 2;
    c->SetBounds(left, top, c->Width(), c->Height());
    return;
  }
  auto* win = dynamic_cast<TWinControl*>(c);
  // A hidden control is left out because WM_SETREDRAW with 1 would give its window the visible
  // style. HandleAllocated is asked first because Handle would create a missing window.
  bool redraw = c->Visible() && win && win->HandleAllocated();
  if (redraw) DisableRedraw(win->Handle());
  MoveControlIntoRect(c, w);
  if (redraw) EnableRedraw(win->Handle());
}

void PlaceFormOnMonitor(TCustomForm* form, bool force) {
  if (!force && form->BorderStyle() == bsNone) return;
  bool hasTaskbar;
  TMonitor* m = ChooseMonitor(hasTaskbar);
  if (!m) m = form->Monitor();
  if (form->Position() == poScreenCenter) {
    // Left at poScreenCenter, the form could be centred again when shown, undoing the placement.
    // Later calls therefore take the other branch and keep its relative position.
    form->SetPosition(poDesigned);
    PlaceControlOnMonitor(form, m, true);
  } else {
    PlaceControlOnMonitor(form, m, false);
  }
}

void MoveFormToMonitor(TCustomForm* form, TMonitor* monitor) {
  if (!monitor) return;
  TRect m = monitor->BoundsRect();
  bool taskbar = MonitorHasTaskbar(m);
  int w = form->Width(), h = form->Height();
  int x = form->Left(), y = form->Top();
  // Horizontal: the stored left is taken as relative to the monitor; a form that would
  // then end beyond the monitor is moved left into it, never further right.
  if (form->Left() + w > m.right) x = m.left + form->Left();
  // On a monitor from 1920 to 3840 a left of 100 becomes 2020, while a left of 2000 with width 800
  // already fits and stays.
  if (form->Left() < m.left) x = m.left + form->Left();
  if (x + w > m.right) x = m.right - w;
  if (x < m.left) x = m.left;
  // Vertical: clamped, not shifted; a form taller than the monitor starts at its top.
  if (form->Top() + h > m.bottom) y = m.bottom - h;
  if (form->Top() < m.top) y = m.top;
  if (y < m.top) y = m.top;
  // The monitor's own work area when it has a taskbar, else the monitor itself.
  TRect area = taskbar ? monitor->WorkareaRect() : m;
  if (form->Position() == poScreenCenter) {
    form->SetPosition(poDesigned);
    int top = std::max<int>(area.top, area.top + (RectHeight(area) - h) / 2);
    // Only this centred branch shrinks the form: height 1200 in an area 1040 high starts at the
    // area's top and is cut to 1040.
    if (top + h > area.bottom) h = area.bottom - top;
    int left = std::max<int>(area.left, area.left + (RectWidth(area) - w) / 2);
    if (left + w > area.right) w = area.right - left;
    form->SetBounds(left, top, w, h);
    return;
  }
  if (taskbar) {
    x = std::max<int>(x, area.left);
    if (y < area.top) y = area.top;
    if (x + w > area.right) x = std::max<int>(area.left, area.right - w);
    if (y + h > area.bottom) y = std::max<int>(area.top, area.bottom - h);
  }
  form->SetBounds(x, y, w, h);
}

int MonitorRelativePos(TCustomForm* form, int coordinate, bool horizontal) {
  TRect fb = form->BoundsRect();
  // Monitor 0 is skipped, so a form there, or mostly on no monitor, gets its coordinate back
  // unchanged. On a monitor starting at 1920, 2020 becomes 100.
  for (int i = 1; i < Screen->MonitorCount(); ++i) {
    TMonitor* m = Screen->Monitors(i);
    if (RectMostlyInside(m->BoundsRect(), fb)) return coordinate - (horizontal ? m->Left() : m->Top());
  }
  return coordinate;
}

void CenterOnWorkArea(TControl* c) {
  TRect d;
  GetWorkArea(d);
  c->SetBounds(d.right / 2 - c->Width() / 2, d.bottom / 2 - c->Height() / 2, c->Width(), c->Height());
}
