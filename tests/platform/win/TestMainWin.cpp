// Test main for tests that link the Windows face.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/win/FileStream.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  rtl::Initialize();
  Files::Initialize();
  int result = RUN_ALL_TESTS();
  Files::Finalize();
  rtl::Finalize();
  return result;
}
