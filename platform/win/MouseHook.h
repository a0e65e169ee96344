// A mouse hook of the calling thread (WH_MOUSE): it sees the mouse messages that this
// thread's windows are about to receive, never those of other threads or processes.
#pragma once

#include <windows.h>

#include <functional>

// One mouse message as the hook sees it, before the window does.
struct TMouseHookMessage {
  UINT Msg = 0;        // as the window will get it: WM_LBUTTONDOWN, WM_NCRBUTTONDOWN ...
  POINT Pt{};          // screen coordinates
  HWND Wnd = nullptr;  // the window it goes to
  UINT HitTest = 0;    // that window's hit-test code (HTCLIENT, HTCAPTION, HTVSCROLL ...)
};

// true swallows the message (the window never gets it); false passes it on.
using TMouseHookFilter = std::function<bool(const TMouseHookMessage& Message)>;

// While it lives, Filter sees every mouse message the thread takes from its queue. Hooks
// of one thread may nest; the newest is asked first, and one that swallows a message ends
// it for the older ones. What a filter raises goes to UtilWindowExceptionHook and the
// message is passed on. Made and freed on the same thread.
class TThreadMouseHook {
 public:
  explicit TThreadMouseHook(TMouseHookFilter Filter);
  ~TThreadMouseHook();
  TThreadMouseHook(const TThreadMouseHook&) = delete;
  TThreadMouseHook& operator=(const TThreadMouseHook&) = delete;

  // The system took the hook.
  bool Installed() const;
  // What the hook does with one message: the filters of this thread, newest first (the
  // hook procedure's own path, for tests that give it messages without real input).
  static bool Dispatch(const TMouseHookMessage& Message);

 private:
  TMouseHookFilter filter_;
};
