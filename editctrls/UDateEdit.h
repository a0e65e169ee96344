// The date edit of the DC family: digits typed into a fixed template that puts the
// separators in place, a button that drops down the month calendar, an optional check box
// that switches the value on and off (an unchecked edit is read-only and greyed), and the
// abbreviated week day of the date in front of it. On leaving, the text is checked and
// rewritten in full form.
#pragma once

#include <functional>

#include "editctrls/UCalendar.h"
#include "editctrls/UChoiceEdit.h"
#include "editctrls/UDateTemplate.h"

// The exit check's code for a text that is no date, and its string-table entry.
constexpr int ERR_EDIT_DATE = 60675;
constexpr int SEditInvalidDate = 59990;  // "Bitte geben Sie ein gültiges Datum ein."
// The typing templates' patterns (%0 the date separator, %1 the time separator).
constexpr int SDateTemplate = 65218;
constexpr int SDateTimeTemplate = 65219;

// The typing template of Kind in the separators in force.
AnsiString DateTemplate(TDateEditKind Kind);

class TDCCustomDateEdit : public TDCCustomChoiceEdit {
 public:
  explicit TDCCustomDateEdit(TComponent* AOwner);
  ~TDCCustomDateEdit() override;
  AnsiString ClassName() const override { return "TDCCustomDateEdit"; }

  // ---- Properties
  // The calendar while it is shown, else nullptr.
  TDCCustomCalendar* Calendar() const { return calendarShown_ ? calendar_ : nullptr; }
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  TColor CheckedFontColor() const { return checkedFontColor_; }
  // The working state of the last typed digit or Delete.
  const AnsiString& RawDigits() const { return engineDigits_; }
  int RawCaret() const { return rawCaret_; }
  int RawSelEnd() const { return rawSelEnd_; }
  // The date whose week day is shown (0: none); typing leaves it.
  TDateTime ShownDate() const { return shownDate_; }
  std::function<void(TObject*)> OnChecked;
  TDateEditKind Kind() const { return kind_; }
  void SetKind(TDateEditKind Value);
  bool ShowWeekDay() const { return showWeekDay_; }
  void SetShowWeekDay(bool Value);
  // ReadOnly as set from outside, never by the check box.
  bool UserReadOnly() const { return userReadOnly_; }
  // Every change of ReadOnly from outside is the user's read-only state too.
  void SetReadOnly(bool Value);
  void SetShowCheckBox(bool Value);

  // The text's date for Kind; 0 when the text is no date.
  TDateTime Date();
  // The date 0 empties the text.
  void SetDate(TDateTime Value);
  // Unchecked with the check box on, or no date.
  bool IsEmptyDate();
  void UpdateCheckGlyph();

  // ---- Virtual operation after the choice edit's
  virtual TDCCustomCalendar* CreateCalendar();

  // ---- Overridden operations
  void Loaded() override;
  void DoGetErrorHint() override;
  void CloseUp(Byte State, bool bPerform) override;
  bool IsMasked() override { return false; }
  void CalcButtonAreas(int& CheckWidth, int& ButtonAreaWidth) override;
  void PaintExtra(HDC DC) override;
  bool IsPopupVisible() override { return calendarShown_; }
  void DoCheckClick(TObject* Sender) override;
  void SetupChoiceButton() override;
  void UpdatePopupPosition() override;
  void ButtonClick(TObject* Sender) override;
  void ValidateOnExit(bool& StayOnControl) override;
  bool TakeDroppedText(const AnsiString& Text) override;
  void WndProc(TMessage& Message) override;

 protected:
  void KeyPress(char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;

 private:
  // Reads the text as a date of Kind; false when it is none.
  bool ReadDate(const AnsiString& Text, TDateTime& Value) const;
  TDateTemplateEngine Engine() const;
  // The template's result becomes the text and the caret.
  void ApplyTyping(const TDateTyping& Typing);
  TDateTyping CurrentTyping();
  void KeepRawState(const TDateTemplateEngine& Engine);
  void OpenCalendar();
  void CloseCalendar();
  void SetReadOnlyByCheckBox(bool Value);

  TDCCustomCalendar* calendar_ = nullptr;
  bool calendarShown_ = false, savedShowHint_ = false;
  bool checked_ = true;
  TColor checkedFontColor_;
  AnsiString engineDigits_;
  int rawCaret_ = 0, rawSelEnd_ = 0;
  TDateTime shownDate_ = 0;
  TDateEditKind kind_ = UEditTools::dkDate;
  bool showWeekDay_ = true;
  bool userReadOnly_ = false;
  bool checkBoxReadOnly_ = false;  // the ReadOnly change under way comes from the check box
  TBitmap popupGlyph_;
};

// Publishes the date edit (see the property registry).
class TDCDateEdit : public TDCCustomDateEdit {
 public:
  using TDCCustomDateEdit::TDCCustomDateEdit;
  AnsiString ClassName() const override { return "TDCDateEdit"; }
};

namespace udateedit {
// Registers the date edit classes with their published properties.
void Initialize();
void Finalize();
}  // namespace udateedit
