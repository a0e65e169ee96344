// Start-up and exit of the class library for the test mains that use it: the runtime, then
// graphics, controls and forms (the application object and the screen), torn down in reverse.
#pragma once

#include <windows.h>

#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

namespace testsupport {

// The tests measure with Wine's own Tahoma and MS Sans Serif. When the prefix does not
// list them (Wine finds its data-dir fonts only on some installations), the test process
// registers the font files of Wine's font package privately.
inline void EnsureWineFonts() {
  const wchar_t* files[] = {L"tahoma.ttf", L"tahomabd.ttf", L"ms_sans_serif.ttf", L"sserife.fon"};
  for (const wchar_t* f : files) {
    std::wstring path = std::wstring(L"Z:\\usr\\share\\wine\\fonts\\") + f;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
  }
}

// Without a window manager on the test display, Wine waits two seconds for every
// managed window to be unmapped. Test windows are unmanaged; on Windows the key is unused.
inline void UnmanagedTestWindows() {
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, L"N", 4);
}

inline void StartClassLibrary() {
  UnmanagedTestWindows();
  rtl::Initialize();
  EnsureWineFonts();
  graphics::Initialize();
  controls::Initialize();
  forms::Initialize();
  extctrls::Initialize();
  typinfo::Initialize();
}

inline void StopClassLibrary() {
  typinfo::Finalize();
  extctrls::Finalize();
  forms::Finalize();
  controls::Finalize();
  graphics::Finalize();
  rtl::Finalize();
}

}  // namespace testsupport
