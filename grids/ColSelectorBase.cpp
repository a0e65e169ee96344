#include "grids/ColSelectorBase.h"

#include <memory>

#include "platform/vcl/TypInfo.h"

TColSelectBase* CurrentColumnSelector = nullptr;
const char* const ColumnSelectorClassName = "TFColSelectFrm";

TColSelectBase::TColSelectBase(TComponent* AOwner) : TForm(AOwner) {
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
}

TColSelectBase::~TColSelectBase() {
  BeforeDestruction();
  // A selector freed without being closed is no longer the open one either.
  if (CurrentColumnSelector == this) CurrentColumnSelector = nullptr;
}

void TColSelectBase::FormClose(TObject*, TCloseAction&) {
  if (CurrentColumnSelector == this) CurrentColumnSelector = nullptr;
}

void TColSelectBase::FormCreate(TObject*) { CurrentColumnSelector = this; }

void TColSelectBase::Prepare() {}

void OpenColumnSelectorDialog(IDBGrids::TI_CustomDBGrid* Grid, const AnsiString& Key, bool Flag) {
  std::unique_ptr<TColSelectBase> selector(
      CreateComponentAs<TColSelectBase>(ColumnSelectorClassName, nullptr));
  if (!selector) {
    ShowMessage(AnsiString("Missing Class \"") + ColumnSelectorClassName + "\"");
    return;
  }
  selector->Grid = Grid;
  if (Flag) selector->Prepare();
  selector->ColumnFileKey = Key;
  selector->ShowModal();
}

namespace ColSelectorBase {

void Initialize() {
  // Not made by name: without a layout of its own there is nothing to show.
  TClassBuilder<TColSelectBase>("TColSelectBase", "TForm")
      .Method("FormCreate", [](TColSelectBase* f, TObject* s) { f->FormCreate(s); });
}

void Finalize() { UnRegisterClass("TColSelectBase"); }

}  // namespace ColSelectorBase
