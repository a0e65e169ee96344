// Test main for the host-link tests: the runtime, then the main thread's
// synchronisation window that the pipe threads rely on.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Thread.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  rtl::Initialize();
  Thread::Initialize();
  int result = RUN_ALL_TESTS();
  Thread::Finalize();
  rtl::Finalize();
  return result;
}
