// A test reads a child's output: only the write end goes to the child. Product-only checks
// (the ACE below plays a careless host) do not apply to tests.
#include <windows.h>

const wchar_t* kCarelessHost = L"D:(A;;0x000F0006;;;WD)";

DWORD RunChild(wchar_t* command) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  CloseHandle(readEnd);
  return started ? 0 : 2;
}
