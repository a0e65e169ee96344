// Test main of the grids' tests: the class library, the edit units the in-place editors stand
// on, then the grids' registrations, torn down in reverse.
#include <gtest/gtest.h>

#include "editctrls/IFloatEdit.h"
#include "editctrls/UChoiceEdit.h"
#include "editctrls/UComboBox.h"
#include "editctrls/UEditBase.h"
#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "grids/DataGrid.h"
#include "grids/_sgrids.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  umarkup::Initialize();
  ueditbuttons::Initialize();
  ueditbase::Initialize();
  uchoiceedit::Initialize();
  ucombobox::Initialize();
  ufloatedit::Initialize();
  _sgrids::Initialize();
  DataGrid::Initialize();
  int result = RUN_ALL_TESTS();
  DataGrid::Finalize();
  _sgrids::Finalize();
  ufloatedit::Finalize();
  ucombobox::Finalize();
  uchoiceedit::Finalize();
  ueditbase::Finalize();
  ueditbuttons::Finalize();
  umarkup::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
