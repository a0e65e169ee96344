// Test main for the module's main dialog: the units started as the module's own program
// starts them, then the tests.
#include <gtest/gtest.h>

#include "glasscalc/UModuleMain.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::UnmanagedTestWindows();
  testsupport::EnsureWineFonts();
  return RunModuleProcess([] { return RUN_ALL_TESTS(); });
}
