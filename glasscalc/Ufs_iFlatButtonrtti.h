// What the module adds to the script engine: the classes of its flat button, date edit and
// number edit, reached by a script through host objects ("Date" of the date edit, "Value"
// of the number edit), and three pre-styled classes of the same names for forms. Start-up
// adds the classes to the engine's global unit, exit removes them.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

#include "editctrls/UDateEdit.h"
#include "grids/DataGrid.h"
#include "look/TFlatButtonUnit.h"
#include "platform/script/Script.h"

namespace Ufs_iFlatButtonrtti {

// One control handed to a script. Reading "DATE" gives a date edit's date, "VALUE" a number
// edit's number; writing them sets date or number from the value as a number. Every other
// property reads as 0 and ignores writes.
class TfsFlatButtonRTTI : public TfsHostObject {
 public:
  explicit TfsFlatButtonRTTI(TFlatButton* Button) : button_(Button) {}
  explicit TfsFlatButtonRTTI(::TDCDateEdit* Edit) : dateEdit_(Edit) {}
  explicit TfsFlatButtonRTTI(DataGrid::TI_CFloatEdit* Edit) : floatEdit_(Edit) {}
  AnsiString ClassName() const override;
  Variant GetProperty(const AnsiString& upperName) override;
  void SetProperty(const AnsiString& upperName, const Variant& value) override;

 private:
  TFlatButton* button_ = nullptr;
  ::TDCDateEdit* dateEdit_ = nullptr;
  DataGrid::TI_CFloatEdit* floatEdit_ = nullptr;
};

// The module's classes with their parents, as scripts see them.
class TFunctions : public TfsRTTIModule {
 public:
  std::vector<std::pair<AnsiString, AnsiString>> ClassNames() const override;
};

// A flat button in the colour 7987711 with Tahoma 9 point.
class TFlatbutton : public TFlatButton {
 public:
  explicit TFlatbutton(TComponent* AOwner);
};

// A flat, right-aligned currency edit of two digits without button, mask or limit check;
// entering it lets the Enter key pass on to the form.
class TI_CFloatEdit : public DataGrid::TI_CFloatEdit {
 public:
  explicit TI_CFloatEdit(TComponent* AOwner);
  // Takes the tab order 0 in its first parent (a tab order means nothing without one).
  void SetParent(TWinControl* AParent) override;

 private:
  bool placed_ = false;
};

// A flat, checked date edit without week day.
class TDCDateEdit : public ::TDCDateEdit {
 public:
  explicit TDCDateEdit(TComponent* AOwner);
  // Takes the tab order 1 in its first parent.
  void SetParent(TWinControl* AParent) override;

 private:
  bool placed_ = false;
};

// The module in the engine's global unit while it is there.
TFunctions* Functions();
void Initialize();
void Finalize();

}  // namespace Ufs_iFlatButtonrtti
