/*
 * Saves a form's size and position as named integers and puts them back later. Restoring builds
 * defaults from the work area, reads the stored values over them, holds the size to the form's
 * constraints and ends with PlaceFormOnPreferredMonitor. Saving writes the same keys, with
 * positions passed through MonitorRelativePos. Both directions must be called with the same folder
 * and prefix, or the stored values are not found again.
 */
#include "hostlink/UWindowPlacement.h"

#include "core/UMonitors.h"
#include "core/UUserMode.h"

namespace {

AnsiString PrefixOf(TCustomForm* form, const AnsiString& prefix) {
  return prefix.empty() ? form->Name() : prefix;
}

// A bound of 0 or less means no limit. The minimum is tested first, so it wins over a smaller
// maximum: Limit(50, 100, 80) gives 100.
int Limit(int value, int minimum, int maximum) {
  if (minimum > 0 && value < minimum) return minimum;
  if (maximum > 0 && value > maximum) return maximum;
  return value;
}

}  // namespace

void GetDesktopWorkArea(TRect& r) { GetWorkArea(r); }

void PlaceFormOnPreferredMonitor(TCustomForm* form) { PlaceFormOnMonitor(form, false); }

Integer RestoreFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& prefix,
                             Integer defaultAdd0, Byte mode) {
  TRect d;
  GetDesktopWorkArea(d);
  AnsiString p = PrefixOf(form, prefix);
  int w = form->Width(), h = form->Height();
  int defLeft = 0, defTop = 0;
  switch (mode) {
    // With a work area ending at 1920 and a width of 800, left defaults to 960 - 400 = 560.
    case 0:
      // Half the right and bottom edges, as the stored files expect; not the middle.
      defLeft = d.right / 2 - w / 2;
      defTop = d.bottom / 2 - h / 2;
      break;
    case 1:
      defLeft = d.left;
      defTop = d.top;
      break;
    case 2:
      defLeft = d.right - w;
      defTop = d.top;
      break;
    case 3:
      defLeft = d.right - w;
      defTop = d.bottom - h;
      break;
    default:
      break;
  }
  TSizeConstraints* c = form->Constraints();
  // One reading of the file for all values; the position only for the modes that place.
  std::vector<std::pair<AnsiString, Integer>> values{{p + ".Width", w},
                                                     {p + ".Height", h},
                                                     {mode <= 3 ? p + ".Left" : AnsiString(), form->Left()},
                                                     {mode <= 3 ? p + ".Top" : AnsiString(), form->Top()},
                                                     {p + ".Add0", defaultAdd0}};
  // Other modes keep the form's present position as preset. The indexes depend on the order of the
  // list above.
  if (mode <= 3) {
    values[2].second = defLeft;
    values[3].second = defTop;
  }
  ReadUserModes(values, folder);
  const int width = Limit(values[0].second, c->MinWidth(), c->MaxWidth());
  const int height = Limit(values[1].second, c->MinHeight(), c->MaxHeight());
  form->SetBounds(values[2].second, values[3].second, width, height);
  const Integer result = values[4].second;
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
  // Shifted is tested before maximized, so a maximized form saved with it gets an offset position
  // and not 0, 0.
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
  std::vector<std::pair<AnsiString, Integer>> values{
      {p + ".Width", width}, {p + ".Height", height}, {p + ".Left", left}, {p + ".Top", top}};
  // -1 marks "no value" and therefore cannot be stored itself.
  if (add0 != -1) values.emplace_back(p + ".Add0", add0);
  WriteUserModes(values, folder);
}
