// Another workstation for the tests: holds a file open without sharing it until told to
// let go.
//   FileHolder <file> <ready event> <release event>
// Exit codes: 0 released, 3 bad use, the file not opened or no word within 30 seconds.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 3;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
  if (file == INVALID_HANDLE_VALUE || !ready || !release) return 3;
  SetEvent(ready);
  const bool told = WaitForSingleObject(release, 30000) == WAIT_OBJECT_0;
  CloseHandle(file);
  return told ? 0 : 3;
}
