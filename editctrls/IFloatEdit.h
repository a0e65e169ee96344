// The float edit of the I family: a right-aligned number field whose keys, texts and limits
// follow its number data type, optionally masked, with a button that drops down the pop-up
// calculator. The grids' numeric editor and the price scripts' number field are built on it.
//
// A text the program writes is shown in the number format until the user presses the first
// key; from then on the text is reformatted only when the focus leaves.
#pragma once

#include <functional>
#include <memory>

#include "editctrls/ICalculator.h"
#include "editctrls/UChoiceEdit.h"
#include "editctrls/UFloatDataType.h"

class TI_CustomFloatEdit : public TI_CustomChoiceEdit {
 public:
  explicit TI_CustomFloatEdit(TComponent* AOwner);
  ~TI_CustomFloatEdit() override;
  AnsiString ClassName() const override { return "TI_CustomFloatEdit"; }

  // ---- Properties
  // The calculator while it is shown, else nullptr.
  TI_CustomCalculator* Calculator() const { return calcShown_ ? calculator_ : nullptr; }
  TFloatDataType_* DataType() const { return dataType_.get(); }
  // Copies Kind, Precision and Digits.
  void SetDataType(TFloatDataType_* Value);
  // The data type's mask takes effect only while this is on.
  bool Masked = false;
  double Min = 0, Max = 0;
  bool LimitCheck = false;
  std::function<void(TObject*)> OnInvalidValue, OnLimitMin, OnLimitMax;
  // False until the user presses the first key in the edit; never reset.
  bool UserTyped() const { return userTyped_; }

  // The normalised text's number; 0 when it reads as none.
  long double Value();
  // Writes the value's text by SetValueText.
  void SetValue(long double Value);

  // ---- Texts and numbers
  // The text of a value in the data type's format (deInteger rounds).
  virtual void SetValueText(double Value);
  void SetIntValueText(int32_t Value);
  long double EditTextToFloat(const AnsiString& Text) const;
  bool NormalizeNumberText(const AnsiString& Text, AnsiString& Result) const;
  // Trims the text (writing it back) and tells whether it is no number of the data type.
  bool IsInvalidNumberText();
  int32_t IntValue();
  double FloatValue();
  // Fires OnInvalidValue, OnLimitMin or OnLimitMax for the text; true when one applied.
  bool CheckLimits();
  // Checks the limits and rewrites the text in the number format (not while loading).
  void Reformat();

  // ---- Overridden operations
  bool IsMasked() override;
  void ClearValue() override;
  bool IsPopupVisible() override { return calcShown_; }
  void SetupChoiceButton() override;
  void UpdatePopupPosition() override;
  void ButtonClick(TObject* Sender) override;
  void CloseUp(Byte State, bool bPerform) override;
  void DoGetErrorHint() override;
  void ValidateOnExit(bool& StayOnControl) override;
  void WndProc(TMessage& Message) override;

 protected:
  void Change() override;
  void DoExit() override;
  void KeyPress(char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  // The rewrite of Reformat without telling the change; true when the text changed.
  bool ReformatText();
  void OpenCalculator();
  void CloseCalculator();
  // A press at the screen point, seen by the calculator under its capture, closes it.
  bool PressClosesCalculator(TPoint Screen);
  void Paste();

  TI_CustomCalculator* calculator_ = nullptr;
  bool calcShown_ = false, savedShowHint_ = false;
  std::unique_ptr<TFloatDataType_> dataType_;
  TBitmap calcGlyph_;
  bool userTyped_ = false;
  bool reformatting_ = false;
};

// Publishes the float edit (see the property registry).
class TI_FloatEdit : public TI_CustomFloatEdit {
 public:
  using TI_CustomFloatEdit::TI_CustomFloatEdit;
  AnsiString ClassName() const override { return "TI_FloatEdit"; }
};

namespace ufloatedit {
// Registers the number data type and the float edit classes with their published properties.
void Initialize();
void Finalize();
}  // namespace ufloatedit
