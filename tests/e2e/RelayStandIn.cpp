// A relay that never serves: copied beside the module as "pipesrv.exe", it notes every
// start as one line in "starts.txt" in its own folder and then stays for a while without
// opening the pipe, as a relay would that the system keeps from working.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring folder(path, n);
  folder.erase(folder.find_last_of(L'\\') + 1);
  HANDLE f = CreateFileW((folder + L"starts.txt").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(f, "start\r\n", 7, &written, nullptr);
    CloseHandle(f);
  }
  Sleep(30000);
  return 0;
}
