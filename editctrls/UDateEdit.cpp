/*
 * The edit's text is the one store of the date: Date() parses it and SetDate formats it back,
 * while shownDate_ is a separate copy that feeds the week day painting and may lag behind typing.
 * Digits and Delete go through a template engine that is rebuilt for each key from the current
 * text and selection. The calendar opens and closes through WM_EDIT_POPUP in WndProc, and CloseUp
 * copies the chosen date before the inherited close runs. Read-only has two sources, the user and
 * an unchecked check box, which userReadOnly_ and checkBoxReadOnly_ keep apart.
 */
#include "editctrls/UDateEdit.h"

#include "editctrls/UEditToolsWin.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Resources.h"

AnsiString DateTemplate(TDateEditKind kind) {
  // Built anew on each call, so a change of the global separators takes effect with the next key.
  return FormatDateTemplate(LoadStr(kind == UEditTools::dkDateTime ? SDateTimeTemplate : SDateTemplate),
                            DateSeparator, TimeSeparator);
}

TDCCustomDateEdit::TDCCustomDateEdit(TComponent* owner) : TDCCustomChoiceEdit(owner) {
  // The inherited setter is called directly, because this class's own would also set the font from
  // checkedFontColor_, which has no value yet.
  TDCCustomChoiceEdit::SetShowCheckBox(false);
  // Forms are built in code and may never be loaded: the colour to restore is known now.
  checkedFontColor_ = Font()->Color();
  userReadOnly_ = ReadOnly();
}

TDCCustomDateEdit::~TDCCustomDateEdit() {
  // The handler captures this edit; without the reset a calendar still open could call CloseUp on
  // an edit that is being destroyed.
  if (calendar_) calendar_->OnCloseUp = nullptr;
}

void TDCCustomDateEdit::Loaded() {
  TDCCustomChoiceEdit::Loaded();
  // UpdateCheckGlyph leaves the font alone while csLoading is set, so the colour read here is not
  // the grey of an unchecked state.
  checkedFontColor_ = Font()->Color();
}

// ---- Date and kind --------------------------------------------------------------------------

bool TDCCustomDateEdit::ReadDate(const AnsiString& text, TDateTime& value) const {
  AnsiString normal;
  // The kind decides which texts count: the text is first brought into the full form of kind_, and
  // that form is then parsed. Value means something only when the result is true.
  if (!NormalizeDateText(text, normal, kind_)) return false;
  return TryStrToDateTime(normal, value);
}

TDateTime TDCCustomDateEdit::Date() {
  TDateTime value = 0;
  return ReadDate(GetText(), value) ? value : 0;
}

void TDCCustomDateEdit::SetDate(TDateTime value) {
  AnsiString text;
  DateToText(text, kind_, value);
  SetText(text);
  // SetText does not update shownDate_, so the week day's copy is set here and repainted only when
  // the date differs.
  if (value != shownDate_) {
    shownDate_ = value;
    if (showWeekDay_) Invalidate();
  }
}

void TDCCustomDateEdit::SetKind(TDateEditKind value) {
  // A text that is no date under the old kind reads as 0, so changing the kind empties it.
  const TDateTime date = Date();
  kind_ = value;
  // Read under the old kind, written under the new: dkDate drops the time, dkDateTime adds
  // midnight.
  SetDate(kind_ == UEditTools::dkDate ? DateOf(date) : date);
}

void TDCCustomDateEdit::SetShowWeekDay(bool value) {
  showWeekDay_ = value;
  // The week day takes room in CalcButtonAreas, so the edit rectangle is renewed before the
  // repaint.
  UpdateEditRect();
  Invalidate();
}

// Day 0 doubles as the mark for "no date", so a text that cannot be read counts as empty here even
// though it has characters.
bool TDCCustomDateEdit::IsEmptyDate() { return (ShowCheckBox() && !checked_) || Date() == 0; }

// ---- Check box and read-only ------------------------------------------------------------------

void TDCCustomDateEdit::SetReadOnly(bool value) {
  TDCCustomChoiceEdit::SetReadOnly(value);
  if (!checkBoxReadOnly_) userReadOnly_ = ReadOnly();
}

// Changing ReadOnly may come back to this window as EM_SETREADONLY. The flag keeps WndProc from
// recording the check box's change as the user's own; otherwise unchecking would set userReadOnly_
// and SetChecked would then refuse to check the edit again.
void TDCCustomDateEdit::SetReadOnlyByCheckBox(bool value) {
  checkBoxReadOnly_ = true;
  TDCCustomChoiceEdit::SetReadOnly(value);
  checkBoxReadOnly_ = false;
}

void TDCCustomDateEdit::SetChecked(bool value) {
  if (ComponentState().Contains(csDesigning)) value = true;
  // Calls that change nothing end here without firing OnChecked. A read-only state set by the user
  // also freezes the check box, whereas one caused by unchecking does not.
  if (!ShowCheckBox() || value == checked_ || userReadOnly_) return;
  // The new state is stored first, because the glyph, the font colour and the OnChecked handler
  // all read it.
  checked_ = value;
  SetReadOnlyByCheckBox(!value);
  UpdateCheckGlyph();
  if (OnChecked) OnChecked(this);
  Invalidate();
}

void TDCCustomDateEdit::SetShowCheckBox(bool value) {
  if (value == ShowCheckBox()) return;
  TDCCustomChoiceEdit::SetShowCheckBox(value);
  if (value) {
    UpdateCheckGlyph();
    return;
  }
  if (!checked_) {
    // Without a check box nothing could give the edit back: it is checked and writable
    // unless made read-only from outside.
    checked_ = true;
    SetReadOnlyByCheckBox(userReadOnly_);
  }
  UpdateCheckGlyph();
  // UpdateCheckGlyph returns before the font while loading or designing, so the colour is restored
  // here for those cases too.
  Font()->SetColor(checkedFontColor_);
  UpdateEditRect();
  Invalidate();
}

void TDCCustomDateEdit::UpdateCheckGlyph() {
  // The picture depends on userReadOnly_ and not on ReadOnly(), which is also true for an edit
  // that is merely unchecked. An unchecked edit the user may still check therefore gets
  // DC_BTCHECK_0, not DC_BTCHECK_3.
  const char* name = checked_ ? (userReadOnly_ ? "DC_BTCHECK_2" : "DC_BTCHECK_1")
                              : (userReadOnly_ ? "DC_BTCHECK_3" : "DC_BTCHECK_0");
  TBitmap glyph;
  try {
    glyph.LoadFromResourceName(GetModuleHandleW(nullptr), name);
  } catch (const EResNotFound&) {
    // A program without the pictures shows no check box.
  }
  SetCheckGlyph(&glyph);
  // At design time and while loading the grey must not replace the font's own colour, which would
  // then be taken for the colour to restore.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  // The colour change raises CM_FONTCHANGED, where WndProc stores the colour only while checked_
  // is true; the grey set here therefore never overwrites checkedFontColor_.
  Font()->SetColor(checked_ ? checkedFontColor_ : clInactiveCaption);
}

void TDCCustomDateEdit::DoCheckClick(TObject*) {
  if (HandleAllocated()) HideCaret(handle_);
  HideError();
  if (!buttonsLocked_ && TakeFocus()) {
    // State 0 closes the calendar without taking its date, before the check state changes.
    if (calendarShown_) CloseUp(0, true);
    SetChecked(!checked_);
    // Fires after each accepted click, even when SetChecked refused the change; OnChecked fires
    // only for a real change.
    if (OnCheckClick) OnCheckClick(this);
  }
  ShowFontCaret();
}

// ---- Typing ---------------------------------------------------------------------------------

TDateTemplateEngine TDCCustomDateEdit::Engine() const {
  return TDateTemplateEngine(DateTemplate(kind_), DateTemplateCapacity(kind_));
}

TDateTyping TDCCustomDateEdit::CurrentTyping() {
  TDateTyping t;
  t.Text = GetText();
  // Selection is read only from an existing window; without one the defaults of TDateTyping stand.
  if (HandleAllocated()) {
    t.SelStart = SelStart();
    t.SelLength = SelLength();
  }
  return t;
}

void TDCCustomDateEdit::KeepRawState(const TDateTemplateEngine& engine) {
  engineDigits_ = engine.RawDigits;
  rawCaret_ = engine.RawCaret;
  rawSelEnd_ = engine.RawSelEnd;
}

void TDCCustomDateEdit::ApplyTyping(const TDateTyping& typing) {
  // The text goes first, since setting an edit's text moves its caret; the caret is then placed
  // and the selection collapsed.
  SetText(typing.Text);
  if (!HandleAllocated()) return;
  SetSelStart(typing.SelStart);
  SetSelLength(0);
}

void TDCCustomDateEdit::KeyPress(char& key) {
  if (calendarShown_ && calendar_) {
    if (key == '\r' || key == 27) {
      // Enter takes the calendar's date (state 1), Esc drops it (state 0); neither key goes any
      // further.
      CloseUp(key == '\r' ? 1 : 0, true);
      key = 0;
      return;
    }
    TDateTime typed;
    // The key is not in the text yet, so it is added for the test. With nine characters such as
    // "24.12.202", typing 5 gives the ten of "24.12.2025" and the calendar moves to that day; a
    // result that is no date leaves the calendar where it is.
    if (kind_ == UEditTools::dkDate && GetText().size() + 1 == 10 && ReadDate(GetText() + key, typed))
      calendar_->SetDate(typed);
  }
  const bool digit = key >= '0' && key <= '9';
  // The clipboard keys: copying always, cutting and pasting where the text may change.
  const bool clipboard = key == 3 || (!ReadOnly() && (key == 22 || key == 24));
  if (clipboard) {
    TDCCustomChoiceEdit::KeyPress(key);
    return;
  }
  if (ReadOnly() || !(digit || key == '\b' || key == '\t' || key == '\r')) {
    // A refused key is zeroed but still handed to the inherited method; Esc keeps its value so
    // that the inherited handling can see it.
    if (key != 27) key = 0;
    TDCCustomChoiceEdit::KeyPress(key);
    return;
  }
  if (key == '\r') {
    TDCCustomChoiceEdit::KeyPress(key);
    // Enter is cleared only after the inherited handling has seen it, so the edit control receives
    // no carriage return.
    key = 0;
    return;
  }
  if (digit) {
    TDateTemplateEngine engine = Engine();
    const TDateTyping typed = engine.TypeDigit(CurrentTyping(), key);
    KeepRawState(engine);
    ApplyTyping(typed);
    // The digit is already in the text through ApplyTyping; left in place, the key would be
    // inserted a second time by the edit control. Backspace and Tab skip this block and reach the
    // inherited method unchanged.
    key = 0;
  }
  TDCCustomChoiceEdit::KeyPress(key);
}

void TDCCustomDateEdit::KeyDown(Word& key, TShiftState shift) {
  const bool anyShift = shift.Contains(ssShift) || shift.Contains(ssCtrl) || shift.Contains(ssAlt);
  if (calendarShown_ && calendar_) {
    if (key == VK_RETURN) {
      // Cleared before the close, which takes the calendar's date.
      key = 0;
      CloseUp(1, false);
      return;
    }
    switch (key) {
      case VK_PRIOR:
      case VK_NEXT:
      case VK_END:
      case VK_HOME:
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // With Shift, Ctrl or Alt held, a navigation key closes the calendar without taking its
        // date, so Alt+Down both opens and closes it.
        if (anyShift) {
          CloseUp(0, false);
        } else {
          // This path returns without the inherited KeyDown, so the event is fired by hand. A
          // handler that sets the key to 0 keeps it from the calendar.
          if (OnKeyDown) OnKeyDown(this, key, shift);
          if (key != 0) calendar_->KeyDown(key, shift);
        }
        key = 0;
        return;
      default:
        break;
    }
  } else if (key == VK_DOWN && shift.Contains(ssAlt)) {
    // Fired by hand for the same reason; a handler can stop the drop-down by clearing the key.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key != 0) DropDown();
    key = 0;
    return;
  }
  if (key == VK_DELETE && !ReadOnly()) {
    // The handler runs before the template deletes anything, and a cleared key leaves the text
    // alone.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    if (key == 0) return;
    TDateTemplateEngine engine = Engine();
    const TDateTyping result = engine.DeleteForward(CurrentTyping());
    KeepRawState(engine);
    ApplyTyping(result);
    // The engine has done the deletion; the key must not reach the edit control, which would
    // delete again and could take a separator.
    key = 0;
    return;
  }
  TDCCustomChoiceEdit::KeyDown(key, shift);
}

// ---- Calendar -------------------------------------------------------------------------------

TDCCustomCalendar* TDCCustomDateEdit::CreateCalendar() { return new TDCCustomCalendar(this); }

void TDCCustomDateEdit::SetupChoiceButton() {
  if (!ChoiceButton()) return;
  if (ButtonChoiceStyle() != UEditTools::btsCustom) SetButtonChoiceStyle(UEditTools::btsCustom);
  // Fetched after the style change and tested again, so no button pointer is held across that
  // change.
  TI_EditButton* button = ChoiceButton();
  if (!button) return;
  // Loaded once and kept for later calls; while the picture is missing, each call tries again.
  if (popupGlyph_.Empty()) {
    try {
      popupGlyph_.LoadFromResourceName(GetModuleHandleW(nullptr), "DC_BTNPOPUP");
    } catch (const EResNotFound&) {
      // A program without the picture shows a plain button.
    }
  }
  if (!popupGlyph_.Empty()) button->SetGlyph(&popupGlyph_);
  SetButtonStyle(UEditTools::esDropDown);
}

void TDCCustomDateEdit::UpdatePopupPosition() {
  if (calendar_) calendar_->Popup();
}

void TDCCustomDateEdit::OpenCalendar() {
  if (calendarShown_) return;
  // Opening the calendar switches the value on. The call does nothing without a check box or when
  // the user made the edit read-only.
  SetChecked(true);
  savedShowHint_ = ShowHint();
  SetShowHint(false);
  calendar_ = CreateCalendar();
  calendar_->OnCloseUp = [this](Byte state, bool perform) { CloseUp(state, perform); };
  TDateTime typed = 0;
  // A blank or unreadable text starts the calendar at today. The :: is needed because the member
  // Date() hides the global function.
  calendar_->SetDate(!Trim(GetText()).empty() && ReadDate(GetText(), typed) ? typed : ::Date());
  UpdatePopupPosition();
  // Set last, so Calendar() answers nullptr until the calendar has its date and position.
  calendarShown_ = true;
}

void TDCCustomDateEdit::CloseCalendar() {
  if (!calendarShown_) return;
  // The flag and the pointer are cleared before the calendar is released, so a nested call returns
  // at the first test and nothing reaches the calendar through this edit.
  calendarShown_ = false;
  TDCCustomCalendar* c = calendar_;
  calendar_ = nullptr;
  c->OnCloseUp = nullptr;
  // The close may run inside the calendar's own message (a click on a day, a key).
  c->Release();
  SetShowHint(savedShowHint_);
}

void TDCCustomDateEdit::ButtonClick(TObject* sender) {
  TDCCustomChoiceEdit::ButtonClick(sender);
  // Another sender has pressed the drop-down button above, whose click comes back here.
  if (!dynamic_cast<TI_EditButton*>(sender) && ChoiceButton() &&
      ChoiceButton()->EventStyle == UEditTools::esDropDown)
    return;
  if (calendarShown_)
    CloseUp(0, true);
  else
    Perform(WM_EDIT_POPUP, 1, 0);
}

void TDCCustomDateEdit::CloseUp(Byte state, bool perform) {
  // The date must be read before CloseCalendar clears calendar_, hence ahead of the inherited
  // call. State 1 alone takes it, and a user's read-only edit closes with its text unchanged.
  if (state == 1 && !userReadOnly_ && calendarShown_ && calendar_) {
    const TDateTime date = calendar_->Date();
    AnsiString text;
    DateToText(text, kind_, date);
    SetText(text);
    shownDate_ = date;
    if (checked_ && HandleAllocated()) SelectAll();
  }
  TDCCustomChoiceEdit::CloseUp(state, perform);
}

// ---- Week day -------------------------------------------------------------------------------

void TDCCustomDateEdit::CalcButtonAreas(int& checkWidth, int& buttonAreaWidth) {
  TDCCustomChoiceEdit::CalcButtonAreas(checkWidth, buttonAreaWidth);
  if (!showWeekDay_) return;
  // Replaces the inherited check width with the glyph plus a 2 pixel gap, if shown, plus one "W"
  // for each character of the first short day name. A 13 pixel glyph, an 11 pixel "W" and a
  // two-letter name give 13 + 2 + 2 * 11 = 37. The button area stays as inherited.
  checkWidth = (IsCheckBoxVisible() ? CheckGlyph()->Width() + 2 : 0) +
               GetTextWidthOf(Font(), "W", nullptr) * static_cast<int>(ShortDayNames[1].size());
}

void TDCCustomDateEdit::PaintExtra(HDC dc) {
  if (!showWeekDay_) return;
  TCanvas c;
  c.SetHandle(dc);
  c.SetFont(*Font());
  const bool greyed = !Enabled() && !ComponentState().Contains(csDesigning);
  c.Font()->SetColor(greyed ? clInactiveCaption : Font()->Color());
  c.Brush()->SetColor(Color());
  TRect r = Rect(0, 0, Width(), Height());
  // The same glyph width plus 2 as in CalcButtonAreas; the two must agree or the day name leaves
  // the room reserved for it.
  if (IsCheckBoxVisible()) r.left += CheckGlyph()->Width() + 2;
  if (DrawStyle() == fsNone) {
    InflateRect(&r, -1, -1);
    r.left += 1;
  } else {
    InflateRect(&r, -3, -3);
  }
  // DayOfWeek counts from 1 for Sunday, which matches the 1-based ShortDayNames: day 2, Monday 1
  // January 1900, gives index 2. Without a date the room stays blank.
  if (shownDate_ != 0) c.DrawText(ShortDayNames[DayOfWeek(shownDate_)], r, 0);
  // The device context belongs to the caller, so the canvas lets go of it before it is destroyed.
  c.SetHandle(nullptr);
}

void TDCCustomDateEdit::CMEnter(TMessage& m) {
  TDCCustomChoiceEdit::CMEnter(m);
  // Typing does not update the copy, so it is taken from the text on entering and again on
  // leaving.
  shownDate_ = Date();
}

void TDCCustomDateEdit::CMExit(TMessage& m) {
  TDCCustomChoiceEdit::CMExit(m);
  // Read after the inherited exit, so that a text rewritten while leaving is the one that counts.
  shownDate_ = Date();
}

// ---- Checks on leaving ------------------------------------------------------------------------

void TDCCustomDateEdit::ValidateOnExit(bool& stay) {
  const bool editable = IsEditable();
  // This test comes first and an unreadable text also counts as an empty date. Where the edit may
  // not be empty, such a text is therefore reported as ERR_EDIT_EMPTY; ERR_EDIT_DATE arises where
  // empty is allowed.
  if (editable && !stay && !CanEmpty() && IsEmptyDate()) {
    stay = true;
    ErrorCode = ERR_EDIT_EMPTY;
  }
  AnsiString normal;
  const bool readable = NormalizeDateText(GetText(), normal, kind_);
  if (editable && !stay && !readable && !TrimmedEmpty()) {
    stay = true;
    ErrorCode = ERR_EDIT_DATE;
  }
  if (!stay && editable) {
    // A text that is still unreadable here holds nothing but blanks, so it becomes truly empty;
    // any other is replaced by its full form.
    SetText(readable ? normal : AnsiString());
    if (showWeekDay_) Invalidate();
  }
  // The inherited check runs last and receives the decision made so far.
  TDCCustomChoiceEdit::ValidateOnExit(stay);
}

void TDCCustomDateEdit::DoGetErrorHint() {
  // A held focus says why, as it does for a missing text.
  if (ErrorCode == ERR_EDIT_DATE)
    ErrorText = LoadStr(SEditInvalidDate);
  else
    ErrorText.clear();
  TDCCustomChoiceEdit::DoGetErrorHint();
}

bool TDCCustomDateEdit::TakeDroppedText(const AnsiString& text) {
  AnsiString normal;
  // A dropped text that is no date of the current kind is refused and the present text stays.
  if (!NormalizeDateText(text, normal, kind_)) return false;
  SetText(normal);
  return true;
}

// ---- Window procedure ---------------------------------------------------------------------------

void TDCCustomDateEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_EDIT_POPUP:
      // WParam 1 opens, any other value closes; the message ends here.
      if (m.WParam == 1)
        OpenCalendar();
      else
        CloseCalendar();
      return;
    case EM_SETREADONLY:
      TDCCustomChoiceEdit::WndProc(m);
      // Catches a read-only change sent straight to the window, past SetReadOnly.
      if (!checkBoxReadOnly_) userReadOnly_ = ReadOnly();
      return;
    case CM_FONTCHANGED:
      TDCCustomChoiceEdit::WndProc(m);
      // An unchecked edit shows the grey of its state, not its own colour.
      if (checked_) checkedFontColor_ = Font()->Color();
      return;
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      // A click in the edit itself, in the calendar or in one of its child controls is no reason
      // to cancel, so the message stops here. Any other sender, or none, goes on to the inherited
      // handling.
      if (sender == static_cast<TControl*>(this)) return;
      if (calendar_ && sender && (sender == calendar_ || calendar_->ContainsControl(sender))) return;
      break;
    }
    default:
      break;
  }
  TDCCustomChoiceEdit::WndProc(m);
}

// ---- Registry ----------------------------------------------------------------------------------------

namespace udateedit {
void Initialize() {
  {
    using T = TDCCustomDateEdit;
    // Registered first because the next class names it as its parent.
    TClassBuilder<T>("TDCCustomDateEdit", "TDCCustomChoiceEdit");
  }
  {
    using T = TDCDateEdit;
    TClassBuilder<T>("TDCDateEdit", "TDCCustomDateEdit")
        .Creatable()
        .Bool(
            "ReadOnly", [](T* o) { return o->ReadOnly(); }, [](T* o, bool v) { o->SetReadOnly(v); })
        .Bool(
            "ShowCheckBox", [](T* o) { return o->ShowCheckBox(); },
            [](T* o, bool v) { o->SetShowCheckBox(v); })
        .Bool(
            "Checked", [](T* o) { return o->Checked(); }, [](T* o, bool v) { o->SetChecked(v); })
        .Bool(
            "ButtonExist", [](T* o) { return o->ButtonExist(); }, [](T* o, bool v) { o->SetButtonExist(v); })
        .Float(
            "Date", [](T* o) { return o->Date(); }, [](T* o, double v) { o->SetDate(v); }, "TDateTime")
        .Enum(
            "Kind", "TDateEditKind", {"dkDate", "dkDateTime"}, [](T* o) { return o->Kind(); },
            [](T* o, int v) { o->SetKind(static_cast<TDateEditKind>(v)); })
        .Bool(
            "ShowWeekDay", [](T* o) { return o->ShowWeekDay(); }, [](T* o, bool v) { o->SetShowWeekDay(v); });
  }
}

void Finalize() {
  // Removed in the reverse order, the derived class before its parent.
  for (const char* name : {"TDCDateEdit", "TDCCustomDateEdit"}) UnRegisterClass(name);
}
}  // namespace udateedit
