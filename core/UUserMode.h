// The user-mode file "UserMode.INI" (per-user integer settings in section "MODE"), the
// id and temporary folder of a run, and the drop-target workaround that is active only
// under the development environment's debugger.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

#include "core/FastIniFile.h"

// Folder of the user-mode file when set; nothing in this module sets it.
extern AnsiString UserModeFolder;
extern AnsiString UserModeFileName;  // "UserMode.INI"
extern AnsiString RunId;
// Deleted at exit when some caller has recorded one.
extern AnsiString RunTempFolder;
// The runtime's debugger flag: non-zero only under the development environment's debugger.
extern Byte DebugHook;

// The caller frees the object. Folder: that folder, else UserModeFolder, else the
// program's folder.
TFastIniFile* OpenUserModeIni(const AnsiString& Folder);
// Any failure is swallowed.
void WriteUserMode(const AnsiString& Name, Integer Value, const AnsiString& Folder);
// Any failure answers Default; WriteBack writes the value read, never a failed read's default.
Integer ReadUserMode(const AnsiString& Name, Integer Default, const AnsiString& Folder, bool WriteBack);
// Several values through one opening of the file, so that a file another program holds
// costs one wait, not one per value: each pair is a name and the default that a failure
// (or a missing value) leaves in place of the value read. Any failure is swallowed.
void ReadUserModes(std::vector<std::pair<AnsiString, Integer>>& Values, const AnsiString& Folder);
void WriteUserModes(const std::vector<std::pair<AnsiString, Integer>>& Values, const AnsiString& Folder);

void RunTempFolderInit();
void RunTempFolderDone();

// Under the debugger: takes the property "OleDropTargetInterface" off the development
// environment's window ("TAppBuilder") and all its children, and puts it back at exit.
void DebuggerDropTargetsInit();
void DebuggerDropTargetsDone();
// Number of windows whose property is held (for tests and diagnostics).
int DebuggerDropTargetCount();

namespace uusermode {
void Initialize();
void Finalize();
}  // namespace uusermode
