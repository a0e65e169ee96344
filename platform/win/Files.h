// File and folder routines of the platform on the wide Win32 API. Names are texts in
// Windows-1252; they are converted with the runtime's own table, never the ANSI code page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

// These are macros for the ...W functions in the Windows headers; here they are ours.
#undef DeleteFile
#undef GetTempPath

// File attributes as the platform names them.
constexpr int faReadOnly = 0x00000001;
constexpr int faHidden = 0x00000002;
constexpr int faSysFile = 0x00000004;
constexpr int faVolumeID = 0x00000008;
constexpr int faDirectory = 0x00000010;
constexpr int faArchive = 0x00000020;
constexpr int faNormal = 0x00000080;
constexpr int faTemporary = 0x00000100;
constexpr int faSymLink = 0x00000400;
constexpr int faAnyFile = 0x000001FF;

// ---- Errors ---------------------------------------------------------------------------

// The system's text for an error code, without the trailing line break and full stop.
AnsiString SysErrorMessage(uint32_t errorCode);
// EOSError "Systemfehler. Code: n." CR LF and the system's text.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(uint32_t errorCode);

// ---- Existence, folders, files ----------------------------------------------------------

// The platform's own test (attributes readable and not a folder). FileExists goes through
// a replaceable hook so that the whole process can share one test; SetFileExistsHook
// answers the hook it replaced (nullptr means the platform's own test).
bool FileExistsPlain(const AnsiString& fileName);
using TFileExistsHook = bool (*)(const AnsiString& fileName);
TFileExistsHook SetFileExistsHook(TFileExistsHook hook);
bool FileExists(const AnsiString& fileName);

bool DirectoryExists(const AnsiString& directory);
bool CreateDir(const AnsiString& dir);
bool RemoveDir(const AnsiString& dir);
// Creates every missing folder of dir. An empty name raises EInOutError
// "Verzeichnis kann nicht erstellt werden".
bool ForceDirectories(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
// Puts source in the place of dest in one step (the old dest stays when that fails). An
// existing dest's access rules (DACL) and visible attributes pass to the new file.
bool ReplaceFileWith(const AnsiString& source, const AnsiString& dest);

// ---- Handles on files -------------------------------------------------------------------
// Every file the program writes is made, written, flushed, moved and deleted through these
// and the functions above; the fault-injection build (platform/win/FaultPlan.h) has its one
// seam here.

// CreateFileW on the name (no security attributes, no template).
HANDLE OpenFileHandle(const AnsiString& fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// WriteFile of count bytes; done receives how many were written.
bool WriteFileHandle(HANDLE handle, const void* data, DWORD count, DWORD& done);
bool FlushFileHandle(HANDLE handle);

// Attributes, or -1 when they cannot be read. FileSetAttr answers 0 or the error code.
int FileGetAttr(const AnsiString& fileName);
int FileSetAttr(const AnsiString& fileName, int attr);
// Last write time in local time; false when the file cannot be found.
bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime);
int64_t FileSize(const AnsiString& fileName);  // -1 when it cannot be read

AnsiString ExpandFileName(const AnsiString& fileName);
AnsiString GetCurrentDir();
// The user's temporary folder with a trailing '\'.
AnsiString GetTempPath();

// ---- Searching --------------------------------------------------------------------------

struct TSearchRec {
  TDateTime TimeStamp = 0;
  int64_t Size = 0;
  int Attr = 0;
  AnsiString Name;
  int ExcludeAttr = 0;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW FindData{};
};

// 0 on success, else the system's error code (as the platform). Entries whose hidden,
// system, volume or folder attributes are not asked for in attr are skipped.
int FindFirst(const AnsiString& path, int attr, TSearchRec& f);
int FindNext(TSearchRec& f);
void FindClose(TSearchRec& f);

// ---- The program ------------------------------------------------------------------------

// The running executable's full file name.
AnsiString ModuleFileName();
// Arguments from the process's command line with the platform's parsing: blanks
// separate, double quotes group and are dropped. ParamStr(0) is the program's file name.
int ParamCount();
AnsiString ParamStr(int index);
// The same parsing applied to a given command line (all items, the program included).
std::vector<AnsiString> SplitCommandLine(const AnsiString& commandLine);

// Wide text of a name for the ...W calls.
std::wstring ToWidePath(const AnsiString& name);
AnsiString FromWidePath(const wchar_t* name);
