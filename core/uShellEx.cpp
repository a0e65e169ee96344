#include "core/uShellEx.h"

#include <windows.h>

#include <memory>

#include "core/UFileTools.h"
#include "core/Ustrutils.h"
#include "platform/rtl/FileNames.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "platform/win/Shell.h"

TProgramChooserHook ProgramChooserHook;

namespace {

TWorkerThreadPool* g_pool = nullptr;

const char kListName[] = "OpenFileEx.txt";
const char* const kUrlPrefixes[] = {"http:", "https:", "ftp:",    "telnet:", "gopher:", "prospero:",
                                    "nntp:", "wais:",  "mailto:", "news:",   "www.",    "ftp."};
// Besides PATHEXT: files the shell runs or follows rather than shows.
const char* const kRunnableExtensions[] = {".lnk", ".scr", ".pif", ".hta", ".url"};

bool StartsWithText(const AnsiString& text, const AnsiString& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsAbsolutePath(const AnsiString& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return true;
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

std::unique_ptr<TStringListEx> NewProgramList() {
  auto list = std::make_unique<TStringListEx>();
  list->SetNameValueSeparator('=');
  return list;
}

AnsiString PathExtensions() {
  wchar_t buffer[2048];
  const DWORD length = GetEnvironmentVariableW(L"PATHEXT", buffer, 2048);
  if (length == 0 || length >= 2048) return ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";
  return FromWidePath(buffer);
}

}  // namespace

TWorkerThreadPool* ShellPool() { return g_pool; }

AnsiString StripQuotes(const AnsiString& Text) {
  if (Text.size() > 2 && Text.front() == '"' && Text.back() == '"') return Text.substr(1, Text.size() - 2);
  return Text;
}

AnsiString FileExtLower(const AnsiString& FileName) {
  return AnsiLowerCase(ExtractFileExt(StripQuotes(FileName)));
}

bool IsURL(const AnsiString& Text) {
  for (const char* prefix : kUrlPrefixes)
    if (StartsWithText(Text, prefix)) return true;
  return Pos("@", Text) > 0 && Pos(":\\", Text) == 0;
}

bool IsRefusedShellTarget(const AnsiString& FileName) {
  for (char c : FileName) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) return true;
  }
  if (StartsWithText(FileName, "http://") || StartsWithText(FileName, "https://") ||
      StartsWithText(FileName, "mailto:"))
    return false;
  if (Pos("://", FileName) > 0) return true;
  // The system ignores trailing dots and blanks of a file name.
  AnsiString name = FileName;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  const AnsiString ext = AnsiLowerCase(ExtractFileExt(name));
  if (ext.empty()) return false;
  for (const char* runnable : kRunnableExtensions)
    if (ext == runnable) return true;
  const AnsiString list = ";" + AnsiLowerCase(PathExtensions()) + ";";
  return Pos(";" + ext + ";", list) > 0;
}

AnsiString OpenFileExListPath() {
  const AnsiString path = ClientRootFolder() + kListName;
  const AnsiString old = ExeFolder() + "PLUGINS\\" + kListName;
  if (FileExists(old)) {
    if (CopyFileRetry(old, path)) DeleteFileIfExists(old);
  }
  return path;
}

AnsiString FindExecutableFor(const AnsiString& FileName) {
  AnsiString program;
  if (ShellFace().AssociatedProgram(StripQuotes(FileName), program) <= 32) return "";
  return Trim(program);
}

bool StartProgramWithFile(const AnsiString& Program, const AnsiString& FileName) {
  TChildProcess process;
  TProcessStartOptions options;
  options.ShowWindow = SW_SHOWNORMAL;
  return process.Start(Program, {FileName}, options);
}

bool OpenFolderAndSelect(const AnsiString& Path) { return ShellFace().OpenFolderAndSelect(Path); }

void AskProgramForFile(const AnsiString& FileName, bool& Cancel, bool Ask, AnsiString& Program,
                       bool RightCtrlRule) {
  if (!Ask) return;
  if (RightCtrlRule && (GetKeyState(VK_RCONTROL) & 0x8000) == 0) return;
  const AnsiString ext = FileExtLower(FileName);
  const AnsiString listPath = OpenFileExListPath();
  auto list = NewProgramList();
  if (ProgramChooserHook) {
    if (FileExists(listPath)) LoadStringListRetry(list.get(), listPath);
    TStringList programs;
    for (int i = 0; i < list->Count(); ++i)
      if (list->CompareNames(list->ExtractName(list->Strings(i)), ext) == 0)
        programs.Add(list->ValueFromIndex(i));
    if (!ProgramChooserHook(&programs, ext, Program, OpenFolderAndSelect, StripQuotes(FileName))) {
      Cancel = true;
      return;
    }
    for (int i = list->Count() - 1; i >= 0; --i)
      if (list->CompareNames(list->ExtractName(list->Strings(i)), ext) == 0) list->Delete(i);
    for (int i = 0; i < programs.Count(); ++i) list->Add(ext + "=" + programs.Strings(i));
    SaveStringListRetry(list.get(), listPath);
    return;
  }
  TOpenDialog dialog(nullptr);
  dialog.SetFilter("Ausführbare Dateien|*.exe;*.com;*.bat|Alle Dateien|*.*");
  dialog.SetFileName(FindExecutableFor(FileName));
  if (dialog.FileName().empty()) dialog.SetInitialDir(ExtractFilePath(Program));
  if (!dialog.Execute()) {
    Cancel = true;
    return;
  }
  Program = dialog.FileName();
  // A file without an extension has no line of its own to keep the choice in.
  if (ext.empty()) return;
  if (FileExists(listPath)) LoadStringListRetry(list.get(), listPath);
  list->SetValue(ext, Program);
  SaveStringListRetry(list.get(), listPath);
}

void ResolveProgramForFile(const AnsiString& FileName, bool& Cancel, bool Ask, AnsiString& Program,
                           bool RightCtrlRule) {
  Program = "";
  Cancel = false;
  if (IsURL(FileName)) return;
  const AnsiString listPath = OpenFileExListPath();
  if (FileExists(listPath)) {
    auto list = NewProgramList();
    LoadStringListRetry(list.get(), listPath);
    const AnsiString listed = Trim(list->GetValue(FileExtLower(FileName)));
    // The list is shared between users: only a program that is really there counts.
    if (IsAbsolutePath(listed) && FileExists(listed) && !DirectoryExists(listed)) Program = listed;
  }
  if (Program.empty()) Program = FindExecutableFor(FileName);
  AskProgramForFile(FileName, Cancel, Ask, Program, RightCtrlRule);
}

Byte ShellOpenJob(const AnsiString& Operation, const AnsiString& FileName, bool Ask) {
  const AnsiString name = StripQuotes(FileName);
  if (IsRefusedShellTarget(name)) return soNotOpened;
  bool cancel = false;
  AnsiString program;
  ResolveProgramForFile(name, cancel, Ask, program, true);
  if (cancel) return soCancelled;
  if (!g_pool) return soNotOpened;
  g_pool->AddJob(new TShellThreadJob(program, name, Operation));
  return soHandedToWorker;
}

Byte ShellOpen(const AnsiString& Operation, const AnsiString& FileName, bool Ask) {
  return ShellOpenJob(Operation, FileName, Ask);
}

void TShellThreadJob::Execute() {
  try {
    const AnsiString name = StripQuotes(FileName);
    if (Program.empty()) {
      // The name is one item for the shell, not a command line: it goes unquoted.
      ShellFace().Execute(GetForegroundWindow(), Operation, name, "", "", SW_SHOWNORMAL);
    } else {
      StartProgramWithFile(Program, name);
    }
  } catch (...) {
    // Nothing is reported of a file that could not be opened.
  }
}

namespace uShellEx {

void Initialize() {
  if (!g_pool) g_pool = new TWorkerThreadPool(1, 5);
}

void Finalize() {
  delete g_pool;
  g_pool = nullptr;
}

}  // namespace uShellEx
