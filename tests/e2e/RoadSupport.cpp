// Helpers of the end-to-end tests: processes, windows, files and the host program.
#include "tests/e2e/RoadSupport.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include "platform/rtl/FileNames.h"
#include "platform/win/Process.h"

namespace e2e {

std::wstring Wide(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

AnsiString Narrow(const std::wstring& s) { return WideToAnsi(WideString(s.begin(), s.end())); }

AnsiString WindowsPath(AnsiString path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

AnsiString BinFolder() { return WindowsPath(GLAS_BIN_DIR) + "\\"; }

size_t LineCount(const AnsiString& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

AnsiString ReadWholeFile(const AnsiString& path) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return AnsiString();
  AnsiString text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(f);
  return text;
}

bool SuitePipeServed() { return WaitNamedPipeW(L"\\\\.\\pipe\\KexonPipeServer001", 1) != 0; }

// When a process was created, 0 when it cannot be asked.
ULONGLONG ProcessCreated(DWORD Id) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (!p) return 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  ULONGLONG tick = 0;
  if (GetProcessTimes(p, &created, &exited, &kernel, &user)) {
    tick = (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  }
  CloseHandle(p);
  return tick;
}

// The processes a running process has started. Process ids are soon used again, so a
// process that names ParentId as its parent but is older than the parent was started by
// an earlier process of the same id and is not counted.
std::vector<DWORD> ChildProcesses(DWORD ParentId) {
  std::vector<DWORD> ids;
  const ULONGLONG parentCreated = ProcessCreated(ParentId);
  if (parentCreated == 0) return ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != ParentId || entry.th32ProcessID == ParentId) continue;
    const ULONGLONG created = ProcessCreated(entry.th32ProcessID);
    if (created != 0 && created >= parentCreated) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

AnsiString ProcessImage(DWORD Id) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (!p) return AnsiString();
  wchar_t buffer[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  AnsiString image;
  if (QueryFullProcessImageNameW(p, 0, buffer, &size)) image = Narrow(std::wstring(buffer, size));
  CloseHandle(p);
  return image;
}

void EndProcess(DWORD Id) {
  if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, Id)) {
    TerminateProcess(p, 9);
    WaitForSingleObject(p, 5000);
    CloseHandle(p);
  }
}

// Ends every process whose program lies in Folder and waits for it.
void EndProcessesFrom(const AnsiString& Folder) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const AnsiString prefix = UpperCase(Folder);
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    if (UpperCase(ProcessImage(entry.th32ProcessID)).rfind(prefix, 0) != 0) continue;
    EndProcess(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
}

// Removes Folder (ends in '\\') with everything in it.
void RemoveFolderTree(const AnsiString& Folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Wide(Folder + "*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const AnsiString name = Narrow(data.cFileName);
      if (name == "." || name == "..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolderTree(Folder + name + "\\");
      else
        DeleteFileW(Wide(Folder + name).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(Wide(Folder).c_str());
}

// The visible top-level windows of a process.
std::vector<HWND> ProcessWindows(DWORD Id) {
  struct Search {
    DWORD id;
    std::vector<HWND> found;
  } search{Id, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == s->id && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

AnsiString WindowText(HWND w) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
    return "<keine Antwort>";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      2000, &copied);
  text.resize(copied);
  return Narrow(text);
}

HWND ChildWithText(HWND Parent, const AnsiString& Text) {
  struct Search {
    const AnsiString& text;
    HWND found;
  } search{Text, nullptr};
  EnumChildWindows(
      Parent,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (WindowText(w) != s->text) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void ClickOnScreen(HWND Window, POINT Client) {
  SetForegroundWindow(GetAncestor(Window, GA_ROOT));
  ClientToScreen(Window, &Client);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  in[0].mi.dx = static_cast<LONG>((Client.x * 65535LL + (w - 1) / 2) / std::max(1, w - 1));
  in[0].mi.dy = static_cast<LONG>((Client.y * 65535LL + (h - 1) / 2) / std::max(1, h - 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

// The caption of the module's main window; "<kein Fenster>" while it has none.
AnsiString ModuleCaption(DWORD ModuleId) {
  const std::vector<HWND> windows = ProcessWindows(ModuleId);
  return windows.empty() ? AnsiString("<kein Fenster>") : WindowText(windows[0]);
}

// Heartbeats since the last message of Kind (all of them when there is none).
size_t HeartbeatsSince(const std::vector<Received>& r, Integer Kind) {
  size_t n = 0;
  for (const Received& x : r) {
    if (x.Message.Kind == Kind)
      n = 0;
    else if (x.Message.Kind == SUITEMSG_ALIVE)
      ++n;
  }
  return n;
}

THostProgram::~THostProgram() {
  if (process_) {
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1002);
    CloseHandle(process_);
  }
  if (readEnd_) CloseHandle(readEnd_);
}

bool THostProgram::Start(const std::vector<AnsiString>& Args) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring command = Wide(BuildCommandLine(BinFolder() + "glashost.exe", Args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  CloseHandle(pi.hThread);
  readEnd_ = readEnd;
  process_ = pi.hProcess;
  processId_ = pi.dwProcessId;
  return true;
}

// Programs the host starts may hold the pipe's other end: what is there is read, without
// waiting for the end of the pipe.
void THostProgram::Drain() {
  DWORD available = 0;
  while (readEnd_ && PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    std::string chunk(available, '\0');
    DWORD n = 0;
    if (!ReadFile(readEnd_, chunk.data(), available, &n, nullptr)) return;
    pending_.append(chunk, 0, n);
  }
  for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
    // The program prints UTF-8, so that a terminal shows the rows' umlauts.
    AnsiString line = Utf8ToAnsi(pending_.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Lines.push_back(line);
  }
}

bool THostProgram::WaitFor(ULONGLONG Ms) {
  const ULONGLONG start = GetTickCount64();
  bool ended = false;
  while (!ended && GetTickCount64() - start < Ms) {
    ended = WaitForSingleObject(process_, 20) == WAIT_OBJECT_0;
    Drain();
  }
  Drain();
  if (ended && !pending_.empty()) {
    pending_ += '\n';
    Drain();
  }
  return ended;
}

DWORD THostProgram::ExitStatus() const {
  DWORD status = 1002;
  if (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &status);
  return status;
}

void THostProgram::Kill() {
  if (!process_) return;
  TerminateProcess(process_, 9);
  WaitForSingleObject(process_, 5000);
}

AnsiString THostProgram::LineStarting(const AnsiString& Prefix) const {
  for (const AnsiString& line : Lines)
    if (line.rfind(Prefix, 0) == 0) return line.substr(Prefix.size());
  return AnsiString();
}

DWORD RunHostProgram(const std::vector<AnsiString>& Args, std::vector<AnsiString>& Lines,
                     std::vector<AnsiString>* MapLines, std::vector<AnsiString>* UserLines) {
  THostProgram host;
  if (!host.Start(Args)) return 1001;
  if (!host.WaitFor(60000)) return 1002;
  for (const AnsiString& line : host.Lines) {
    if (line.rfind("kind=", 0) == 0)
      Lines.push_back(line);
    else if (MapLines && (line.rfind("map: ", 0) == 0 || line.rfind("row: ", 0) == 0))
      MapLines->push_back(line);
    else if (UserLines && line.rfind("user: ", 0) == 0)
      UserLines->push_back(line);
  }
  return host.ExitStatus();
}

// The rows of the demo pages as they come back (the demo settings replace the document's
// rows), each a line of the position-row text.
const std::vector<AnsiString> kDemoRowsBack = {
    "\"* \",\"\",\"2\",\"St\xFC"
    "ck\",\"Floatglas klar 4 "
    "mm\",\"\",\"\",\"\",\"FL-4\",\"22,00\",\"19,00\",\"\",\"\",\"2\",\"\",\"\",\"\",",
    "\"* \",\"\",\"1\",\"St\xFC"
    "ck\",\"Kante poliert 6 "
    "mm\",\"\",\"\",\"\",\"KA-P6\",\"18,00\",\"19,00\",\"\",\"\",\"48\",\"\",\"\",\"\",",
    "\"t\",\"\",\"2\",\"\",\"Nicht "
    "festgelegt\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Ma\xDF"
    "e: Breite:1000 mm H\xF6"
    "he:500 mm%c%nFl\xE4"
    "che: 0,50 m\xB2"
    "%c%nGesamtfl\xE4"
    "che: 1,00 m\xB2"
    "%c%nLfd. Meter: 6,00 m%c%nFloatglas klar 4 mm%c%nKanten ges\xE4"
    "umt, nach DIN EN 572-2%c%n%c%n%c%nKante poliert 6 mm: Kantenbearbeitung poliert f\xFC"
    "r Glasdicke 6 mm     %c%n\",",
    "\"* \",\"\",\"1\",\"St\xFC"
    "ck\",\"ESG klar 4 mm\",\"\",\"\",\"\",\"ESG-4\",\"70,00\",\"19,00\",\"\",\"\",\"13\",\"\",\"\",\"\",",
    "\"* \",\"\",\"2\",\"Stk\",\"Silikon "
    "transparent\",\"\",\"\",\"\",\"ZU-SIL\",\"15,00\",\"19,00\",\"\",\"\",\"67\",\"\",\"\",\"\",",
    "\"  \",\"\",\"1\",\" "
    "\",\"Rabatt\",\"\",\"\",\"\",\"\",\"-10,00\",\"19,00\",\"\",\"\",\"\",\"\",\"\",\"\",",
    "\"t\",\"\",\"1\",\"\",\"Nicht "
    "festgelegt\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Ma\xDF"
    "e: Breite:1000 mm H\xF6"
    "he:1000 mm%c%nFl\xE4"
    "che: 1,00 m\xB2"
    "%c%nGesamtfl\xE4"
    "che: 1,00 m\xB2"
    "%c%nLfd. Meter: 4,00 m%c%nEinscheiben-Sicherheitsglas klar 4 mm%c%nnach DIN EN 12150, hei\xDF"
    "gelagert auf Anfrage%c%nSilikon transparent: Silikon transparent, Kartusche 310 ml%c%n%c%n     %c%n\",",
    "\"\",\"\",\"1\",\"\",\"Energiekostenzuschu\xDF"
    "\",\"\",\"\",\"\",\"\",\"6,40\",\"19,00\",\"\",\"\",\"\",\"\",\"\",\"\",",
};

ULONGLONG LastWrite(const AnsiString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The rows of a position-row text after its column line.
std::vector<AnsiString> RowsAfterColumnLine(const AnsiString& Text) {
  TStringList lines;
  lines.SetText(Text);
  std::vector<AnsiString> rows;
  bool inRows = false;
  for (int i = 0; i < lines.Count(); ++i) {
    if (inRows) rows.push_back(lines.Strings(i));
    if (lines.Strings(i).rfind("\"TColumn-1\",", 0) == 0) inRows = true;
  }
  return rows;
}

AnsiString ShotFolder() {
  const AnsiString build = ExtractFilePath(WindowsPath(GLAS_BIN_DIR));
  const AnsiString folder = build + "screenshots\\";
  CreateDirectoryW(Wide(folder).c_str(), nullptr);
  return folder;
}

namespace {

// Every program this test started, directly or through another, shares the test's output.
// One left running would keep the test runner waiting for that output to end long after the
// cases are done: at the end it is named and ended.
class EndLeftoverProcesses : public testing::Environment {
 public:
  void TearDown() override {
    std::vector<DWORD> family{GetCurrentProcessId()};
    for (size_t i = 0; i < family.size(); ++i) {
      for (DWORD child : ChildProcesses(family[i])) family.push_back(child);
    }
    for (size_t i = 1; i < family.size(); ++i) {
      std::printf("still running at the end, ended now: %s (%lu)\n", ProcessImage(family[i]).c_str(),
                  static_cast<unsigned long>(family[i]));
      EndProcess(family[i]);
    }
  }
};

const testing::Environment* const kEndLeftovers = testing::AddGlobalTestEnvironment(new EndLeftoverProcesses);

}  // namespace

}  // namespace e2e
