// Test main of the edit controls' Windows tests: the class library, then the edit
// controls' units, torn down in reverse.
#include <gtest/gtest.h>

#include "editctrls/UEditControls.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  ueditcontrols::Initialize();
  int result = RUN_ALL_TESTS();
  ueditcontrols::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
