// Opening files, folders and links in the background: the program for a file is the
// user's own choice per extension ("OpenFileEx.txt" in the client root folder), else the
// one the system associates; the opening itself runs on the process-wide worker pool.
#pragma once

#include <functional>

#include "core/csWorkerThreadPool.h"
#include "platform/rtl/Classes.h"

class TShellThreadJob : public TWorkerThreadJob {
 public:
  TShellThreadJob(const AnsiString& AProgram, const AnsiString& AFileName, const AnsiString& AOperation)
      : Program(AProgram), FileName(AFileName), Operation(AOperation) {}
  AnsiString ClassName() const override { return "TShellThreadJob"; }
  void Execute() override;

  AnsiString Program;  // empty: the shell chooses
  AnsiString FileName;
  AnsiString Operation;
};

// What ShellOpen did with a request.
enum : Byte {
  soHandedToWorker = 0,
  soCancelled = 1,  // the user cancelled the choice of a program
  soNotOpened = 2,  // refused target, or no pool
};

// Lets the application offer its own choice of programs. Programs holds those listed for
// Ext; the hook may change it and Program. True keeps the list's new content for Ext,
// false cancels the opening.
using TProgramChooserHook = std::function<bool(
    TStrings* Programs, const AnsiString& Ext, AnsiString& Program,
    const std::function<bool(const AnsiString& Path)>& OpenFolderAndSelect, const AnsiString& FileName)>;
extern TProgramChooserHook ProgramChooserHook;

// The process-wide pool (1 to 5 workers); nullptr outside Initialize/Finalize.
TWorkerThreadPool* ShellPool();

Byte ShellOpen(const AnsiString& Operation, const AnsiString& FileName, bool Ask);
Byte ShellOpenJob(const AnsiString& Operation, const AnsiString& FileName, bool Ask);
// With RightCtrlRule the user is asked only while the right Ctrl key is held.
// Refused (when given) is set when the listed program may not start (see below); Program
// is then empty.
void ResolveProgramForFile(const AnsiString& FileName, bool& Cancel, bool Ask, AnsiString& Program,
                           bool RightCtrlRule, bool* Refused = nullptr);
void AskProgramForFile(const AnsiString& FileName, bool& Cancel, bool Ask, AnsiString& Program,
                       bool RightCtrlRule);
// True for web and e-mail addresses.
bool IsURL(const AnsiString& Text);
// A target that must not be opened from a link: quotes or control characters in it, a
// scheme other than "http://", "https://" and "mailto:", or a file (judged by the name the
// system will use) whose opening runs code: PATHEXT, a fixed list of such types, and every
// type whose association runs the file itself or follows a shortcut.
bool IsRefusedShellTarget(const AnsiString& FileName);
// The name the system uses for a file target: the full path, "." and ".." resolved, "/" as
// "\", trailing dots and blanks dropped. Empty for a name that cannot be judged: quotes or
// control characters, a device name ("\\?\", "\\.\"), a stream ("name::$DATA").
AnsiString ShellTargetName(const AnsiString& FileName);
// The list "OpenFileEx.txt" lies where every local user may write. A listed program starts
// only when neither the list, nor the program, nor the program's folder can be written by
// another user; else the opening is refused (status 2) and logged.
// The security of a file or folder as SDDL text (owner and DACL); empty when it cannot be
// read. Tests replace FileSecurityProc; nullptr restores the system's answer.
using TFileSecurityProc = std::function<AnsiString(const AnsiString& Path)>;
extern TFileSecurityProc FileSecurityProc;
AnsiString FileSecurityText(const AnsiString& Path);
// True unless the SDDL shows that only this user, SYSTEM, the administrators and the
// installer may change the object: an owner of that set, a DACL, and no allowing entry
// with write, delete or security rights for anybody else. Unreadable security counts as
// writable.
bool SecurityLetsOthersWrite(const AnsiString& Sddl);
// Where refusals are written; OutputDebugString unless replaced.
extern std::function<void(const AnsiString& Line)> ShellLogProc;
// "<client root>\OpenFileEx.txt", moving an old list from "PLUGINS\" of the program's folder.
AnsiString OpenFileExListPath();
AnsiString StripQuotes(const AnsiString& Text);
AnsiString FileExtLower(const AnsiString& FileName);
AnsiString FindExecutableFor(const AnsiString& FileName);
// Starts Program with FileName as its one argument, shown normally, without waiting and
// without a shell. False when it could not be started.
bool StartProgramWithFile(const AnsiString& Program, const AnsiString& FileName);
bool OpenFolderAndSelect(const AnsiString& Path);

namespace uShellEx {
// Makes the pool; Finalize shuts it down.
void Initialize();
void Finalize();
}  // namespace uShellEx
