// Process and path utilities: the module's folder, starting a program, a trailing
// backslash, copying a file over another.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/SysUtils.h"

// The running executable's folder with a trailing backslash.
AnsiString ModuleExeFolder();
// "" and texts ending in ':' or '\' stay; a lone drive letter gets ":\"; else "\" is added.
AnsiString AddTrailingBackslash(const AnsiString& Text);
// Dispatches the thread's pending WM_PAINT messages; a WM_QUIT met on the way is posted
// again and ends the pumping.
void PumpPaintMessages();
// Starts the program Command (an absolute path; a relative one is taken against the
// current folder, never searched for) with a minimised first window and answers its
// process id, or 0 when it could not be started. Nothing goes through a shell: each
// parameter reaches the program as exactly one argument. With Wait the call returns when
// the program has ended, keeping the caller's windows painted meanwhile.
Cardinal RunProcess(const AnsiString& Command, const std::vector<AnsiString>& Parameters, bool Wait);
// Parameters is one argument (none when empty).
Cardinal RunProcess(const AnsiString& Command, const AnsiString& Parameters, bool Wait);
// The retrying copy of the file utilities (CopyFileRetry).
bool CopyFileOver(const AnsiString& Source, const AnsiString& Dest);
// The user a process runs as (its token's user SID, in bytes); empty when it cannot be read.
// Process is a handle with query rights (GetCurrentProcess() for this one).
std::vector<uint8_t> ProcessUserSid(void* Process);
