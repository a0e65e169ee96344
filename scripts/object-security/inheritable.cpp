// Handles that child processes get.
#include <windows.h>

// Shows the ways a handle becomes inheritable, with the flag spelled TRUE, true or 1, set through
// a member or pointer, or passed to a call.
void Inheritable(HANDLE h, const wchar_t* name) {
  SECURITY_ATTRIBUTES all{sizeof all, nullptr, TRUE};  // finds: inheritable
  SECURITY_ATTRIBUTES assigned = {sizeof(assigned), nullptr, 1};  // finds: inheritable
  SECURITY_ATTRIBUTES member{};
  // The empty braces left this field FALSE; only the assignment turns inheritance on.
  member.bInheritHandle = TRUE;  // finds: inheritable
  SECURITY_ATTRIBUTES* pointer = &member;
  pointer->bInheritHandle = true;  // finds: inheritable
  // The second argument selects the bit to change, the third gives its new value.
  SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);  // finds: inheritable
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);  // finds: inheritable
  OpenMutexW(SYNCHRONIZE, TRUE, name);  // finds: inheritable
  OpenFileMappingW(FILE_MAP_READ, TRUE, name);  // finds: inheritable
  OpenEventW(EVENT_MODIFY_STATE, 1, name);  // finds: inheritable
  OpenProcess(PROCESS_QUERY_INFORMATION, TRUE, 4);  // finds: inheritable
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  // A writable array, because CreateProcessW may modify the command line in place.
  wchar_t line[] = L"child.exe";
  // TRUE here hands the child every inheritable handle this process holds at that moment.
  CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);  // finds: inheritable
}

// The counterpart with inheritance off, so no line carries a mark.
void NotInheritable(HANDLE h, const wchar_t* name) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  attributes.bInheritHandle = FALSE;
  // Same mask with value 0: the inherit bit is cleared.
  SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  OpenMutexW(SYNCHRONIZE, FALSE, name);
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  wchar_t line[] = L"child.exe";
  CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
}
