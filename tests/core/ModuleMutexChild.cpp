// A second program of the module as far as the module mutex goes: starts the dictionary
// unit, tells the test it runs (sets the event named by its first argument), waits for the
// event named by its second argument and stops the unit.
// Exit codes: 0 done, 2 no mutex handle, 3 bad arguments, 4 no quit event in time.
#include <windows.h>

#include "core/URBTreeDictionarys.h"
#include "platform/win/Files.h"

int main() {
  if (ParamCount() < 2) return 3;
  URBTreeDictionarys::Initialize();
  const bool held = ModuleMutexHandle() != nullptr;
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, ToWidePath(ParamStr(1)).c_str());
  HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, ToWidePath(ParamStr(2)).c_str());
  if (!ready || !quit) return 3;
  SetEvent(ready);
  const bool told = WaitForSingleObject(quit, 60000) == WAIT_OBJECT_0;
  CloseHandle(ready);
  CloseHandle(quit);
  URBTreeDictionarys::Finalize();
  return !held ? 2 : told ? 0 : 4;
}
