// Test main of the grids' tests: the class library, the edit units the in-place editors stand
// on, then the grids' registrations, torn down in reverse.
#include <gtest/gtest.h>

#include "editctrls/UEditControls.h"
#include "grids/ColSelectorBase.h"
#include "grids/DataGrid.h"
#include "grids/IDBGrids.h"
#include "grids/UCustomGridFinderClass.h"
#include "grids/_sgrids.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  ueditcontrols::Initialize();
  _sgrids::Initialize();
  DataGrid::Initialize();
  IDBGrids::idbgrids::Initialize();
  UCustomGridFinderClass::Initialize();
  ColSelectorBase::Initialize();
  int result = RUN_ALL_TESTS();
  ColSelectorBase::Finalize();
  UCustomGridFinderClass::Finalize();
  IDBGrids::idbgrids::Finalize();
  DataGrid::Finalize();
  _sgrids::Finalize();
  ueditcontrols::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
