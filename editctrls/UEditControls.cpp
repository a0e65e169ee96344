/*
 * Runs the Initialize of seven units and, at shutdown, their Finalize in mirrored order, umarkup
 * first up and last down; a unit added to one list needs the matching place in the other.
 */
#include "editctrls/UEditControls.h"

#include "editctrls/IFloatEdit.h"
#include "editctrls/UChoiceEdit.h"
#include "editctrls/UComboBox.h"
#include "editctrls/UDateEdit.h"
#include "editctrls/UEditBase.h"
#include "editctrls/UEditButtons.h"
#include "editctrls/UMarkupWin.h"

namespace ueditcontrols {
void Initialize() {
  umarkup::Initialize();
  ueditbuttons::Initialize();
  ueditbase::Initialize();
  uchoiceedit::Initialize();
  ucombobox::Initialize();
  ufloatedit::Initialize();
  udateedit::Initialize();
}

void Finalize() {
  udateedit::Finalize();
  ufloatedit::Finalize();
  ucombobox::Finalize();
  uchoiceedit::Finalize();
  ueditbase::Finalize();
  ueditbuttons::Finalize();
  umarkup::Finalize();
}
}  // namespace ueditcontrols
