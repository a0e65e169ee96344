// The glass calculation module: started by the host with its window handle, the mode,
// the module's address and the preferred monitor.
#include <windows.h>

#include "core/FastIniFile.h"
#include "core/UFileTools.h"
#include "core/UQXCurrencySetup.h"
#include "core/UQXMoney.h"
#include "core/UUserMode.h"
#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "glasscalc/UCalcModuleForm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/FileStream.h"
#include "platform/win/Thread.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  rtl::Initialize();
  Thread::Initialize();
  Files::Initialize();
  graphics::Initialize();
  controls::Initialize();
  forms::Initialize();
  extctrls::Initialize();
  comctrls::Initialize();
  typinfo::Initialize();
  UFileTools::Initialize();
  // Settings that could not be written when their file object was freed are shown like
  // every other error instead of being lost without a word.
  SetIniSaveFailureHandler([](const AnsiString&, const AnsiString& message) {
    try {
      throw EFCreateError(message);
    } catch (...) {
      if (Application) Application->HandleException(Application);
    }
  });
  // The number mode starts from "ALTEURO.INI" beside the program.
  UQXCurrencySetup::Initialize(ExeFolder());
  UQXMoney::Initialize();
  uusermode::Initialize();
  umarkup::Initialize();
  ueditbuttons::Initialize();
  int exitCode = 0;
  {
    TFCalcModule* form = nullptr;
    try {
      Application->CreateForm(form);
      Application->Run();
    } catch (...) {
      Application->HandleException(Application);
      exitCode = 1;
    }
    delete form;
  }
  ueditbuttons::Finalize();
  umarkup::Finalize();
  uusermode::Finalize();
  UQXMoney::Finalize();
  UQXCurrencySetup::Finalize();
  SetIniSaveFailureHandler(nullptr);
  UFileTools::Finalize();
  typinfo::Finalize();
  comctrls::Finalize();
  extctrls::Finalize();
  forms::Finalize();
  controls::Finalize();
  graphics::Finalize();
  Files::Finalize();
  Thread::Finalize();
  rtl::Finalize();
  return exitCode;
}
