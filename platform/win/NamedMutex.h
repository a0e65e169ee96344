// Named kernel objects that tell other processes that a program runs, and the process-wide
// switch of the window manager's ghosting.
#pragma once

#include <windows.h>

#include "platform/rtl/System.h"

// Creates (or opens, when another process made it) the mutex Name without taking ownership,
// with the caller's default security and a handle that child processes do not inherit.
// nullptr when neither works (GetLastError tells why).
HANDLE CreateNamedMutex(const AnsiString& Name);
// Closes Handle when it is set and clears it.
void CloseNamedMutex(HANDLE& Handle);

// Keeps the window manager from replacing a window that answers late with a ghost copy
// (DisableProcessWindowsGhosting, looked up in user32). False when the system has none.
bool DisableWindowsGhosting();
