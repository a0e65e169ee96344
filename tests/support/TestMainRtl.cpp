// Test main for tests that link only the runtime layer.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  rtl::Initialize();
  int result = RUN_ALL_TESTS();
  rtl::Finalize();
  return result;
}
