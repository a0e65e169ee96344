// Reports its arguments, as the system's parser split them, to the file named by the
// environment variable GLAS_ECHO_OUT: UTF-16, each argument followed by a NUL.
// Further switches, also from the environment (the arguments are only echoed):
//   GLAS_ECHO_LOCK   a file held open while the program sleeps
//   GLAS_ECHO_SHARE  the share flags of that handle (FILE_SHARE_..., decimal; else none)
//   GLAS_ECHO_ACCESS "r" holds it for reading only (else for reading and writing)
//   GLAS_ECHO_READY  a file created once the lock is held
//   GLAS_ECHO_SLEEP  milliseconds to sleep before ending
//   GLAS_ECHO_EXIT   the exit code (else the number of arguments)
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {
std::wstring Env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD len = GetEnvironmentVariableW(name, buffer, 32768);
  return len > 0 && len < 32768 ? std::wstring(buffer, len) : std::wstring();
}
}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 255;

  const std::wstring out = Env(L"GLAS_ECHO_OUT");
  if (!out.empty()) {
    std::wstring data;
    for (int i = 1; i < argc; ++i) {
      data += argv[i];
      data.push_back(L'\0');
    }
    HANDLE h =
        CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 254;
    DWORD written = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(h);
  }

  HANDLE lock = INVALID_HANDLE_VALUE;
  const std::wstring lockName = Env(L"GLAS_ECHO_LOCK");
  if (!lockName.empty()) {
    const DWORD share = static_cast<DWORD>(std::wcstoul(Env(L"GLAS_ECHO_SHARE").c_str(), nullptr, 10));
    const DWORD access = Env(L"GLAS_ECHO_ACCESS") == L"r" ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    lock = CreateFileW(lockName.c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return 253;
  }
  const std::wstring ready = Env(L"GLAS_ECHO_READY");
  if (!ready.empty()) {
    HANDLE h =
        CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  const std::wstring sleepMs = Env(L"GLAS_ECHO_SLEEP");
  if (!sleepMs.empty()) Sleep(static_cast<DWORD>(std::wcstoul(sleepMs.c_str(), nullptr, 10)));
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);

  const std::wstring exitCode = Env(L"GLAS_ECHO_EXIT");
  LocalFree(argv);
  if (!exitCode.empty()) return static_cast<int>(std::wcstoul(exitCode.c_str(), nullptr, 10));
  return argc - 1;
}
