// Test main for tests that use the class library.
#include <gtest/gtest.h>

#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  int result = RUN_ALL_TESTS();
  testsupport::StopClassLibrary();
  return result;
}
