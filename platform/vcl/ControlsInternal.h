// What the parts of the controls unit (Controls*.cpp) share; nothing outside them uses it.
#pragma once

#include "platform/vcl/Controls.h"

namespace controls::internal {

// The window property that binds a window to its control.
extern const wchar_t kControlProp[];
// The control whose window is being made (InitWndProc binds it).
extern TWinControl* g_creationControl;
extern TControl* g_captureControl;
// Set while a wheel message is being handed round: the same message that a window's
// default procedure passes on to its parent is not handed round again.
extern bool g_wheelRouting;
// Above zero while RecreateWnd destroys and makes windows: the system's focus moves about
// meanwhile, the form's idea of the focused control does not.
extern int g_recreating;

// The signed client point of a mouse message.
inline TPoint MsgPos(const TMessage& m) {
  return Point(static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam)));
}

// The application hears of keys and system commands through the thread's queue, where
// message hooks of the thread (WH_GETMESSAGE) see them too.
void NotifyApplication(UINT msg, WPARAM w, LPARAM l);

}  // namespace controls::internal
