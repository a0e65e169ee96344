#include "hostlink/UWindowPlacement.h"

#include "core/UMonitors.h"
#include "core/UUserMode.h"

namespace {

AnsiString PrefixOf(TCustomForm* form, const AnsiString& prefix) { return prefix.empty() ? form->Name() : prefix; }

int Limit(int value, int minimum, int maximum) {
  if (minimum > 0 && value < minimum) return minimum;
  if (maximum > 0 && value > maximum) return maximum;
  return value;
}

}  // namespace

void GetDesktopWorkArea(TRect& r) { GetWorkArea(r); }

void PlaceFormOnPreferredMonitor(TCustomForm* form) { PlaceFormOnMonitor(form, false); }

Integer RestoreFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& prefix, Integer defaultAdd0,
                             Byte mode) {
  TRect d;
  GetDesktopWorkArea(d);
  AnsiString p = PrefixOf(form, prefix);
  int w = form->Width(), h = form->Height();
  int defLeft = 0, defTop = 0;
  switch (mode) {
    case 0:
      // Half the right and bottom edges, as the stored files expect; not the middle.
      defLeft = d.right / 2 - w / 2;
      defTop = d.bottom / 2 - h / 2;
      break;
    case 1: defLeft = d.left; defTop = d.top; break;
    case 2: defLeft = d.right - w; defTop = d.top; break;
    case 3: defLeft = d.right - w; defTop = d.bottom - h; break;
    default: break;
  }
  TSizeConstraints* c = form->Constraints();
  int width = Limit(ReadUserMode(p + ".Width", w, folder, false), c->MinWidth(), c->MaxWidth());
  int height = Limit(ReadUserMode(p + ".Height", h, folder, false), c->MinHeight(), c->MaxHeight());
  int left = form->Left(), top = form->Top();
  if (mode <= 3) {
    left = ReadUserMode(p + ".Left", defLeft, folder, false);
    top = ReadUserMode(p + ".Top", defTop, folder, false);
  }
  form->SetBounds(left, top, width, height);
  Integer result = ReadUserMode(p + ".Add0", defaultAdd0, folder, false);
  PlaceFormOnPreferredMonitor(form);
  return result;
}

void SaveFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& prefix, Integer add0,
                       bool shifted) {
  AnsiString p = PrefixOf(form, prefix);
  bool maximized = form->WindowState() == wsMaximized;
  int width = form->Width(), height = form->Height();
  if (maximized) {
    width -= 4 * GetSystemMetrics(SM_CXEDGE);
    height -= 4 * GetSystemMetrics(SM_CYEDGE);
  }
  int left, top;
  if (shifted) {
    left = MonitorRelativePos(form, form->Left() + 50, true);
    top = MonitorRelativePos(form, form->Top() + 50, false);
  } else if (maximized) {
    left = 0;
    top = 0;
  } else {
    left = MonitorRelativePos(form, form->Left(), true);
    top = MonitorRelativePos(form, form->Top(), false);
  }
  WriteUserMode(p + ".Width", width, folder);
  WriteUserMode(p + ".Height", height, folder);
  WriteUserMode(p + ".Left", left, folder);
  WriteUserMode(p + ".Top", top, folder);
  if (add0 != -1) WriteUserMode(p + ".Add0", add0, folder);
}
