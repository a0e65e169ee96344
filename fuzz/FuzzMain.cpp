// Start-up of every fuzz program: the runtime's settings, as the module's own start-up and
// the unit tests' main make them.
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtl::Initialize();
  return 0;
}
