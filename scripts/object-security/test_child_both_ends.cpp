// The read end stays inheritable: the child holds both ends and the reader never sees the
// end of the output.
#include <windows.h>

DWORD RunChild(wchar_t* command) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};  // finds: inheritable
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.hStdOutput = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);  // finds: inheritable
  CloseHandle(writeEnd);
  CloseHandle(readEnd);
  return started ? 0 : 2;
}
