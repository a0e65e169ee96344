// The preferred monitor of the process, the choice of a monitor for a form, placement
// into a monitor's work area and positions relative to a monitor. All monitor facts come
// from the screen object, so tests can give it fixed monitors.
#pragma once

#include "platform/vcl/Forms.h"

// -1: none. Set from the command line and the shared order map.
extern int PreferredMonitor;

// The extended monitor information as the platform's ANSI record (cbSize 72).
struct TMonitorInfoEx {
  DWORD cbSize = 0;
  TRect rcMonitor{};
  TRect rcWork{};
  DWORD dwFlags = 0;
  char szDevice[32] = {};
};

void SetPreferredMonitor(int Index);
TMonitor* ChooseMonitor(bool& HasTaskbar);
void PlaceFormOnMonitor(TCustomForm* Form, bool Force);
void PlaceControlOnMonitor(TControl* Control, TMonitor* Monitor, bool Centre);
void MoveFormToMonitor(TCustomForm* Form, TMonitor* Monitor);
int MonitorRelativePos(TCustomForm* Form, int Coordinate, bool Horizontal);
void CenterOnWorkArea(TControl* Control);

void MonitorInfoAtPoint(TPoint Point, TMonitorInfoEx& Info);
// A and B intersect and the intersection is wider and higher than half of B.
bool RectMostlyInside(const TRect& A, const TRect& B);
// Bounds of the monitor with that index; zero when there is none.
void MonitorRect(int Index, TRect& Rect);
bool IsPrimaryMonitor(TMonitor* Monitor);
TMonitor* FindPrimaryMonitor();
TMonitor* FirstFormMonitor();
TMonitor* PrimaryMonitor();
// The monitor nearest to the rectangle's top-left corner has a work area smaller than itself.
bool MonitorHasTaskbar(const TRect& Rect);
// First monitor that holds most of Rect, or nullptr; HasTaskbar from that monitor.
TMonitor* FindMonitorForRect(const TRect& Rect, bool& HasTaskbar);
// The desktop work area (SPI_GETWORKAREA: the primary monitor's).
void GetWorkArea(TRect& Rect);
void DisableRedraw(HWND Handle);
void EnableRedraw(HWND Handle);
void ClampControlToRect(TControl* Control, const TRect& Rect);
void MoveControlIntoRect(TControl* Control, const TRect& Rect);
