// Test main of the look tests: the class library, then the look units (their classes in the
// property registry, the shared timers), torn down in reverse.
#include <gtest/gtest.h>

#include "look/LookUnits.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  look::Initialize();
  int result = RUN_ALL_TESTS();
  look::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
