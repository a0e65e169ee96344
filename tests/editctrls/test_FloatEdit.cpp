// The float edit on real windows: the key filter by typed keys, the program's writes in the
// number format, the first key, pasting, the limit events, the masked check on leaving with
// its balloon, the calculator button, the registry and the look.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editctrls/IFloatEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;
using UEditTools::deCurrency;
using UEditTools::deFloat;
using UEditTools::deInteger;

// The virtual key that types Ch on the test machine's layout.
WORD KeyFor(char ch) {
  switch (ch) {
    case ',':
      return VK_OEM_COMMA;
    case '.':
      return VK_OEM_PERIOD;
    case '-':
      return VK_OEM_MINUS;
    case '\b':
      return VK_BACK;
    default:
      return static_cast<WORD>(toupper(static_cast<unsigned char>(ch)));
  }
}

class FloatEditTest : public testing::Test {
 protected:
  void SetUp() override {
    DecimalSeparator = ',';
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 400, 200);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(10, 150, 100, 21);
    edit_ = New(deFloat, -1, -1);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
    EXPECT_EQ(TI_CustomEdit::ErrorBalloon, nullptr);
    SetDefaultFormatSettings();
  }
  // A float edit of the kind; Precision and Digits set after the kind (deCurrency and
  // deInteger reset Precision). Its changes and events are noted.
  TI_FloatEdit* New(TEditDataType_ kind, int precision, int digits) {
    auto* e = new TI_FloatEdit(form_);
    e->SetParent(form_);
    e->SetBounds(10, 10, 150, 21);
    e->DataType()->SetKind(kind);
    e->DataType()->SetPrecision(precision);
    e->DataType()->SetDigits(digits);
    e->OnChange = [this, e](TObject*) { changes_.push_back(e->GetText()); };
    e->OnInvalidValue = [this](TObject*) { events_.push_back("invalid"); };
    e->OnLimitMin = [this](TObject*) { events_.push_back("min"); };
    e->OnLimitMax = [this](TObject*) { events_.push_back("max"); };
    return e;
  }
  // Focused and typed at once (a key that types nothing), so that the text set next stays.
  void FocusTyped(TI_FloatEdit* e) {
    e->SetFocus();
    Pump();
    PressKey(e->Handle(), VK_END);
    ASSERT_TRUE(e->UserTyped());
  }
  void Type(TWinControl* c, const char* keys) {
    for (const char* k = keys; *k; ++k) PressKey(c->Handle(), KeyFor(*k));
  }
  void Leave() {
    other_->SetFocus();
    Pump();
  }
  void Clear() {
    changes_.clear();
    events_.clear();
  }
  TForm* form_;
  TEdit* other_;
  TI_FloatEdit* edit_;
  std::vector<AnsiString> changes_, events_;
};

TEST_F(FloatEditTest, TypedKeysAreFilteredByTheNumberKind) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    const char* start;
    int selStart, selLength;
    const char* keys;
    const char* expected;
  } cases[] = {
      {deInteger, 0, -1, "12", 2, 0, "-", "12"},            // a sign only first
      {deInteger, 0, -1, "12", 0, 0, "-", "-12"},           //
      {deInteger, 0, -1, "-12", 0, 0, "-", "-12"},          // no second sign
      {deInteger, 0, -1, "-12", 1, 2, "-", "-"},            // over a selection: emptied first
      {deInteger, 0, -1, "-5", 0, 0, "3", "-5"},            // nothing before the sign
      {deInteger, 0, -1, "12", 2, 0, ",a5", "125"},         // no separator, no letters
      {deInteger, 0, 2, "12", 2, 0, "3", "123"},            // Digits limits no typing
      {deFloat, 2, -1, "", 0, 0, "12,5e3", "12,5E3"},       // upper-cased exponent
      {deFloat, 2, -1, "1,5", 3, 0, ",", "1,5"},            // one separator
      {deFloat, 2, -1, "1,5", 0, 3, ",", ","},              // over a selection: emptied first
      {deCurrency, 20, 2, "1,2", 3, 0, "56", "1,25"},       // no third decimal
      {deCurrency, 0, 2, "1,25", 0, 0, "9", "91,25"},       // digits before the separator pass
      {deCurrency, 0, -1, "1,2345", 6, 0, "6", "1,23456"},  // Digits -1: any decimals
      {deCurrency, 0, 2, "1,25", 4, 0, "\b\bx", "1,"},      // Backspace always passes
  };
  for (const Case& c : cases) {
    TI_FloatEdit* e = New(c.kind, c.precision, c.digits);
    FocusTyped(e);
    e->SetText(c.start);
    e->SetSelStart(c.selStart);
    e->SetSelLength(c.selLength);
    Type(e, c.keys);
    EXPECT_EQ(e->GetText(), c.expected) << c.start << " + " << c.keys;
    delete e;
  }
}

TEST_F(FloatEditTest, ClipboardShortcutsPassTheFilter) {
  TI_FloatEdit* e = New(deInteger, 0, -1);
  FocusTyped(e);
  e->SetText("123");
  e->SelectAll();
  {
    KeyHeld ctrl(VK_CONTROL);
    PressKey(e->Handle(), 'C');
  }
  EXPECT_EQ(Clipboard()->AsText(), "123");
  // Letters are no integer keys, but a paste takes them.
  Clipboard()->SetAsText("4x");
  e->SetSelStart(1);
  e->SetSelLength(1);
  {
    KeyHeld ctrl(VK_CONTROL);
    PressKey(e->Handle(), 'V');
  }
  EXPECT_EQ(e->GetText(), "4x");
  Clipboard()->SetAsText("");
  e->SetSelStart(0);
  e->SetSelLength(1);
  {
    KeyHeld ctrl(VK_CONTROL);
    PressKey(e->Handle(), 'X');
  }
  EXPECT_EQ(e->GetText(), "x");
  EXPECT_EQ(Clipboard()->AsText(), "4");
}

TEST_F(FloatEditTest, AnotherDecimalSeparatorIsFollowedAfterTheEditExists) {
  TI_FloatEdit* e = New(deCurrency, 0, 2);
  FocusTyped(e);
  DecimalSeparator = '.';
  Type(e, "1,.5");
  EXPECT_EQ(e->GetText(), "1.5");
  Type(e, "55");
  EXPECT_EQ(e->GetText(), "1.55");
  e->SetText("");
  Type(e, "-1.2");
  EXPECT_EQ(e->Value(), -1.2L);
}

TEST_F(FloatEditTest, ProgramWritesEndInTheNumberFormatWithOneChangeEach) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    std::function<void(TI_FloatEdit*)> write;
    const char* expected;
    bool invalid;
  } cases[] = {
      // A new float edit.
      {deFloat, -1, -1, [](TI_FloatEdit* e) { e->SetValue(12.5); }, "12,5", false},
      {deFloat, -1, -1, [](TI_FloatEdit* e) { e->SetText("0012,50"); }, "12,5", false},
      // An amount of 20 significant digits and 2 decimals.
      {deCurrency, 20, 2, [](TI_FloatEdit* e) { e->SetValueText(12.5); }, "12,50", false},
      {deCurrency, 20, 2, [](TI_FloatEdit* e) { e->SetText("7"); }, "7,00", false},
      // Each kind at 2/2.
      {deInteger, 2, 2, [](TI_FloatEdit* e) { e->SetValue(2.5); }, "2", false},
      {deInteger, 2, 2, [](TI_FloatEdit* e) { e->SetValue(3.5); }, "4", false},
      {deInteger, 2, 2, [](TI_FloatEdit* e) { e->SetIntValueText(-17); }, "-17", false},
      {deFloat, 2, 2, [](TI_FloatEdit* e) { e->SetValue(123.456); }, "123,46", false},
      {deCurrency, 2, 2, [](TI_FloatEdit* e) { e->SetValue(3); }, "3,00", false},
      // A unit price with 3 and with 4 decimals.
      {deCurrency, 0, 3, [](TI_FloatEdit* e) { e->SetValue(1.23456); }, "1,235", false},
      {deCurrency, 0, 4, [](TI_FloatEdit* e) { e->SetValue(1.5); }, "1,5000", false},
      // No number: 0 in the format, and the event.
      {deFloat, 2, -1, [](TI_FloatEdit* e) { e->SetText("abc"); }, "0,00", true},
      {deInteger, 0, -1, [](TI_FloatEdit* e) { e->SetText("99999999999"); }, "0", true},
      // Any decimals: a tiny value in a text the edit reads back.
      {deFloat, -1, -1, [](TI_FloatEdit* e) { e->SetValue(1e-5); }, "0,00001", false},
      // A number no double holds: kept, and the event.
      {deFloat, -1, -1, [](TI_FloatEdit* e) { e->SetText("6E611"); }, "6E611", true},
  };
  for (const Case& c : cases) {
    TI_FloatEdit* e = New(c.kind, c.precision, c.digits);
    Clear();
    c.write(e);
    EXPECT_EQ(e->GetText(), c.expected);
    EXPECT_EQ(changes_, std::vector<AnsiString>{c.expected}) << c.expected;
    EXPECT_EQ(events_, c.invalid ? std::vector<AnsiString>{"invalid"} : std::vector<AnsiString>{})
        << c.expected;
    // A fixed point: reformatted again, the text stays and nothing is told.
    Clear();
    e->Reformat();
    EXPECT_EQ(e->GetText(), c.expected);
    EXPECT_EQ(changes_, std::vector<AnsiString>{}) << c.expected;
    EXPECT_FALSE(e->UserTyped());
    delete e;
  }
}

TEST_F(FloatEditTest, TheFirstKeyEndsTheReformattingOfChangesUntilTheEditIsLeft) {
  TI_FloatEdit* e = New(deCurrency, 20, 2);
  e->SetText("5");
  EXPECT_EQ(e->GetText(), "5,00");
  e->SetFocus();
  Pump();
  EXPECT_FALSE(e->UserTyped());
  PressKey(e->Handle(), VK_SHIFT);  // any key counts
  EXPECT_TRUE(e->UserTyped());
  Clear();
  e->SetText("7");
  EXPECT_EQ(e->GetText(), "7");
  e->SetSelStart(1);
  Type(e, ",5");
  EXPECT_EQ(e->GetText(), "7,5");
  EXPECT_EQ(changes_, (std::vector<AnsiString>{"7", "7,", "7,5"}));
  Clear();
  Leave();
  EXPECT_EQ(e->GetText(), "7,50");
  EXPECT_EQ(changes_, std::vector<AnsiString>{"7,50"});
  EXPECT_TRUE(e->UserTyped());
}

TEST_F(FloatEditTest, ATypedNumberNoDoubleHoldsStaysAsTypedWhenLeft) {
  for (TEditDataType_ kind : {deFloat, deCurrency}) {
    TI_FloatEdit* e = New(kind, -1, -1);
    e->SetFocus();
    Pump();
    for (WORD vk : {'6', 'E', '6', '1', '1'}) SendKey(vk);
    Pump();
    ASSERT_EQ(e->GetText(), "6E611");
    Clear();
    SendKey(VK_TAB);
    Pump();
    EXPECT_EQ(GetFocus(), other_->Handle());
    EXPECT_EQ(e->GetText(), "6E611") << kind;
    EXPECT_EQ(events_, std::vector<AnsiString>{"invalid"}) << kind;
    EXPECT_EQ(e->Value(), 0) << kind;
    // The calculator does not take it as its number.
    e->ButtonClick(e);
    Pump();
    ASSERT_NE(e->Calculator(), nullptr);
    EXPECT_EQ(e->Calculator()->CalcDisplay(), "0") << kind;
    delete e;
  }
}

TEST_F(FloatEditTest, PasteReplacesTheWholeTextAndSelectsIt) {
  TI_FloatEdit* e = New(deFloat, 2, -1);
  e->SetFocus();
  Pump();
  // Before the first key the change makes a number of it.
  Clipboard()->SetAsText("12,5");
  SendMessageW(e->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(e->GetText(), "12,50");
  EXPECT_EQ(e->SelStart(), 0);
  EXPECT_EQ(e->SelLength(), 5);
  Clear();
  Clipboard()->SetAsText("x1");
  SendMessageW(e->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(e->GetText(), "0,00");
  EXPECT_EQ(events_, std::vector<AnsiString>{"invalid"});
  // After it the text is taken as it is, letters included; a copied cell's line break not.
  PressKey(e->Handle(), VK_HOME);
  e->SetText("123");
  e->SetSelStart(1);
  e->SetSelLength(1);
  Clipboard()->SetAsText("4a,5\r\n6");
  SendMessageW(e->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(e->GetText(), "4a,5");
  EXPECT_EQ(e->SelStart(), 0);
  EXPECT_EQ(e->SelLength(), 4);
  e->SetReadOnly(true);
  Clipboard()->SetAsText("9");
  SendMessageW(e->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(e->GetText(), "4a,5");
}

TEST_F(FloatEditTest, LeavingChecksTheLimitsAndFiresTheirEvents) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    bool limitCheck;
    double min, max;
    const char* text;
    std::vector<AnsiString> events;
    const char* after;
  } cases[] = {
      {deInteger, 0, -1, true, 0, 10, "11", {"max"}, "11"},
      {deInteger, 0, -1, true, 0, 10, "-1", {"min"}, "-1"},
      {deInteger, 0, -1, true, 0, 10, "10", {}, "10"},
      {deInteger, 0, -1, false, 0, 10, "11", {}, "11"},
      // An integer beyond 32 bits is no integer, with or without the check.
      {deInteger, 0, -1, true, 0, 10, "99999999999", {"invalid"}, "0"},
      {deInteger, 0, -1, false, 0, 10, "99999999999", {"invalid"}, "0"},
      {deFloat, 2, -1, true, 0, 1, "1,5", {"max"}, "1,50"},
      {deFloat, 2, -1, true, 0, 1, " 0,5 ", {}, "0,50"},
      {deFloat, 2, -1, true, 0, 1, "-", {"invalid"}, "0,00"},
      {deCurrency, 0, 2, true, 0, 100, "100,01", {"max"}, "100,01"},
  };
  for (const Case& c : cases) {
    TI_FloatEdit* e = New(c.kind, c.precision, c.digits);
    e->LimitCheck = c.limitCheck;
    e->Min = c.min;
    e->Max = c.max;
    FocusTyped(e);
    e->SetText(c.text);
    Clear();
    Leave();
    EXPECT_EQ(events_, c.events) << c.text;
    EXPECT_EQ(e->GetText(), c.after) << c.text;
    EXPECT_EQ(e->CheckLimits(), !c.events.empty() && c.events[0] != "invalid") << c.text;
    delete e;
  }
}

TEST_F(FloatEditTest, AMaskedEditLeftWithAWrongNumberSaysWhyInItsBalloon) {
  struct Case {
    TEditDataType_ kind;
    int precision, digits;
    const char* text;
    int code;
    const char* balloon;
    const char* textAfter;
  } cases[] = {
      {deInteger, 0, 4, "12a", ERR_FLOAT_INTEGER, "Bitte geben Sie eine ganze Zahl ein.", "12a"},
      {deFloat, 2, 6, "1,2,3", ERR_FLOAT_DECIMAL, "Bitte geben Sie eine gültige Zahl ein.", "1,2,3"},
      {deCurrency, 0, 2, "1,234", ERR_FLOAT_CURRENCY, "Bitte geben Sie einen gültigen Betrag ein.", "1,234"},
      // The number passes and is padded; the mask still refuses it.
      {deCurrency, 0, 2, "123", ERR_EDIT_MASK, "Erwartetes Format: 9{2}", "123,00"},
  };
  for (const Case& c : cases) {
    TI_FloatEdit* e = New(c.kind, c.precision, c.digits);
    e->Masked = true;
    ASSERT_TRUE(e->IsMasked()) << e->EditMask();
    FocusTyped(e);
    e->SetText(c.text);
    Leave();
    EXPECT_EQ(GetFocus(), e->Handle()) << c.text;
    EXPECT_EQ(e->ErrorCode, c.code) << c.text;
    ASSERT_NE(TI_CustomEdit::ErrorBalloon, nullptr) << c.text;
    EXPECT_EQ(TI_CustomEdit::ErrorBalloon->Caption(), c.balloon);
    EXPECT_EQ(e->GetText(), c.textAfter);
    delete e;
    Pump();
    EXPECT_EQ(TI_CustomEdit::ErrorBalloon, nullptr);
  }
  // Unmasked, the same text is left and reformatted.
  TI_FloatEdit* e = New(deInteger, 0, 4);
  FocusTyped(e);
  e->SetText("12a");
  Clear();
  Leave();
  EXPECT_EQ(GetFocus(), other_->Handle());
  EXPECT_EQ(e->GetText(), "0");
  EXPECT_EQ(events_, std::vector<AnsiString>{"invalid"});
}

TEST_F(FloatEditTest, ANewMaskNormalisesTheText) {
  struct Case {
    const char* text;
    bool canEmpty;
    int digits;
    const char* expected;
  } cases[] = {
      {"3", true, 6, "3,00"},
      {"12345", true, 4, "0,00"},  // longer than Digits
      {"", true, 6, ""},
      {"", false, 6, "0,00"},
  };
  for (const Case& c : cases) {
    TI_FloatEdit* e = New(deFloat, 2, -1);
    e->SetCanEmpty(c.canEmpty);
    FocusTyped(e);
    e->SetText(c.text);
    e->DataType()->SetDigits(c.digits);
    EXPECT_FALSE(e->EditMask().empty());
    EXPECT_EQ(e->GetText(), c.expected) << c.text;
    delete e;
  }
}

TEST_F(FloatEditTest, TheButtonShowsTheCalculatorPictureAndDropsDown) {
  TI_EditButton* b = edit_->ChoiceButton();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetGlyph()->Width(), 11);
  EXPECT_EQ(b->GetGlyph()->Height(), 12);
  EXPECT_EQ(edit_->ButtonStyle(), UEditTools::esDropDown);
  EXPECT_EQ(edit_->ButtonChoiceStyle(), UEditTools::btsCustom);
  EXPECT_EQ(edit_->Alignment(), taRightJustify);
  // A button made again gets the picture again.
  edit_->SetButtonExist(false);
  edit_->SetButtonExist(true);
  ASSERT_NE(edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(edit_->ChoiceButton()->GetGlyph()->Width(), 11);
}

TEST(FloatEditRegistry, PublishesItsPropertiesAndTheDataType) {
  DecimalSeparator = ',';
  auto* form = NewForm<TForm>(nullptr);
  TComponent* c = CreateComponent("TI_FloatEdit", form);
  auto* e = dynamic_cast<TI_FloatEdit*>(c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ClassAncestry("TI_FloatEdit")[1], "TI_CustomFloatEdit");
  EXPECT_EQ(ClassAncestry("TI_FloatEdit")[2], "TI_CustomChoiceEdit");
  for (const char* name : {"ButtonExist", "ReadOnly", "Masked", "LimitCheck"})
    EXPECT_TRUE(IsPublishedProp(c, name)) << name;
  EXPECT_TRUE(GetPropValue(c, "ButtonExist").AsBoolean());
  EXPECT_FALSE(GetPropValue(c, "Masked").AsBoolean());
  EXPECT_EQ(GetPropValue(c, "Alignment").AsInteger(), taRightJustify);
  EXPECT_EQ(GetPropValue(c, "DrawStyle").AsInteger(), fcsNormal);
  EXPECT_EQ(GetPropInfo(c, "Value")->TypeName, "Extended");
  EXPECT_EQ(GetPropInfo(c, "Min")->Kind, tkFloat);
  EXPECT_EQ(GetObjectProp(c, "DataType"), e->DataType());
  // A new data type: deFloat with any decimals and length.
  EXPECT_EQ(GetEnumProp(c, "DataType.Kind"), "deFloat");
  EXPECT_EQ(GetPropValue(c, "DataType.Precision").AsInteger(), -1);
  EXPECT_EQ(GetPropValue(c, "DataType.Digits").AsInteger(), -1);
  SetEnumProp(c, "DataType.Kind", "deCurrency");
  SetPropValue(c, "DataType.Digits", 3);
  SetPropValue(c, "Max", 2.5);
  SetPropValue(c, "Value", 1.25);
  EXPECT_EQ(e->GetText(), "1,250");
  EXPECT_EQ(GetPropValue(c, "Value").AsDouble(), 1.25);
  EXPECT_EQ(e->Max, 2.5);
  // Assigning a data type copies its settings.
  TFloatDataType_ other;
  other.SetKind(deInteger);
  other.SetDigits(5);
  e->SetDataType(&other);
  EXPECT_EQ(e->DataType()->Kind(), deInteger);
  EXPECT_EQ(e->DataType()->Digits(), 5);
  EXPECT_NE(e->DataType(), &other);
  delete form;
  SetDefaultFormatSettings();
}

TEST_F(FloatEditTest, LooksRightAlignedWithTheCalculatorButton) {
  edit_->SetText("1234,5");
  TI_FloatEdit* flat = New(deCurrency, 0, 2);
  flat->SetTop(40);
  flat->SetDrawStyle(fsFlat);
  flat->SetValue(-98.756);
  other_->SetFocus();
  MouseMoveTo(form_->ClientToScreen(Point(390, 190)));
  for (int i = 0; i < 3; ++i) {
    Pump();
    Sleep(20);
  }
  auto shot = std::make_unique<TBitmap>(170, 70);
  const TPoint origin = form_->ClientToScreen(Point(0, 0));
  HDC screen = GetDC(nullptr);
  BitBlt(shot->Canvas()->Handle(), 0, 0, 170, 70, screen, origin.x, origin.y, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  EXPECT_EQ(flat->GetText(), "-98,76");
  EXPECT_TRUE(MatchesReference(*shot, "editctrls/float_edit.bmp"));
}

}  // namespace
