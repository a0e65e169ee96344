// Test main of the grids' tests: the class library, then the grids' registrations.
#include <gtest/gtest.h>

#include "grids/DataGrid.h"
#include "grids/_sgrids.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  _sgrids::Initialize();
  DataGrid::Initialize();
  int result = RUN_ALL_TESTS();
  DataGrid::Finalize();
  _sgrids::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
