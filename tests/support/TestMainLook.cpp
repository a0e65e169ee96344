// Test main of the look tests: the class library, the edit units the box's combo needs, then
// the look units (their classes in the property registry, the shared timers), the default form
// hook and the look-and-feel pass, torn down in reverse.
#include <gtest/gtest.h>

#include "editctrls/UChoiceEdit.h"
#include "editctrls/UComboBox.h"
#include "editctrls/UEditBase.h"
#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"
#include "look/LookUnits.h"
#include "look/UDefaultFormHook.h"
#include "look/ULookAndFeel.h"
#include "support/VclStartup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartClassLibrary();
  umarkup::Initialize();
  ueditbuttons::Initialize();
  ueditbase::Initialize();
  uchoiceedit::Initialize();
  ucombobox::Initialize();
  look::Initialize();
  UDefaultFormHook::Initialize();
  ULookAndFeel::Initialize();
  int result = RUN_ALL_TESTS();
  ULookAndFeel::Finalize();
  UDefaultFormHook::Finalize();
  look::Finalize();
  ucombobox::Finalize();
  uchoiceedit::Finalize();
  ueditbase::Finalize();
  ueditbuttons::Finalize();
  umarkup::Finalize();
  testsupport::StopClassLibrary();
  return result;
}
