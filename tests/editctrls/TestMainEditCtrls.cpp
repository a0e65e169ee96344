// Test main of the edit controls' Windows tests: the class library's start-up (as the
// class library's test main), then the edit controls' units, torn down in reverse.
#include <gtest/gtest.h>

#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, L"N", 4);
  rtl::Initialize();
  for (const wchar_t* f : {L"tahoma.ttf", L"tahomabd.ttf", L"ms_sans_serif.ttf", L"sserife.fon"}) {
    std::wstring path = std::wstring(L"Z:\\usr\\share\\wine\\fonts\\") + f;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
  }
  graphics::Initialize();
  controls::Initialize();
  forms::Initialize();
  extctrls::Initialize();
  typinfo::Initialize();
  umarkup::Initialize();
  ueditbuttons::Initialize();
  int result = RUN_ALL_TESTS();
  ueditbuttons::Finalize();
  umarkup::Finalize();
  typinfo::Finalize();
  extctrls::Finalize();
  forms::Finalize();
  controls::Finalize();
  graphics::Finalize();
  rtl::Finalize();
  return result;
}
