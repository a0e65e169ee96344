// Test main of the edit controls' Windows tests: the class library, then the edit
// controls' units, torn down in reverse.
#include <gtest/gtest.h>

#include "editctrls/IFloatEdit.h"
#include "editctrls/UComboBox.h"
#include "editctrls/UEditBase.h"
#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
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
  int result = RUN_ALL_TESTS();
  ufloatedit::Finalize();
  ucombobox::Finalize();
  uchoiceedit::Finalize();
  ueditbase::Finalize();
  ueditbuttons::Finalize();
  umarkup::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
