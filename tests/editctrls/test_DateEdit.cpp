// The date edit on real windows: typing through the template by real keys, the checks on
// leaving with their balloon, date and kind, the check box and ReadOnly, the calendar by
// keys and clicks, dropped texts, the registry and the look.
#include <gtest/gtest.h>

#include <vector>

#include "EditTestSupport.h"
#include "editctrls/UDateEdit.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;
using edittest::Settle;
using UEditTools::dkDate;
using UEditTools::dkDateTime;

// A key with a modifier held, both through the system's input queue.
void SendChord(WORD modifier, WORD vk) {
  // The array starts zeroed, so only the type, the key codes and the two key-up flags are filled
  // in. The order is modifier down, key down, key up, modifier up: the key must go down and up
  // while the modifier is held, or the edit would see a plain key.
  INPUT in[4]{};
  for (auto& i : in) i.type = INPUT_KEYBOARD;
  in[0].ki.wVk = modifier;
  in[1].ki.wVk = vk;
  in[2].ki.wVk = vk;
  in[2].ki.dwFlags = KEYEVENTF_KEYUP;
  in[3].ki.wVk = modifier;
  in[3].ki.dwFlags = KEYEVENTF_KEYUP;
  // One call queues all four events together, so no other keyboard or mouse input can slip in
  // between them.
  SendInput(4, in, sizeof(INPUT));
  Settle();
}

// Passes each character on as a virtual key code. For the digits the code equals the character,
// '0' to '9', so a string of digits can be sent as it stands. Settle runs once after the last key,
// so checks between single keys need separate calls.
void Type(const char* keys) {
  for (const char* k = keys; *k; ++k) SendKey(static_cast<WORD>(*k));
  Settle();
}

// Each test gets a fresh form with the date edit focused and a plain edit to move the focus to.
// The form owns both edits, so deleting it frees them and whatever else a test creates with form_
// as owner.
class DateEditTest : public testing::Test {
 protected:
  void SetUp() override {
    // The separators are global and the expected texts are written with them. TearDown puts the
    // defaults back, so a test may change them, as the round trip does with '/'.
    DateSeparator = '.';
    TimeSeparator = ':';
    // The clock stands still at 20 May 2024, 9:30. The calendar tests rely on it: opened on an
    // empty edit, the calendar must show that day as today.
    SetClock([] { return EncodeDateTime(2024, 5, 20, 9, 30, 0, 0); });
    form_ = NewForm<TForm>(nullptr);
    // Without a border the client area begins at the window's own corner. The look test needs
    // this, as it works out the edits' places in the picture from the form's window rectangle.
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clWhite);
    form_->SetBounds(kLeft, kTop, 420, 320);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    edit_ = new TDCDateEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 180, 21);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(250, 280, 100, 21);
    form_->Show();
    edit_->SetFocus();
    Settle();
  }
  void TearDown() override {
    // A test that ends with the left button down would leave it pressed for the whole system, and
    // the next test's clicks would go wrong.
    if (GetKeyState(VK_LBUTTON) < 0) MouseButton(false);
    delete form_;
    Pump();
    SetClock(nullptr);
    SetDefaultFormatSettings();
  }
  // The offsets count from the outer corner of the control's window, border included, not from its
  // client area.
  TPoint ScreenOf(TWinControl* c, int x, int y) {
    RECT wr;
    GetWindowRect(c->Handle(), &wr);
    return Point(wr.left + x, wr.top + y);
  }
  // Moving the focus away starts the check on leaving. A refused edit takes the focus back, so
  // callers look at GetFocus only after Settle.
  void Leave() {
    other_->SetFocus();
    Settle();
  }
  static constexpr int kLeft = 40, kTop = 40;
  TForm* form_;
  TDCDateEdit* edit_;
  TEdit* other_;
};

TEST_F(DateEditTest, DigitsAreTypedThroughTheTemplate) {
  Type("1205");
  // The separator comes as soon as its group is full, so four digits give six characters and the
  // caret stands behind the second dot.
  EXPECT_EQ(edit_->GetText(), "12.05.");
  EXPECT_EQ(edit_->SelStart(), 6);
  Type("2024");
  EXPECT_EQ(edit_->GetText(), "12.05.2024");
  Type("7");  // full: the last digit is typed over
  EXPECT_EQ(edit_->GetText(), "12.05.2027");
  EXPECT_EQ(edit_->RawDigits(), "12052027");
  Type("x-.");  // no digits: nothing
  EXPECT_EQ(edit_->GetText(), "12.05.2027");
  SendKey(VK_HOME);
  // Delete takes the first digit of 12052027. The remaining 2052027 is grouped anew from the left
  // as 20, 52 and 027, and the caret stays at the start.
  SendKey(VK_DELETE);
  Settle();
  EXPECT_EQ(edit_->GetText(), "20.52.027");
  EXPECT_EQ(edit_->SelStart(), 0);
  EXPECT_EQ(edit_->ShownDate(), 0);  // typing leaves the week day
  // The platform's Backspace takes a separator; the next digit reads the digits alone.
  edit_->SetText("12.05.2024");
  edit_->SetSelStart(3);
  // The caret is behind the first dot, so only the dot goes and the caret ends up between 12 and
  // 05. The 3 typed next replaces the 0, because all eight digits are there: 12052024 becomes
  // 12352024.
  SendKey(VK_BACK);
  Settle();
  EXPECT_EQ(edit_->GetText(), "1205.2024");
  Type("3");
  EXPECT_EQ(edit_->GetText(), "12.35.2024");
  // Date and time: the time appears with the year.
  edit_->SetKind(dkDateTime);
  edit_->SetText("");
  Type("12052024");
  EXPECT_EQ(edit_->GetText(), "12.05.2024 00:00:00");
  // The time was filled with zeros and the caret is at the hours, so the two digits overwrite 00
  // with 13.
  Type("13");
  EXPECT_EQ(edit_->GetText(), "12.05.2024 13:00:00");
  // The clipboard keys reach the edit; a paste is read by its digits at the next digit.
  edit_->SetKind(dkDate);
  edit_->SetText("");
  Clipboard()->SetAsText("1.2.2024");
  SendChord(VK_CONTROL, 'V');
  EXPECT_EQ(edit_->GetText(), "1.2.2024");
  edit_->SelectAll();
  SendChord(VK_CONTROL, 'C');
  EXPECT_EQ(Clipboard()->AsText(), "1.2.2024");
  SendKey(VK_END);
  // The pasted text holds the digits 122024. With the 5 behind them they are 1220245, which the
  // template groups as 12.20.245.
  Type("5");
  EXPECT_EQ(edit_->GetText(), "12.20.245");
}

TEST_F(DateEditTest, LeavingChecksAndRewritesTheText) {
  struct Case {
    const char* text;
    bool required, checkBoxOff;  // checkBoxOff: the check box on and unchecked
    // Whether the focus must still be in the edit after the attempt to leave. The code and the
    // balloon are compared only in that case, the text in both.
    bool stays;
    int code;
    const char* balloon;
    const char* after;
  } cases[] = {
      {"1.2.24", false, false, false, 0, nullptr, "01.02.2024"},
      {"  ", false, false, false, 0, nullptr, ""},
      {"31.02.2024", false, false, true, ERR_EDIT_DATE, "Bitte geben Sie ein gültiges Datum ein.",
       "31.02.2024"},
      {"12.13.", false, false, true, ERR_EDIT_DATE, "Bitte geben Sie ein gültiges Datum ein.", "12.13."},
      {"", true, false, true, ERR_EDIT_EMPTY, "Bitte geben Sie einen Wert ein.", ""},
      {"01.02.2024", true, true, true, ERR_EDIT_EMPTY, "Bitte geben Sie einen Wert ein.", "01.02.2024"},
  };
  for (const auto& c : cases) {
    edit_->SetFocus();
    Settle();
    edit_->SetShowCheckBox(c.checkBoxOff);
    edit_->SetText(c.text);
    edit_->SetCanEmpty(!c.required);
    // The text of this row is a valid date, so the expected ERR_EDIT_EMPTY shows that an unchecked
    // edit counts as having no value, whatever its text.
    if (c.checkBoxOff) edit_->SetChecked(false);
    // Cleared so that a code left by the row before cannot satisfy the check below.
    edit_->ErrorCode = 0;
    Leave();
    EXPECT_EQ(GetFocus() == edit_->Handle(), c.stays) << c.text;
    EXPECT_EQ(edit_->GetText(), c.after) << c.text;
    if (c.stays) {
      EXPECT_EQ(edit_->ErrorCode, c.code) << c.text;
      ASSERT_NE(TDCCustomEdit::ErrorBalloon, nullptr) << c.text;
      EXPECT_EQ(TDCCustomEdit::ErrorBalloon->Caption(), c.balloon) << c.text;
    }
    // Brings the edit into a state that passes the check before leaving again. Otherwise it would
    // keep the focus, and the next row would not begin with a real entry.
    edit_->HideError();
    edit_->SetShowCheckBox(false);
    edit_->SetCanEmpty(true);
    edit_->SetText("");
    Leave();
  }
  // The application may say it its own way.
  edit_->OnGetErrorHint = [](TObject*, int code, AnsiString& hint) {
    if (code == ERR_EDIT_DATE) hint = "Kein Datum";
  };
  edit_->SetFocus();
  Settle();
  edit_->SetText("32.01.2024");
  Leave();
  ASSERT_NE(TDCCustomEdit::ErrorBalloon, nullptr);
  EXPECT_EQ(TDCCustomEdit::ErrorBalloon->Caption(), "Kein Datum");
  edit_->HideError();
  edit_->SetText("");
  Leave();
}

TEST_F(DateEditTest, DateAndKindRoundTrip) {
  const TDateTime afternoon = EncodeDateTime(2024, 5, 12, 13, 45, 0, 0);
  edit_->SetDate(afternoon);
  EXPECT_EQ(edit_->GetText(), "12.05.2024");
  EXPECT_EQ(edit_->Date(), EncodeDate(2024, 5, 12));
  // With dkDate the time is missing from the text and from Date(), but ShownDate() keeps the full
  // value that was set.
  EXPECT_EQ(edit_->ShownDate(), afternoon);
  edit_->SetKind(dkDateTime);
  // The change of kind does not bring 13:45 back from the shown date; the time starts at midnight
  // until a date is set again.
  EXPECT_EQ(edit_->GetText(), "12.05.2024 00:00:00");
  edit_->SetDate(afternoon);
  EXPECT_EQ(edit_->GetText(), "12.05.2024 13:45:00");
  EXPECT_EQ(CompareDateTime(edit_->Date(), afternoon), 0);
  edit_->SetKind(dkDate);
  EXPECT_EQ(edit_->GetText(), "12.05.2024");
  edit_->SetDate(0);
  EXPECT_EQ(edit_->GetText(), "");
  edit_->SetText("31.02.2024");
  // A text that is no valid date reads as 0, the same value that stands for an empty edit.
  EXPECT_EQ(edit_->Date(), 0);
  DateSeparator = '/';
  edit_->SetDate(EncodeDate(2023, 1, 2));
  EXPECT_EQ(edit_->GetText(), "02/01/2023");
  EXPECT_EQ(edit_->Date(), EncodeDate(2023, 1, 2));
}

TEST_F(DateEditTest, TheCheckBoxAndReadOnlyFromOutside) {
  // Read-only from outside before the window exists: the check box takes no clicks.
  auto* early = new TDCDateEdit(form_);
  early->SetReadOnly(true);
  EXPECT_TRUE(early->UserReadOnly());
  early->SetShowCheckBox(true);
  early->SetParent(form_);
  early->SetBounds(10, 60, 180, 21);
  early->SetDate(EncodeDate(2024, 5, 12));
  Settle();
  MouseClickAt(ScreenOf(early, 8, 10));
  Settle();
  EXPECT_TRUE(early->Checked());
  EXPECT_TRUE(early->ReadOnly());
  // A click on the box of a checked edit: unchecked, read-only and grey.
  const TColor colour = edit_->Font()->Color();
  edit_->SetShowCheckBox(true);
  edit_->SetDate(EncodeDate(2024, 5, 12));
  std::vector<bool> checks;
  // Records the state at every event, so the comparison below also proves that each of the two
  // clicks fires exactly once.
  edit_->OnChecked = [&](TObject*) { checks.push_back(edit_->Checked()); };
  Settle();
  MouseClickAt(ScreenOf(edit_, 8, 10));
  Settle();
  EXPECT_FALSE(edit_->Checked());
  EXPECT_TRUE(edit_->ReadOnly());
  // Unchecking makes the edit read-only, but this is kept apart from a read-only set from outside.
  // Only the latter blocks the check box, so the next click can check it again.
  EXPECT_FALSE(edit_->UserReadOnly());
  EXPECT_EQ(edit_->Font()->Color(), clInactiveCaption);
  Type("1");
  EXPECT_EQ(edit_->GetText(), "12.05.2024");
  MouseClickAt(ScreenOf(edit_, 8, 10));
  Settle();
  EXPECT_TRUE(edit_->Checked());
  EXPECT_FALSE(edit_->ReadOnly());
  EXPECT_EQ(edit_->Font()->Color(), colour);
  EXPECT_EQ(checks, (std::vector<bool>{false, true}));
  // Read-only from outside with a window.
  edit_->SetReadOnly(true);
  EXPECT_TRUE(edit_->UserReadOnly());
  MouseClickAt(ScreenOf(edit_, 8, 10));
  Settle();
  EXPECT_TRUE(edit_->Checked());
  edit_->SetReadOnly(false);
  EXPECT_FALSE(edit_->UserReadOnly());
  // The check box going away gives back a writable, checked edit.
  edit_->SetChecked(false);
  EXPECT_TRUE(edit_->ReadOnly());
  edit_->SetShowCheckBox(false);
  EXPECT_TRUE(edit_->Checked());
  EXPECT_FALSE(edit_->ReadOnly());
  EXPECT_EQ(edit_->Font()->Color(), colour);
}

TEST_F(DateEditTest, TheCalendarByKeysAndClicks) {
  // The open calendar is a component owned by the edit. Coming back to this count proves that it
  // was freed and not just hidden.
  const int owned = edit_->ComponentCount();
  edit_->SetShowHint(true);
  // F2 on an empty edit: today.
  SendKey(VK_F2);
  Settle();
  ASSERT_NE(edit_->Calendar(), nullptr);
  EXPECT_FALSE(edit_->ShowHint());
  EXPECT_EQ(edit_->Calendar()->Date(), EncodeDate(2024, 5, 20));
  SendKey(VK_RETURN);
  Settle();
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->GetText(), "20.05.2024");
  EXPECT_EQ(edit_->ComponentCount(), owned);
  // Alt+Down with a typed date; PgDn goes to the calendar, Esc keeps the text.
  edit_->SetText("12.05.2024");
  SendChord(VK_MENU, VK_DOWN);
  ASSERT_NE(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->Calendar()->Date(), EncodeDate(2024, 5, 12));
  SendKey(VK_NEXT);
  Settle();
  // The focus is in the edit, yet PgDn moves the calendar on by one month, from 12 May to 12 June.
  // The text is untouched until a date is taken.
  EXPECT_EQ(edit_->Calendar()->Date(), EncodeDate(2024, 6, 12));
  SendKey(VK_ESCAPE);
  Settle();
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->GetText(), "12.05.2024");
  // Shift+PgDn cancels.
  SendKey(VK_F2);
  Settle();
  ASSERT_NE(edit_->Calendar(), nullptr);
  SendChord(VK_SHIFT, VK_NEXT);
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->GetText(), "12.05.2024");
  // The button of an unchecked, empty edit: checked, today; a click on a day takes it.
  edit_->SetText("");
  edit_->SetShowCheckBox(true);
  edit_->SetChecked(false);
  TRect b = edit_->ChoiceButton()->GetBoundsRect();
  MouseClickAt(ScreenOf(edit_, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
  Settle();
  ASSERT_NE(edit_->Calendar(), nullptr);
  EXPECT_TRUE(edit_->Checked());
  TDCCustomCalendar* cal = edit_->Calendar();
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 5, 20));
  TRect cell;
  // Looks up the cell of the 9th in the month shown, so the click does not depend on which weekday
  // the month begins with. The click frees the calendar, so cal must not be used after it.
  const TCalendarCell at = CalendarMonthOf(cal->Date()).CellOf(9);
  cal->GetCellRect(at.Column, at.Row, cell);
  MouseClickAt(ScreenOf(cal, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  Settle();
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->GetText(), "09.05.2024");
  EXPECT_EQ(edit_->ComponentCount(), owned);
  // A click elsewhere closes it and frees it.
  SendKey(VK_F2);
  Settle();
  ASSERT_NE(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->ComponentCount(), owned + 1);
  MouseClickAt(ScreenOf(other_, 10, 10));
  Settle();
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->ComponentCount(), owned);
  EXPECT_EQ(edit_->GetText(), "09.05.2024");
  EXPECT_TRUE(edit_->ShowHint());  // the hints are back once the calendar is gone
}

TEST_F(DateEditTest, EnterAndEscWithTheCalendarOpenNeverPressTheFormsButtons) {
  std::vector<AnsiString> pressed;
  auto* ok = new TButton(form_);
  ok->SetParent(form_);
  ok->SetBounds(250, 240, 75, 25);
  // A default button gets Enter and a cancel button gets Esc from anywhere on the form, unless the
  // focused control takes the key first. The list must stay empty as long as those keys belong to
  // the calendar.
  ok->SetDefault(true);
  ok->OnClick = [&](TObject*) { pressed.push_back("ok"); };
  auto* cancel = new TButton(form_);
  cancel->SetParent(form_);
  cancel->SetBounds(330, 240, 75, 25);
  cancel->SetCancel(true);
  cancel->OnClick = [&](TObject*) { pressed.push_back("cancel"); };
  edit_->SetFocus();
  Settle();
  SendKey(VK_F2);
  Settle();
  ASSERT_NE(edit_->Calendar(), nullptr);
  SendKey(VK_ESCAPE);
  Settle();
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->GetText(), "");
  SendKey(VK_F2);
  Settle();
  SendKey(VK_RETURN);
  Settle();
  EXPECT_EQ(edit_->Calendar(), nullptr);
  EXPECT_EQ(edit_->GetText(), "20.05.2024");
  EXPECT_TRUE(pressed.empty());
  // Closed, Enter is the form's again.
  SendKey(VK_RETURN);
  Settle();
  EXPECT_EQ(pressed, std::vector<AnsiString>{"ok"});
}

TEST_F(DateEditTest, DroppedTextsMustBeDates) {
  edit_->SetText("12.05.2024");
  EXPECT_TRUE(edit_->TakeDroppedText("1.2.24"));
  EXPECT_EQ(edit_->GetText(), "01.02.2024");
  // A refused text must leave the earlier date in place. The empty text is refused too, so a drop
  // cannot clear the edit.
  for (const char* refused : {"Meier", "31.02.2024", ""}) {
    EXPECT_FALSE(edit_->TakeDroppedText(refused)) << refused;
    EXPECT_EQ(edit_->GetText(), "01.02.2024");
  }
}

TEST(DateEditRegistry, PublishesItsProperties) {
  auto* form = NewForm<TForm>(nullptr);
  TComponent* c = CreateComponent("TDCDateEdit", form);
  auto* e = dynamic_cast<TDCDateEdit*>(c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ClassAncestry("TDCDateEdit")[1], "TDCCustomDateEdit");
  EXPECT_EQ(ClassAncestry("TDCDateEdit")[2], "TDCCustomChoiceEdit");
  for (const char* name :
       {"DrawStyle", "ReadOnly", "ShowCheckBox", "Checked", "ButtonExist", "Date", "Kind", "ShowWeekDay"})
    EXPECT_TRUE(IsPublishedProp(c, name)) << name;
  EXPECT_FALSE(GetPropValue(c, "ShowCheckBox").AsBoolean());
  EXPECT_TRUE(GetPropValue(c, "Checked").AsBoolean());
  EXPECT_TRUE(GetPropValue(c, "ButtonExist").AsBoolean());
  EXPECT_TRUE(GetPropValue(c, "ShowWeekDay").AsBoolean());
  EXPECT_EQ(GetEnumProp(c, "Kind"), "dkDate");
  // Writing by name must go through the setter, as the text of the edit changes with it. The date
  // travels as a double.
  SetPropValue(c, "Date", static_cast<double>(EncodeDate(2024, 5, 12)));
  EXPECT_EQ(e->GetText(), "12.05.2024");
  EXPECT_EQ(GetPropValue(c, "Date").AsDouble(), static_cast<double>(EncodeDate(2024, 5, 12)));
  delete form;
}

TEST_F(DateEditTest, LooksInTheFourStylesWithCheckBoxesAndWeekDays) {
  const TChoiceDrawStyle styles[] = {fcsNormal, fsFlat, fsNone, fsSingle};
  std::vector<TDCDateEdit*> edits;
  for (int i = 0; i < 5; ++i) {
    auto* e = new TDCDateEdit(form_);
    e->SetParent(form_);
    e->SetBounds(10, 50 + 30 * i, 180, 21);
    // Five edits share four styles: the fifth takes fcsNormal again and is the one unchecked
    // below, so it differs from the first in its state and date, not in its style.
    e->SetDrawStyle(styles[i % 4]);
    e->SetShowCheckBox(true);
    e->SetDate(EncodeDate(2024, 5, 12 + i));
    edits.push_back(e);
  }
  edits[4]->SetChecked(false);  // unchecked: grey text
  Settle();
  RECT fr;
  GetWindowRect(form_->Handle(), &fr);
  auto shot = std::make_unique<TBitmap>(200, 200);
  HDC screen = GetDC(nullptr);
  // Copies from the screen, starting 40 pixels below the form's top. An edit placed at 50 + 30 * i
  // is therefore found at row 10 + 30 * i of the picture, and the fifth begins at 130.
  BitBlt(shot->Canvas()->Handle(), 0, 0, 200, 200, screen, fr.left, fr.top + 40, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  // Pixels of a colour in the text of an edit (right of the check box and the week day).
  auto count = [&](int top, TColor colour) {
    int n = 0;
    for (int y = top; y < top + 21; ++y)
      for (int x = 50; x < 150; ++x) n += shot->Canvas()->Pixel(x, y) == colour;
    return n;
  };
  // clInactiveCaption names a system colour, while the picture holds real colour values, so it has
  // to be resolved before pixels can be compared with it.
  const TColor grey = static_cast<TColor>(ColorToRGB(clInactiveCaption));
  EXPECT_GT(count(10 + 30 * 4, grey), 20);  // the unchecked edit's text
  EXPECT_EQ(count(10, grey), 0);
  EXPECT_GT(count(10, clBlack), 40);
  EXPECT_TRUE(MatchesReference(*shot, "editctrls/date_edits.bmp"));
}

}  // namespace
