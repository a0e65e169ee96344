// Test main for tests that use the class library: the runtime, then graphics, controls
// and forms (the application object and the screen), torn down in reverse.
#include <gtest/gtest.h>

#include "support/VclTestStart.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vcltest::StartClassLibrary();
  int result = RUN_ALL_TESTS();
  vcltest::StopClassLibrary();
  return result;
}
