// What the pipe targets (pipe_client, relay, pipe_window) stand on: the real relay
// pipesrv.exe on a pipe name of this process alone, raw clients that write whole messages,
// cut ones and too large ones, and a message loop with a prober that asks the pipe window
// for an answer. Everything is made once per process and lives for the whole run.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "fuzz/windriver/FuzzBehaviour.h"
#include "hostlink/UNamepipes.h"
#include "platform/win/Thread.h"

namespace pipefuzz {

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The replay test's main does not make the main thread the one that serves the pipe
// worker's synchronised calls; the driver's does.
inline void EnsureMainThread() {
  if (MainThreadID() == 0) Thread::Initialize();
}

// Runs the message loop until done holds or the time is up; false on the time.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    CheckSynchronize();
    if (done()) return true;
    if (GetTickCount64() - start > timeoutMs) return false;
    HANDLE sync = SyncEvent();
    MsgWaitForMultipleObjects(sync ? 1 : 0, sync ? &sync : nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Waits (without a message loop: on a thread that has no windows) until done holds; false
// after 10 s.
inline bool PollUntil(const std::function<bool()>& done) {
  const ULONGLONG start = GetTickCount64();
  while (!done()) {
    if (GetTickCount64() - start > 10000) return false;
    Sleep(2);
  }
  return true;
}

inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

inline std::string ReadSharedFile(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(h);
  return text;
}

// The relay as a process of its own, in a job that ends it with this process (also when a
// finding ends this one).
class RelayProcess {
 public:
  RelayProcess(const std::string& tag, const std::string& options) {
    name_ = "GlasFuzz" + tag + std::to_string(GetCurrentProcessId());
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    log_ = std::wstring(folder) + Wide(name_) + L".log";
    // The logs of earlier runs (a run ends without cleaning up); a relay that still runs
    // keeps its own open, and it stays.
    WIN32_FIND_DATAW found;
    const std::wstring pattern = std::wstring(folder) + L"GlasFuzz" + Wide(tag) + L"*.log";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileW((std::wstring(folder) + found.cFileName).c_str());
      while (FindNextFileW(search, &found));
      FindClose(search);
    }
    job_ = CreateJobObjectW(nullptr, nullptr);
    FUZZ_CHECK(job_ != nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    std::wstring command = L"\"" + Wide(GLAS_PIPESRV_PATH) + L"\" --pipe " + Wide(name_) + L" --log \"" +
                           log_ + L"\" " + Wide(options);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                        nullptr, nullptr, &si, &pi)) {
      std::fprintf(stderr, "cannot start the relay (error %lu)\n", GetLastError());
      FUZZ_CHECK(false);
    }
    AssignProcessToJobObject(job_, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    const std::wstring path = Path();
    const ULONGLONG start = GetTickCount64();
    while (!WaitNamedPipeW(path.c_str(), 50)) {
      FUZZ_CHECK(Alive());
      FUZZ_CHECK(GetTickCount64() - start < 20000);
      Sleep(10);
    }
  }
  ~RelayProcess() {
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, 5000);
    CloseHandle(process_);
    CloseHandle(job_);
    DeleteFileW(log_.c_str());
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  const std::string& Name() const { return name_; }
  std::wstring Path() const { return L"\\\\.\\pipe\\" + Wide(name_); }
  bool Alive() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  std::string Log() const { return ReadSharedFile(log_); }
  // The whole lines of the log from a byte offset on; the offset moves past them (a line
  // still being written waits for the next call).
  std::string LogSince(size_t& offset) const {
    const std::string log = Log();
    const size_t end = log.rfind('\n');
    if (end == std::string::npos || end < offset) return std::string();
    std::string lines = log.substr(offset, end + 1 - offset);
    offset = end + 1;
    return lines;
  }

 private:
  std::string name_;
  std::wstring log_;
  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
};

// A client of the relay that writes and reads raw bytes, as a careless or hostile program
// of the suite would.
class RawClient {
 public:
  explicit RawClient(const std::wstring& path) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      pipe_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
      if (pipe_ != INVALID_HANDLE_VALUE) break;
      FUZZ_CHECK(GetLastError() == ERROR_PIPE_BUSY && GetTickCount64() - start < 10000);
      WaitNamedPipeW(path.c_str(), 100);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe_, &mode, nullptr, nullptr);
    writeEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FUZZ_CHECK(writeEvent_ && readEvent_);
  }
  ~RawClient() {
    Close();
    CloseHandle(writeEvent_);
    CloseHandle(readEvent_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Open() const { return pipe_ != INVALID_HANDLE_VALUE; }

  // Writes one whole message and waits until the pipe took it; false when the pipe broke
  // (or did not take it within the time).
  bool Write(const std::string& message, DWORD timeoutMs = 10000) {
    if (!Open()) return false;
    OVERLAPPED ol{};
    ol.hEvent = writeEvent_;
    ResetEvent(writeEvent_);
    DWORD n = 0;
    if (WriteFile(pipe_, message.data(), static_cast<DWORD>(message.size()), &n, &ol)) return true;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(writeEvent_, timeoutMs) != WAIT_OBJECT_0) CancelIo(pipe_);
    return GetOverlappedResult(pipe_, &ol, &n, TRUE) && n == message.size();
  }

  // Starts writing a message and closes the pipe while the write may still be under way:
  // true when the message had gone whole before the close.
  bool WriteAndClose(const std::string& message) {
    if (!Open()) return false;
    OVERLAPPED ol{};
    ol.hEvent = writeEvent_;
    ResetEvent(writeEvent_);
    DWORD n = 0;
    bool whole = WriteFile(pipe_, message.data(), static_cast<DWORD>(message.size()), &n, &ol) != 0;
    if (!whole && GetLastError() == ERROR_IO_PENDING) {
      CancelIo(pipe_);
      whole = GetOverlappedResult(pipe_, &ol, &n, TRUE) && n == message.size();
    }
    Close();
    return whole;
  }

  // Reads one whole message, waiting up to the time for it to begin; false when none came or
  // the pipe broke. Once a message has begun its rest is waited for: a read cancelled in the
  // middle would lose what it had.
  bool Read(std::string& message, DWORD timeoutMs) {
    message.clear();
    if (!Open()) return false;
    char buffer[65536];
    for (;;) {
      OVERLAPPED ol{};
      ol.hEvent = readEvent_;
      ResetEvent(readEvent_);
      DWORD n = 0;
      BOOL ok = ReadFile(pipe_, buffer, sizeof buffer, &n, &ol);
      DWORD error = ok ? ERROR_SUCCESS : GetLastError();
      if (error == ERROR_IO_PENDING) {
        if (WaitForSingleObject(readEvent_, message.empty() ? timeoutMs : 10000) != WAIT_OBJECT_0)
          CancelIo(pipe_);
        // A read that completed before the cancel keeps what it read.
        ok = GetOverlappedResult(pipe_, &ol, &n, TRUE);
        error = ok ? ERROR_SUCCESS : GetLastError();
      }
      if (ok) {
        message.append(buffer, n);
        return true;
      }
      if (error != ERROR_MORE_DATA) return false;
      message.append(buffer, n ? n : sizeof buffer);
    }
  }

  // True when the relay closed this client's pipe within the time.
  bool WaitClosedByRelay(DWORD timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) return true;
      if (available > 0) {
        std::string skipped;
        if (!Read(skipped, 100)) return true;
      } else {
        if (GetTickCount64() - start > timeoutMs) return false;
        Sleep(5);
      }
    }
  }

  void Close() {
    if (pipe_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE writeEvent_ = nullptr;
  HANDLE readEvent_ = nullptr;
};

// Asks a window for an answer (WM_NULL, sent from a thread of its own) again and again while
// it lives; Failures() counts the asks not answered within 1 s.
class WindowProber {
 public:
  explicit WindowProber(HWND window)
      : thread_([this, window] {
          while (!stop_) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++failures_;
            Sleep(20);
          }
          finished_ = true;
        }) {}
  ~WindowProber() { Stop(); }
  WindowProber(const WindowProber&) = delete;
  WindowProber& operator=(const WindowProber&) = delete;

  // Waits for the ask under way; the main thread keeps serving it.
  void Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    PumpUntil([this] { return finished_.load(); }, INFINITE);
    thread_.join();
  }
  int Failures() const { return failures_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> failures_{0};
  std::thread thread_;
};

// Bytes of a given length from a pattern taken from the input (a counter when it is empty).
inline std::string Filled(const std::string& pattern, size_t size) {
  std::string bytes = pattern;
  if (bytes.empty())
    for (int i = 0; i < 251; ++i) bytes += static_cast<char>(i * 131);
  bytes.reserve(size);
  while (bytes.size() < size) bytes.append(bytes, 0, std::min(bytes.size(), size - bytes.size()));
  bytes.resize(size);
  return bytes;
}

// The target's fixture, made once for the whole run: the first input also starts the relay
// and its clients and is given the time; the relay ends with the process.
template <class Fixture>
Fixture& SharedFixture() {
  EnsureMainThread();
  static Fixture* fixture = nullptr;
  if (!fixture) {
    FuzzAllowTime(20000);
    fixture = new Fixture();
  }
  return *fixture;
}

}  // namespace pipefuzz
