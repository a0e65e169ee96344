// Test main of the look tests: the class library, then the look units (their classes in the
// property registry, the shared timers), torn down in reverse.
#include <gtest/gtest.h>

#include "look/LookUnits.h"
#include "support/VclTestStart.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vcltest::StartClassLibrary();
  look::Initialize();
  int result = RUN_ALL_TESTS();
  look::Finalize();
  vcltest::StopClassLibrary();
  return result;
}
