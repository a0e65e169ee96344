// The glass calculation module: started by the host with its window handle, the mode,
// the module's address and the preferred monitor, it shows the main dialog for the host's
// document; started with "INSTALL" it installs the suite's colour scheme beside itself and
// ends without a window.
#include <windows.h>

#include "core/UInstallModule.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/UModuleMain.h"
#include "platform/win/Files.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return RunModuleProcess([] {
    if (ParamStr(1) == "INSTALL") {
      InstallModule("CalcIni\\");
      return 0;
    }
    Application->Initialize();
    Application->SetTitle("Glas (V6)");
    return RunMainForm<TFGlassCalc>();
  });
}
