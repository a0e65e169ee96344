// Hooks on real windows by the common controls' subclassing, which keeps a chain per
// window and lets its links go in any order.
#include "platform/vcl/Controls.h"
// after windows.h
#include <commctrl.h>

// Shared by the hook and the system's chain: a hook taken off (or destroyed) while its
// procedure runs leaves the link to be freed when the procedure returns.
struct TWindowHook::Link {
  TWindowHook* owner = nullptr;
  TProc proc;
  int depth = 0;
  bool* passed = nullptr;  // of the innermost running call: CallNext was made
};

namespace {
UINT_PTR IdOf(const void* link) { return reinterpret_cast<UINT_PTR>(link); }
}  // namespace

bool TWindowHook::Hook(HWND wnd, TProc proc) {
  Unhook();
  if (!wnd || !IsWindow(wnd)) return false;
  auto* link = new Link{this, std::move(proc), 0};
  if (!SetWindowSubclass(wnd, SubclassProc, IdOf(link), reinterpret_cast<DWORD_PTR>(link))) {
    delete link;
    return false;
  }
  wnd_ = wnd;
  link_ = link;
  return true;
}

void TWindowHook::Unhook() {
  if (!link_) return;
  if (IsWindow(wnd_)) RemoveWindowSubclass(wnd_, SubclassProc, IdOf(link_));
  link_->owner = nullptr;
  if (link_->depth == 0) delete link_;
  link_ = nullptr;
  wnd_ = nullptr;
}

LRESULT TWindowHook::CallNext(UINT msg, WPARAM wp, LPARAM lp) {
  if (link_ && link_->passed) *link_->passed = true;
  return DefSubclassProc(wnd_, msg, wp, lp);
}

LRESULT CALLBACK TWindowHook::SubclassProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                           DWORD_PTR data) {
  auto* link = reinterpret_cast<Link*>(data);
  if (msg == WM_NCDESTROY) {
    // The last message of the window: the hook comes off before the window goes.
    RemoveWindowSubclass(wnd, SubclassProc, IdOf(link));
    if (link->owner) {
      link->owner->wnd_ = nullptr;
      link->owner->link_ = nullptr;
      link->owner = nullptr;
    }
    if (link->depth == 0) delete link;
    return DefSubclassProc(wnd, msg, wp, lp);
  }
  if (!link->owner) return DefSubclassProc(wnd, msg, wp, lp);
  ++link->depth;
  bool passed = false;
  bool* outer = link->passed;
  link->passed = &passed;
  LRESULT result = 0;
  try {
    result = link->proc(msg, wp, lp);
  } catch (...) {
    // No exception crosses the system's window procedure (the proc reports its own); the
    // window still gets a message the proc had not passed on.
    if (!passed) result = DefSubclassProc(wnd, msg, wp, lp);
  }
  link->passed = outer;
  --link->depth;
  if (!link->owner && link->depth == 0) delete link;
  return result;
}
