// Hidden utility windows bound to a method (the platform's AllocateHWnd): a way for
// any object to receive window messages on the thread that made the window.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>

// One message as the bound method sees it; the method sets Result.
struct TUtilMessage {
  HWND Wnd = nullptr;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

using TUtilWndMethod = std::function<void(TUtilMessage& message)>;

// A hidden tool window (no parent, zero size) whose messages go to method.
HWND AllocateHWnd(TUtilWndMethod method);
void DeallocateHWnd(HWND wnd);
// The default handling of a message of such a window.
LRESULT DefUtilWindowProc(const TUtilMessage& message);

// No exception may cross a window procedure: one that a bound method raises goes to
// this hook (the application's exception handler fills it; nullptr stands for an
// exception of no std::exception kind); unset, it is dropped.
extern void (*UtilWindowExceptionHook)(const std::exception* e);
// Runs fn and reports whatever it raises to the hook.
void CallGuarded(const std::function<void()>& fn);
