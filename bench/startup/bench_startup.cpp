// Start-up benchmark: from starting the real module (with this process's window as the
// host window) to its first painted window, once with the relay already running and once
// without (the module then starts the relay itself and polls for it), against a bare Win32
// window program started and watched the same way in the same run. A window counts as
// painted when it is visible and has nothing left to paint. The module and the relay run
// from a folder of their own under the temporary folder, so the module's settings stay
// there. Best of several turns, the cases taking turns. Each program's working set is taken
// once it has been idle for a second after its first paint (the smallest of the turns).
//
//   bench_startup.exe [turns]

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring SelfFolder() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return Folder(std::wstring(self, n));
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

struct Search {
  DWORD pid;
  HWND found;
};

// A visible top-level window of the process with nothing left to paint.
HWND PaintedWindow(DWORD pid) {
  Search s{pid, nullptr};
  EnumWindows(
      [](HWND wnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner != s->pid || !IsWindowVisible(wnd)) return TRUE;
        RECT r;
        if (!GetWindowRect(wnd, &r) || r.right - r.left <= 1 || r.bottom - r.top <= 1) return TRUE;
        if (GetUpdateRect(wnd, nullptr, FALSE)) return TRUE;
        s->found = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Processes whose parent is pid, of the given executable name.
std::vector<DWORD> Children(DWORD pid, const wchar_t* exe) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if (e.th32ParentProcessID == pid && _wcsicmp(e.szExeFile, exe) == 0) out.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return out;
}

void EndProcess(HANDLE process) {
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 10000);
}

struct TStart {
  double Ms = -1;           // start to first paint; negative when none came within the time-out
  double WorkingSetMB = 0;  // idle for a second after the first paint
};

// Starts the program and measures it to its first painted window and its idle working set;
// the program is ended afterwards, with any relay it started.
TStart StartToPaint(const std::wstring& exe, const std::wstring& args, const std::wstring& dir) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  auto start = Clock::now();
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
    std::fprintf(stderr, "bench_startup: cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
    std::exit(1);
  }
  TStart result;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 30) {
    Pump();
    if (PaintedWindow(pi.dwProcessId)) {
      result.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  if (result.Ms >= 0) {
    const auto painted = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - painted).count() < 1) {
      Pump();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (K32GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
      result.WorkingSetMB = static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
  }
  std::vector<DWORD> relays = Children(pi.dwProcessId, L"pipesrv.exe");
  EndProcess(pi.hProcess);
  for (DWORD id : relays) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
      EndProcess(h);
      CloseHandle(h);
    }
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return result;
}

bool RelayAnswers() {
  return WaitNamedPipeW(L"\\\\.\\pipe\\KexonPipeServer001", 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
}

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::wstring bin = SelfFolder();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"GlasBenchStartup\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  for (const wchar_t* exe : {L"glascalc.exe", L"pipesrv.exe"}) {
    if (!CopyFileW((bin + exe).c_str(), (dir + exe).c_str(), FALSE)) {
      std::fprintf(stderr, "bench_startup: cannot copy %ls (error %lu)\n", exe, GetLastError());
      return 1;
    }
  }
  if (RelayAnswers()) {
    std::fprintf(stderr, "bench_startup: a relay already serves the suite's pipe; end it first\n");
    return 1;
  }

  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"GlasBenchHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                              nullptr, wc.hInstance, nullptr);
  ShowWindow(host, SW_SHOWNOACTIVATE);
  Pump();
  const std::wstring moduleArgs =
      std::to_wstring(reinterpret_cast<uintptr_t>(host)) + L" 2 \"c:\\glas\\modul\" \"\"";

  // The relay for the runs that find one.
  std::wstring relayCmd = L"\"" + dir + L"pipesrv.exe\" --idle 600 --log \"" + dir + L"pipesrv.log\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION relay{};
  double bare = 1e300, withRelay = 1e300, withoutRelay = 1e300;
  double bareSet = 1e300, moduleSet = 1e300;
  for (int t = 0; t < turns; ++t) {
    const TStart b = StartToPaint(bin + L"bench_startup_bare.exe", L"", dir);
    bare = std::min(bare, b.Ms);
    if (b.Ms >= 0) bareSet = std::min(bareSet, b.WorkingSetMB);

    if (!CreateProcessW(nullptr, relayCmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        dir.c_str(), &si, &relay)) {
      std::fprintf(stderr, "bench_startup: cannot start the relay (error %lu)\n", GetLastError());
      return 1;
    }
    for (int i = 0; i < 500 && !RelayAnswers(); ++i) Sleep(10);
    const TStart m = StartToPaint(dir + L"glascalc.exe", moduleArgs, dir);
    EndProcess(relay.hProcess);
    CloseHandle(relay.hProcess);
    CloseHandle(relay.hThread);
    if (m.Ms >= 0) {
      withRelay = std::min(withRelay, m.Ms);
      moduleSet = std::min(moduleSet, m.WorkingSetMB);
    }

    for (int i = 0; i < 500 && RelayAnswers(); ++i) Sleep(10);
    const TStart alone = StartToPaint(dir + L"glascalc.exe", moduleArgs, dir);
    if (alone.Ms >= 0) withoutRelay = std::min(withoutRelay, alone.Ms);
  }
  DestroyWindow(host);
  std::printf("%-46s %9.1f ms\n", "bare Win32 window, start to first paint", bare);
  std::printf("%-46s %9.1f ms   ratio %5.2f\n", "module with the relay running", withRelay, withRelay / bare);
  std::printf("%-46s %9.1f ms   ratio %5.2f\n", "module starting the relay itself", withoutRelay,
              withoutRelay / bare);
  std::printf("%-46s %9.1f MB\n", "bare Win32 window, idle working set", bareSet);
  std::printf("%-46s %9.1f MB   ratio %5.2f\n", "module, idle working set", moduleSet, moduleSet / bareSet);
  return 0;
}
