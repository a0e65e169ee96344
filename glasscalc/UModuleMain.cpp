#include "glasscalc/UModuleMain.h"

#include "core/FastIniFile.h"
#include "core/UAutoCorrect.h"
#include "core/UBusyCursors.h"
#include "core/UCanonical.h"
#include "core/UFileTools.h"
#include "core/UQXCurrencySetup.h"
#include "core/UQXMoney.h"
#include "core/UTextUtils.h"
#include "core/USuiteStartup.h"
#include "core/URBTreeDictionarys.h"
#include "core/UUserMode.h"
#include "core/uShellEx.h"
#include "editctrls/UEditControls.h"
#include "glasscalc/UArtFinder.h"
#include "glasscalc/USetupGlassCalc.h"
#include "glasscalc/Ufs_iFlatButtonrtti.h"
#include "grids/ColSelectorBase.h"
#include "grids/DataGrid.h"
#include "grids/UAdressDataGrid.h"
#include "grids/UCustomGridFinderClass.h"
#include "grids/_sgrids.h"
#include "hostlink/UPipeMessage.h"
#include "look/LookUnits.h"
#include "look/UDefaultFormHook.h"
#include "look/ULookAndFeel.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"
#include "platform/win/Thread.h"

int RunModuleProcess(const std::function<int()>& Body) {
  rtl::Initialize();
  Files::Initialize();
  UFileTools::Initialize();
  URBTreeDictionarys::Initialize();
  Thread::Initialize();
  graphics::Initialize();
  controls::Initialize();
  forms::Initialize();
  extctrls::Initialize();
  comctrls::Initialize();
  typinfo::Initialize();
  look::Initialize();
  // The default form hook, then the look-and-feel pass locked in its place, before any form.
  UDefaultFormHook::Initialize();
  ULookAndFeel::Initialize();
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
  // The canonical setup never stops the program, "INSTALL" included.
  UCanonical::Initialize();
  UTextUtils::Initialize();
  UAutoCorrect::Initialize();
  USuiteStartup::Initialize();
  ueditcontrols::Initialize();
  _sgrids::Initialize();
  DataGrid::Initialize();
  UAdressDataGrid::Initialize();
  UCustomGridFinderClass::Initialize();
  ColSelectorBase::Initialize();
  UPipeMessage::Initialize();
  uShellEx::Initialize();
  Ufs_iFlatButtonrtti::Initialize();
  // The pages' article look-up opens the finder.
  UArtFinder::Initialize();
  USetupGlassCalc::Initialize();
  int exitCode = 1;
  try {
    exitCode = Body();
  } catch (...) {
    if (Application) Application->HandleException(Application);
  }
  USetupGlassCalc::Finalize();
  UArtFinder::Finalize();
  // Links still being opened finish before anything they stand on goes.
  Ufs_iFlatButtonrtti::Finalize();
  uShellEx::Finalize();
  UPipeMessage::Finalize();
  ColSelectorBase::Finalize();
  UCustomGridFinderClass::Finalize();
  UAdressDataGrid::Finalize();
  DataGrid::Finalize();
  _sgrids::Finalize();
  ueditcontrols::Finalize();
  USuiteStartup::Finalize();
  UAutoCorrect::Finalize();
  UTextUtils::Finalize();
  UCanonical::Finalize();
  uusermode::Finalize();
  UQXMoney::Finalize();
  UQXCurrencySetup::Finalize();
  SetIniSaveFailureHandler(nullptr);
  // The busy cursors leave the screen's cursor table while the screen is still there.
  UBusyCursors::Finalize();
  ULookAndFeel::Finalize();
  UDefaultFormHook::Finalize();
  look::Finalize();
  typinfo::Finalize();
  comctrls::Finalize();
  extctrls::Finalize();
  forms::Finalize();
  controls::Finalize();
  graphics::Finalize();
  Thread::Finalize();
  URBTreeDictionarys::Finalize();
  UFileTools::Finalize();
  Files::Finalize();
  rtl::Finalize();
  return exitCode;
}
