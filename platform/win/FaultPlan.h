// The fault-injection build (configured with -DGLAS_FAULTS=ON; for tests only, never
// shipped). The file functions of platform/win (OpenFileHandle, WriteFileHandle,
// FlushFileHandle, ReplaceFileWith, RenameFile, DeleteFile) and operator new ask the plan
// before they act; the plan comes from the environment when the process first asks. In the
// normal build the macros below are empty and nothing of this unit is compiled.
//
// Environment
//   GLAS_FAULT_PLAN   the rules, separated by ';' or line breaks; "@NAME" reads them from the
//                     file NAME. Unset or empty: no faults.
//   GLAS_FAULT_LOG    a file to which one line is appended per event (created when missing):
//                       fault <op> <subject> <result>       a rule fired
//                       pause <point> <file> <pid>           a pause point was reached
//                       msgbox <caption>|<text>             a message box, answered (see below)
//                     Line breaks in texts are written as \r and \n.
//   GLAS_SUITE_LOG    a file to which one line is appended per suite message:
//                       queued <size> <fnv1a-32 of the bytes as 8 hex digits>
//                       sent <size> <fnv1a-32>
//   GLAS_FAULT_MSGBOX "show" shows message boxes after logging them; otherwise, while
//                     GLAS_FAULT_LOG is set, each box is logged and answered without being
//                     shown: IDOK where it has an OK button, else its first (default) button.
//                     Every box goes through here: ShowMessage, MessageDlg, the application's
//                     error box and the module's own boxes (look/zq: ShowMessageBox, AskYesNo
//                     and AskText, answered with their OK button, mrOk).
//
// Rules:   <op> <pattern> <nth> <result>
//   op       create   a file opened for writing or made (OpenFileHandle)
//            open     a file opened for reading only (OpenFileHandle)
//            write    WriteFileHandle (the subject is the file the handle is open on)
//            flush    FlushFileHandle
//            replace  ReplaceFileWith and RenameFile (the subject is the target name)
//            delete   DeleteFile
//            alloc    operator new inside a named allocation scope (the subject is the scope)
//            pause    a pause point (the subject is "<point>:<file>")
//   pattern  wildcards over the subject, case-insensitive: '*' any run, '?' one character.
//            File subjects are full names (as the process sees them under Wine: a drive
//            letter, backslashes), so begin file patterns with "*\". Write "quoted" patterns
//            when they hold blanks.
//   nth      which matching calls fail, counted per rule from 1: "3" the third only, "3+"
//            the third and every later one, "*" every one.
//   result   ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT (the call fails with
//            that code), SHORT (write: half the bytes are written and reported, and every
//            later matching write fails with ERROR_DISK_FULL), BAD_ALLOC (alloc: throws
//            std::bad_alloc), WAIT (pause).
//   Example: write *\~*.tmp 1 SHORT; replace *\12.CALC * ERROR_ACCESS_DENIED
//
// Allocation scopes: every save of a whole file through the replacing save runs in the
// scope "save:<full target name>", the write-back into the shared order map (the base
// form's WriteResult and WriteMap) in "map-write"; GLAS_FAULT_SCOPE("name") opens one for its
// block.
//
// Pause points (named by GLAS_FAULT_PAUSE(point, file)); each replacing save has
//   save-created   the temporary file beside the target is made, nothing written yet
//   save-written   the temporary file is written, flushed and closed; the target untouched
//   save-replaced  the temporary file has taken the target's place
// Protocol: at a point matched by a pause rule the process appends "pause <point> <file>
// <pid>" to GLAS_FAULT_LOG, sets the manual-reset event "Local\GlasFaultPaused-<pid>" and
// waits for the event "Local\GlasFaultResume-<pid>" without limit. A test kills it there
// (TerminateProcess) or sets the resume event to let it go on.
//
// The INI engine's retry time (TFileStreamEx::RetryTimeout) is 1 s in this build.
#pragma once

#ifdef GLAS_FAULTS

#include <cstdint>
#include <string>
#include <vector>

namespace faults {

enum class TFaultOp { Create, Open, Write, Flush, Replace, Delete, Alloc, Pause };

enum class TFaultResult { DiskFull, AccessDenied, WriteProtect, Short, BadAlloc, Wait };

struct TFaultRule {
  TFaultOp Op = TFaultOp::Create;
  std::string Pattern;
  int Nth = 1;
  bool AndLater = false;
  TFaultResult Result = TFaultResult::DiskFull;
  int Calls = 0;  // matching calls so far
  bool ShortDone = false;
};

// Parses the rules; throws std::invalid_argument naming the rule that is not understood.
std::vector<TFaultRule> ParseFaultPlan(const std::string& text);
// Case-insensitive wildcard match ('*', '?').
bool WildcardMatch(const std::string& pattern, const std::string& subject);
// The system error code of a result (0 for SHORT, BAD_ALLOC and WAIT).
uint32_t ErrorOfResult(TFaultResult result);
const char* OpName(TFaultOp op);
const char* ResultName(TFaultResult result);

// The process's plan. SetFaultPlan replaces it (and the environment's) for in-process tests;
// an empty text lifts every fault.
void SetFaultPlan(const std::string& text);

// What the seam asks: 0 to go on, else the error code the call fails with (and a "fault"
// line is logged). For writes, *allowed (when given) receives how many of the bytes may be
// written first; it is the whole count unless the answer is a short write (error 0 then).
uint32_t FileFault(TFaultOp op, const std::string& subject);
uint32_t WriteFault(const std::string& subject, uint32_t count, uint32_t* allowed);

// A pause point: returns at once unless a pause rule matches "<point>:<file>".
void PausePoint(const char* point, const std::string& file);

// Appends a line to GLAS_FAULT_LOG / GLAS_SUITE_LOG (nothing when unset).
void LogLine(const std::string& line);
void LogSuiteMessage(const char* what, const void* data, uint32_t size);

// A message box through the seam: logged; answered without showing (returns the answer)
// or to be shown (returns 0).
int MessageBoxAnswer(const std::string& caption, const std::string& text, uint32_t flags);

// While one lives, the current thread's allocations are not counted nor failed: the seam's
// own work is not the program's.
class TSeamWork {
 public:
  TSeamWork();
  ~TSeamWork();
  TSeamWork(const TSeamWork&) = delete;
  TSeamWork& operator=(const TSeamWork&) = delete;

 private:
  bool outer_;
};

// An allocation scope for the current thread; scopes nest, the innermost names the subject.
class TAllocScope {
 public:
  explicit TAllocScope(const std::string& name);
  ~TAllocScope();
  TAllocScope(const TAllocScope&) = delete;
  TAllocScope& operator=(const TAllocScope&) = delete;

 private:
  const char* outer_;
  std::string name_;
};

}  // namespace faults

#define GLAS_FAULT_CONCAT2(a, b) a##b
#define GLAS_FAULT_CONCAT(a, b) GLAS_FAULT_CONCAT2(a, b)
#define GLAS_FAULT_SCOPE(name) ::faults::TAllocScope GLAS_FAULT_CONCAT(glasFaultScope, __LINE__)(name)
#define GLAS_FAULT_PAUSE(point, file) ::faults::PausePoint(point, file)

#else

#define GLAS_FAULT_SCOPE(name) ((void)0)
#define GLAS_FAULT_PAUSE(point, file) ((void)0)

#endif
