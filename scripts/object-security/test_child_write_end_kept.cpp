// The write end stays open in the parent after the child started: the pipe never ends.
#include <windows.h>

DWORD RunChild(wchar_t* command) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};  // finds: inheritable
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);  // finds: inheritable
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(writeEnd);
  CloseHandle(readEnd);
  return started ? 0 : 2;
}
