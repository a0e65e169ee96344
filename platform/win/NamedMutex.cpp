/*
 * Creates named mutexes with the process's default access list spelled out, closes them, and
 * switches off window ghosting. The list is read from the process token into a buffer, and the
 * mutex gets a descriptor that points into it. When the list cannot be had, the mutex is made
 * without a descriptor.
 */
#include "platform/win/NamedMutex.h"

#include <string>
#include <vector>

#include "platform/win/Files.h"

namespace {
// The default DACL of the process's token: what the system gives an object made without
// security attributes, stated explicitly so that no layer falls back to a null DACL.
std::vector<BYTE> DefaultDaclOfToken() {
  std::vector<BYTE> buffer;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
  DWORD size = 0;
  // The first call only asks for the size: it fails for want of a buffer but fills in size.
  GetTokenInformation(token, TokenDefaultDacl, nullptr, 0, &size);
  if (size > 0) {
    buffer.resize(size);
    if (!GetTokenInformation(token, TokenDefaultDacl, buffer.data(), size, &size)) buffer.clear();
  }
  CloseHandle(token);
  return buffer;
}
}  // namespace

HANDLE CreateNamedMutex(const AnsiString& name) {
  const std::wstring wide = ToWidePath(name);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, FALSE};  // not inherited
  SECURITY_DESCRIPTOR descriptor;
  // The descriptor holds a pointer into this buffer, so the buffer has to live until CreateMutexW
  // has returned.
  const std::vector<BYTE> dacl = DefaultDaclOfToken();
  const auto* defaultDacl = dacl.empty() ? nullptr : reinterpret_cast<const TOKEN_DEFAULT_DACL*>(dacl.data());
  if (defaultDacl && defaultDacl->DefaultDacl &&
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&descriptor, TRUE, defaultDacl->DefaultDacl, FALSE))
    attributes.lpSecurityDescriptor = &descriptor;
  return CreateMutexW(&attributes, FALSE, wide.c_str());
}

void CloseNamedMutex(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

bool DisableWindowsGhosting() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return false;
  using TDisable = void(WINAPI*)();
  auto disable = reinterpret_cast<TDisable>(
      reinterpret_cast<void*>(GetProcAddress(user32, "DisableProcessWindowsGhosting")));
  if (!disable) return false;
  disable();
  return true;
}
