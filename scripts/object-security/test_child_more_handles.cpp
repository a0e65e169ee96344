// The pipe's attributes also make a file inheritable: the child gets more than the end it
// writes to.
#include <windows.h>

DWORD RunChild(wchar_t* command) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};  // finds: inheritable
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE log = CreateFileW(L"log.txt", GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.hStdOutput = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);  // finds: inheritable
  CloseHandle(writeEnd);
  CloseHandle(log);
  return started ? 0 : 2;
}
