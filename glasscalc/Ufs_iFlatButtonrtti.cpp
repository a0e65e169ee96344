/*
 * Gives scripts the date or number of an edit control, and gives forms three controls whose look
 * is fixed in their constructors. A host object wraps one control, and whichever pointer its
 * constructor set decides both the class name it reports and the property it answers. Initialize
 * creates the single module object and adds it to the script engine; Finalize takes it out again
 * before freeing it, so the engine is not left with a dead pointer.
 */
#include "glasscalc/Ufs_iFlatButtonrtti.h"

#include <memory>

namespace Ufs_iFlatButtonrtti {

namespace {

std::unique_ptr<TFunctions> functions;

void StyleFont(TFont* font, bool bold) {
  font->SetName("Tahoma");
  font->SetHeight(-12);
  font->SetColor(clWindowText);
  font->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
}

}  // namespace

AnsiString TfsFlatButtonRTTI::ClassName() const {
  if (dateEdit_) return "TDCDateEdit";
  if (floatEdit_) return "TI_CFloatEdit";
  return "TFlatbutton";
}

Variant TfsFlatButtonRTTI::GetProperty(const AnsiString& upperName) {
  // The comparison is exact, so the caller must pass the name already in upper case: "Date" would
  // fall through to 0.
  if (dateEdit_ && upperName == "DATE") return Variant(VarDateTime{dateEdit_->Date()});
  if (floatEdit_ && upperName == "VALUE") return Variant(static_cast<double>(floatEdit_->Value()));
  return Variant(int32_t(0));
}

void TfsFlatButtonRTTI::SetProperty(const AnsiString& upperName, const Variant& value) {
  if (dateEdit_ && upperName == "DATE") dateEdit_->SetDate(value.AsDouble());
  if (floatEdit_ && upperName == "VALUE") floatEdit_->SetValue(value.AsDouble());
}

std::vector<std::pair<AnsiString, AnsiString>> TFunctions::ClassNames() const {
  return {{"TFlatbutton", "TWinControl"}, {"TDCDateEdit", "TCustomEdit"}, {"TI_CFloatEdit", "TCustomEdit"}};
}

TFlatbutton::TFlatbutton(TComponent* AOwner) : TFlatButton(AOwner) {
  SetColor(7987711);
  Font()->SetName("Tahoma");
  Font()->SetSize(9);
}

TI_CFloatEdit::TI_CFloatEdit(TComponent* AOwner) : DataGrid::TI_CFloatEdit(AOwner) {
  SetColor(clWhite);
  StyleFont(Font(), true);
  SetParentFont(false);
  SetShowHint(true);
  SetAlignment(taRightJustify);
  SetDrawStyle(fsFlat);
  SetChoiceButtonWidth(16);
  Masked = false;
  LimitCheck = false;
  SetButtonExist(false);
  TFloatDataType_ type;
  type.SetKind(UEditTools::deCurrency);
  type.SetPrecision(20);
  type.SetDigits(2);
  SetDataType(&type);
  SetText("0,00");
  // Assigning another OnEnter later replaces this handler, and PassEnter is then no longer set on
  // entry.
  OnEnter = [this](TObject*) { PassEnter = true; };
}

void TI_CFloatEdit::SetParent(TWinControl* AParent) {
  DataGrid::TI_CFloatEdit::SetParent(AParent);
  // Only the first non-null parent counts; a later move to another parent keeps the tab order the
  // form has given since.
  if (AParent && !placed_) {
    placed_ = true;
    SetTabOrder(0);
  }
}

TDCDateEdit::TDCDateEdit(TComponent* AOwner) : ::TDCDateEdit(AOwner) {
  SetColor(clWhite);
  StyleFont(Font(), false);
  SetParentFont(false);
  SetDrawStyle(fsFlat);
  SetChoiceButtonWidth(16);
  DataDraggingEnabled = false;
  SetChecked(true);
  SetKind(UEditTools::dkDate);
  SetShowWeekDay(false);
}

void TDCDateEdit::SetParent(TWinControl* AParent) {
  ::TDCDateEdit::SetParent(AParent);
  if (AParent && !placed_) {
    placed_ = true;
    SetTabOrder(1);
  }
}

TFunctions* Functions() { return functions.get(); }

void Initialize() {
  // A second call keeps the module already added instead of adding another.
  if (functions) return;
  functions = std::make_unique<TFunctions>();
  fsAddModule(functions.get());
}

void Finalize() {
  if (!functions) return;
  fsRemoveModule(functions.get());
  functions.reset();
}

}  // namespace Ufs_iFlatButtonrtti
