#include "core/uShellEx.h"

#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "core/UFileTools.h"
#include "core/UProcessTools.h"
#include "core/Ustrutils.h"
#include "platform/rtl/FileNames.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Process.h"
#include "platform/win/Shell.h"

TProgramChooserHook ProgramChooserHook;
TFileSecurityProc FileSecurityProc;
std::function<void(const AnsiString& Line)> ShellLogProc;

namespace {

TWorkerThreadPool* g_pool = nullptr;

const char kListName[] = "OpenFileEx.txt";
const char* const kUrlPrefixes[] = {"http:", "https:", "ftp:",    "telnet:", "gopher:", "prospero:",
                                    "nntp:", "wais:",  "mailto:", "news:",   "www.",    "ftp."};
// Besides PATHEXT: files whose opening runs code, installs something, or follows a
// target elsewhere rather than showing a document.
const char* const kRunnableExtensions[] = {".com",
                                           ".exe",
                                           ".bat",
                                           ".cmd",
                                           ".vbs",
                                           ".vbe",
                                           ".js",
                                           ".jse",
                                           ".wsf",
                                           ".wsh",
                                           ".msc",
                                           ".cpl",
                                           ".msi",
                                           ".msp",
                                           ".mst",
                                           ".reg",
                                           ".jar",
                                           ".chm",
                                           ".hta",
                                           ".application",
                                           ".appref-ms",
                                           ".settingcontent-ms",
                                           ".scf",
                                           ".url",
                                           ".lnk",
                                           ".pif",
                                           ".scr",
                                           ".ws",
                                           ".wsc",
                                           ".sct",
                                           ".vb",
                                           ".website",
                                           ".library-ms",
                                           ".search-ms",
                                           ".searchconnector-ms",
                                           ".diagcab",
                                           ".appx",
                                           ".appxbundle",
                                           ".msix",
                                           ".msixbundle",
                                           ".appinstaller",
                                           ".xbap",
                                           ".gadget",
                                           ".inf",
                                           ".ins",
                                           ".isp",
                                           ".ps1",
                                           ".psm1"};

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

namespace {

// A value of a file-type key: the user's own classes first, then the machine's (the view
// the shell has of them). Empty when there is none.
AnsiString ClassesValue(const AnsiString& key, const wchar_t* value = nullptr) {
  const std::wstring path = L"Software\\Classes\\" + ToWidePath(key);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueW(root, path.c_str(), value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                     buffer, &size) == ERROR_SUCCESS)
      return FromWidePath(buffer);
  }
  return "";
}

bool ClassesValueExists(const AnsiString& key, const wchar_t* value) {
  const std::wstring path = L"Software\\Classes\\" + ToWidePath(key);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (RegGetValueW(root, path.c_str(), value, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      return true;
  return false;
}

// The system's association makes the file run itself ("%1" as the program) or follow a
// shortcut.
bool AssociationRunsTheFile(const AnsiString& ext) {
  const AnsiString type = Trim(ClassesValue(ext));
  if (type.empty()) return false;
  if (ClassesValueExists(type, L"IsShortcut")) return true;
  // The default verb and "open".
  for (const AnsiString& verb : {Trim(ClassesValue(type + "\\shell")), AnsiString("open")}) {
    if (verb.empty()) continue;
    const AnsiString command = TrimLeft(ClassesValue(type + "\\shell\\" + verb + "\\command"));
    if (StartsWithText(command, "\"%1\"") || StartsWithText(command, "%1")) return true;
  }
  return false;
}

bool IsRunnableExtension(const AnsiString& ext) {
  if (ext.empty() || ext == ".") return false;
  for (const char* runnable : kRunnableExtensions)
    if (ext == runnable) return true;
  const AnsiString list = ";" + AnsiLowerCase(PathExtensions()) + ";";
  return Pos(";" + ext + ";", list) > 0 || AssociationRunsTheFile(ext);
}

// "scheme:" of a link (two or more characters, so that a drive letter is none); empty
// for a file name.
AnsiString LinkScheme(const AnsiString& text) {
  size_t i = 0;
  while (i < text.size() &&
         (IsCharAlphaNumericA(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
    ++i;
  if (i < 2 || i >= text.size() || text[i] != ':' || !IsCharAlphaA(text[0])) return "";
  return AnsiLowerCase(text.substr(0, i + 1));
}

bool IsAbsoluteName(const AnsiString& name) {
  if (name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
  return name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
}

AnsiString FullPathOf(const AnsiString& name) {
  const std::wstring wide = ToWidePath(name);
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n == 0 || n >= buffer.size()) return "";
  buffer.resize(n);
  return FromWidePath(buffer.c_str());
}

AnsiString LongPathOf(const AnsiString& path) {
  const std::wstring wide = ToWidePath(path);
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetLongPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return path;
  buffer.resize(n);
  return FromWidePath(buffer.c_str());
}

bool FileRuns(const AnsiString& path) { return IsRunnableExtension(AnsiLowerCase(ExtractFileExt(path))); }

}  // namespace

AnsiString ShellTargetName(const AnsiString& FileName) {
  if (FileName.empty()) return "";
  for (char c : FileName)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "";
  AnsiString name = FileName;
  for (char& c : name)
    if (c == '/') c = '\\';
  // Device names skip the system's own clean-up of the name.
  if (StartsWithText(name, "\\\\?\\") || StartsWithText(name, "\\\\.\\") || StartsWithText(name, "\\??\\"))
    return "";
  AnsiString full = FullPathOf(name);
  // The system drops trailing dots and blanks of a name.
  while (!full.empty() && (full.back() == '.' || full.back() == ' ') && full.size() > 3) full.pop_back();
  if (full.empty()) return "";
  // A colon beyond the drive names a stream of the file ("::$DATA" is the file itself).
  if (full.find(':', 2) != AnsiString::npos) return "";
  return full;
}

bool IsRefusedShellTarget(const AnsiString& FileName) {
  for (char c : FileName) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) return true;
  }
  const AnsiString scheme = LinkScheme(FileName);
  if (!scheme.empty()) {
    // Only web pages and mail; every other scheme hands the text to some handler.
    return !((scheme == "http:" || scheme == "https:") && StartsWithText(FileName, scheme + "//")) &&
           scheme != "mailto:";
  }
  const AnsiString full = ShellTargetName(FileName);
  if (full.empty()) return true;
  const bool exists = FileExists(full) || DirectoryExists(full);
  // A short name ("SETTIN~1.SET") opens as the type of its long name.
  if (FileRuns(full) || (exists && FileRuns(LongPathOf(full)))) return true;
  if (!ExtractFileExt(full).empty() || exists) return false;
  // A name without extension that is not there: the shell searches the program path for a
  // relative one, and tries the program extensions beside an absolute one.
  if (!IsAbsoluteName(FileName)) return true;
  for (const char* runnable : kRunnableExtensions)
    if (FileExists(full + runnable)) return true;
  const AnsiString list = PathExtensions() + ";";
  for (size_t start = 0, end; (end = list.find(';', start)) != AnsiString::npos; start = end + 1)
    if (end > start && FileExists(full + list.substr(start, end - start))) return true;
  return false;
}

namespace {

// This user, SYSTEM, the administrators, the installer, and the object's owner as a
// principal (which must itself be one of them).
bool IsTrustedSid(PSID sid, const std::vector<uint8_t>& self) {
  if (!self.empty() && GetLengthSid(sid) == self.size() && EqualSid(sid, const_cast<uint8_t*>(self.data())))
    return true;
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return false;
  const std::wstring s = text;
  LocalFree(text);
  return s == L"S-1-5-18" || s == L"S-1-5-32-544" || s == L"S-1-3-4" ||
         s == L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
}

void LogShell(const AnsiString& line) {
  if (ShellLogProc) {
    ShellLogProc(line);
    return;
  }
  OutputDebugStringW(ToWidePath(line).c_str());
}

}  // namespace

AnsiString FileSecurityText(const AnsiString& Path) {
  if (FileSecurityProc) return FileSecurityProc(Path);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(ToWidePath(Path).c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                            nullptr, &sd) != ERROR_SUCCESS)
    return "";
  wchar_t* text = nullptr;
  AnsiString result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = FromWidePath(text);
    LocalFree(text);
  }
  LocalFree(sd);
  return result;
}

bool SecurityLetsOthersWrite(const AnsiString& Sddl) {
  if (Sddl.empty()) return true;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ToWidePath(Sddl).c_str(), SDDL_REVISION_1, &sd,
                                                            nullptr))
    return true;
  const std::vector<uint8_t> self = ProcessUserSid(GetCurrentProcess());
  // Rights that change the object or what it holds: write and append data (add a file or
  // a folder to a folder), delete it or its children, change its security or owner.
  const ACCESS_MASK writing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                              WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
  bool others = false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  // The owner may always rewrite the DACL.
  if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner || !IsTrustedSid(owner, self))
    others = true;
  if (!others && (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || !dacl))
    others = true;
  for (DWORD i = 0; !others && i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) {
      others = true;
      break;
    }
    // Entries only handed down to new children, and denials, give nobody a right here.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
        header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE || header->AceType == SYSTEM_AUDIT_ACE_TYPE ||
        header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
      continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      others = true;  // a kind of entry this check does not read
      break;
    }
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if ((ace->Mask & writing) != 0 && !IsTrustedSid(&ace->SidStart, self)) others = true;
  }
  LocalFree(sd);
  return others;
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
                           bool RightCtrlRule, bool* Refused) {
  Program = "";
  Cancel = false;
  if (Refused) *Refused = false;
  if (IsURL(FileName)) return;
  const AnsiString listPath = OpenFileExListPath();
  if (FileExists(listPath)) {
    auto list = NewProgramList();
    LoadStringListRetry(list.get(), listPath);
    const AnsiString ext = FileExtLower(FileName);
    const AnsiString listed = Trim(list->GetValue(ext));
    // The list is shared between users: only a program that is really there counts, and
    // only while no other user can have chosen it: not through the list, nor by putting
    // another program (or a library it loads) in its place.
    if (IsAbsolutePath(listed) && FileExists(listed) && !DirectoryExists(listed)) {
      for (const AnsiString& path :
           {listPath, listed, ExcludeTrailingPathDelimiter(ExtractFilePath(listed))}) {
        if (!SecurityLetsOthersWrite(FileSecurityText(path))) continue;
        LogShell("OpenFileEx.txt: " + listed + " for " + ext + " not started: " + path +
                 " can be written by other users");
        if (Refused) *Refused = true;
        return;
      }
      Program = listed;
    }
  }
  if (Program.empty()) Program = FindExecutableFor(FileName);
  AskProgramForFile(FileName, Cancel, Ask, Program, RightCtrlRule);
}

Byte ShellOpenJob(const AnsiString& Operation, const AnsiString& FileName, bool Ask) {
  const AnsiString name = StripQuotes(FileName);
  if (IsRefusedShellTarget(name)) return soNotOpened;
  bool cancel = false;
  AnsiString program;
  bool refused = false;
  ResolveProgramForFile(name, cancel, Ask, program, true, &refused);
  if (refused) return soNotOpened;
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
