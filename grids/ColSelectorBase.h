// Base of the column-selector dialog that the data-aware grid opens from a title, by the
// class name "TFColSelectFrm". The base has no layout of its own: a descendant registered
// under that name brings the dialog (and writes the grid's user column files).
#pragma once

#include "grids/IDBGrids.h"
#include "platform/vcl/Forms.h"

class TColSelectBase : public TForm {
 public:
  explicit TColSelectBase(TComponent* AOwner);
  ~TColSelectBase() override;
  AnsiString ClassName() const override { return "TColSelectBase"; }

  // The form's handlers (OnClose, OnCreate), for descendants to extend.
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  virtual void FormCreate(TObject* Sender);
  // Runs before the key is handed over when the opener asks for it; the base does nothing.
  virtual void Prepare();

  IDBGrids::TI_CustomDBGrid* Grid = nullptr;  // the grid it works on
  AnsiString ColumnFileKey;                   // the key of the grid's column files
};

// The open selector; nullptr when none is open.
extern TColSelectBase* CurrentColumnSelector;

// The class name the selector is registered under.
extern const char* const ColumnSelectorClassName;  // "TFColSelectFrm"

// Opens the selector for Grid: the class registered as "TFColSelectFrm" is made without owner,
// gets the grid, runs Prepare when Flag is set, gets Key, is shown modally and freed (also
// when an error ends this, which then goes on to the caller). A missing class, or one that
// does not derive from TColSelectBase, is reported by the plain message "Missing Class
// \"TFColSelectFrm\"" and nothing else happens.
void OpenColumnSelectorDialog(IDBGrids::TI_CustomDBGrid* Grid, const AnsiString& Key, bool Flag);

namespace ColSelectorBase {
// TColSelectBase in the class registry.
void Initialize();
void Finalize();
}  // namespace ColSelectorBase
