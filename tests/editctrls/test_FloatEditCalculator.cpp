// The float edit with its calculator, by real clicks and keys: opening by the button and by
// Alt+Down with the edit's number and the focus kept, the keys going to the calculator, Esc,
// Enter with and without PassEnter, closing by a click elsewhere, and the right button.
#include <gtest/gtest.h>

#include <vector>

#include "EditTestSupport.h"
#include "editctrls/IFloatEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;
using edittest::Settle;

// Each test works on a shown form with a currency edit under test, a plain edit that can take the
// focus and a default button. Input arrives as keys or mouse clicks, and Settle runs before the
// state is read. The calculator's display and the edit's text are checked separately, because they
// may differ until Enter hands the value over. changes_ and defaults_ record what reached OnChange
// and the default button, so a test can also show that nothing did.
class FloatEditCalculatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // A global setting: the expected texts such as "12,50" depend on it, so TearDown restores the
    // defaults.
    DecimalSeparator = ',';
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 420, 300);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(220, 240, 100, 21);
    ok_ = new TButton(form_);
    ok_->SetParent(form_);
    ok_->SetBounds(330, 240, 80, 25);
    ok_->SetDefault(true);
    ok_->OnClick = [this](TObject*) { ++defaults_; };
    edit_ = new TI_FloatEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 150, 21);
    edit_->DataType()->SetKind(UEditTools::deCurrency);
    edit_->DataType()->SetDigits(2);
    edit_->SetValue(12.5);
    // Hooked up after SetValue, so the starting 12.5 is not recorded and changes_ begins empty.
    edit_->OnChange = [this](TObject*) { changes_.push_back(edit_->GetText()); };
    form_->Show();
    edit_->SetFocus();
    // A bare spot of the form, away from every control and from where the calculator opens.
    MouseMoveTo(form_->ClientToScreen(Point(400, 150)));
    Settle();
  }
  void TearDown() override {
    // The fake key state captures a local of its test by reference, so it must be gone before the
    // form's deletion and the pumping below.
    SetAsyncKeyStateFunc(nullptr);
    delete form_;
    Pump();
    SetDefaultFormatSettings();
  }
  // The button's rectangle counts from the corner of the edit's window, so half the sum of its
  // edges is added to that corner: with edges 130 and 150 in a window starting at 70, x is 70 +
  // 140 = 210.
  TPoint ButtonCentre() {
    const TRect r = edit_->ChoiceButton()->GetBoundsRect();
    RECT wr;
    GetWindowRect(edit_->Handle(), &wr);
    return Point(wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2);
  }
  // Needs an open calculator and an existing key name, as neither pointer is checked.
  TPoint KeyCentre(const char* name) {
    const TRect r = edit_->Calculator()->FindKey(name)->GetBoundsRect();
    RECT wr;
    GetWindowRect(edit_->Calculator()->Handle(), &wr);
    return Point(wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2);
  }
  // The keys go to the edit's window even while the calculator is open, since the edit keeps the
  // focus and passes them on.
  void Keys(std::initializer_list<WORD> keys) {
    for (WORD vk : keys) PressKey(edit_->Handle(), vk);
    Settle();
  }
  void OpenByKey() {
    PressAltKey(edit_->Handle(), VK_DOWN);
    Settle();
  }
  // Besides answering, each call checks that a calculator object exists exactly while the edit
  // reports its pop-up visible. HandleAllocated comes before Handle, so that asking does not
  // create a window.
  bool Shown() {
    TI_CustomCalculator* c = edit_->Calculator();
    EXPECT_EQ(c != nullptr, edit_->IsPopupVisible());
    return c && c->HandleAllocated() && IsWindowVisible(c->Handle());
  }
  TForm* form_;
  TEdit* other_;
  TButton* ok_;
  TI_FloatEdit* edit_;
  int defaults_ = 0;
  std::vector<AnsiString> changes_;
};

TEST_F(FloatEditCalculatorTest, OpensByButtonAndAltDownWithTheEditsNumberAndKeepsTheFocus) {
  ASSERT_EQ(edit_->GetText(), "12,50");
  edit_->SetShowHint(true);
  MouseClickAt(ButtonCentre());
  Settle();
  ASSERT_TRUE(Shown());
  EXPECT_FALSE(edit_->ShowHint());  // no hint over the open calculator
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "12,50");
  EXPECT_EQ(edit_->Calculator()->CalcValue(), 12.5);
  EXPECT_EQ(GetFocus(), edit_->Handle());
  // The calculator opens below the edit, right-aligned with it.
  RECT er, cr;
  GetWindowRect(edit_->Handle(), &er);
  GetWindowRect(edit_->Calculator()->Handle(), &cr);
  EXPECT_EQ(cr.top, er.bottom);
  EXPECT_EQ(cr.right, er.right);
  // The button closes it again.
  MouseClickAt(ButtonCentre());
  Settle();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(edit_->ShowHint());
  EXPECT_EQ(edit_->GetText(), "12,50");
  OpenByKey();
  ASSERT_TRUE(Shown());
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "12,50");
  EXPECT_EQ(GetFocus(), edit_->Handle());
  EXPECT_EQ(changes_, std::vector<AnsiString>{});
}

TEST_F(FloatEditCalculatorTest, TheKeysGoToTheCalculatorAndEscKeepsTheText) {
  std::vector<WORD> told;
  edit_->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    told.push_back(key);
    if (key == '9') key = 0;  // a handler may keep a key from the calculator
  };
  OpenByKey();
  ASSERT_TRUE(Shown());
  // Drops whatever the opening keys left in the list, so that only the five keys below are
  // compared.
  told.clear();
  Keys({'7', VK_ADD, '5', VK_OEM_COMMA, '9'});
  // 7 and plus leave a pending sum, 5 and the comma begin the second operand, and the 9 zeroed by
  // the handler is missing; otherwise this would read "5,9".
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "5,");
  EXPECT_EQ(edit_->GetText(), "12,50");
  EXPECT_EQ(told, (std::vector<WORD>{'7', VK_ADD, '5', VK_OEM_COMMA, '9'}));
  Keys({VK_ESCAPE});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(edit_->GetText(), "12,50");
  EXPECT_EQ(changes_, std::vector<AnsiString>{});
  EXPECT_EQ(defaults_, 0);
  EXPECT_EQ(GetFocus(), edit_->Handle());
}

TEST_F(FloatEditCalculatorTest, EnterHandsTheValueInTheDataTypesFormatSelected) {
  OpenByKey();
  ASSERT_TRUE(Shown());
  // VK_OEM_PLUS serves as the equals key here. The display keeps 15 decimals, while the edit
  // rounds to its two digits on Enter.
  Keys({'1', VK_DIVIDE, '3', VK_OEM_PLUS});
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "0,333333333333333");
  Keys({VK_RETURN});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(edit_->GetText(), "0,33");
  EXPECT_EQ(changes_, std::vector<AnsiString>{"0,33"});
  // All four characters of "0,33" are selected, which is why the 9 typed below replaces the text
  // instead of extending it.
  EXPECT_EQ(edit_->SelStart(), 0);
  EXPECT_EQ(edit_->SelLength(), 4);
  // Without PassEnter the Enter stays in the edit.
  EXPECT_EQ(defaults_, 0);
  // Typed after the calculator closed, keys reach the edit again.
  Keys({'9'});
  EXPECT_EQ(edit_->GetText(), "9");
}

TEST_F(FloatEditCalculatorTest, AfterAResultInExponentFormTheSeparatorStartsANewNumber) {
  OpenByKey();
  ASSERT_TRUE(Shown());
  // One million, then R for the reciprocal: 1 / 1000000 shows as 1E-6.
  for (WORD vk : {'1', '0', '0', '0', '0', '0', '0', 'R'}) SendKey(vk);
  Settle();
  ASSERT_EQ(edit_->Calculator()->CalcDisplay(), "1E-6");
  // The comma must not be appended to "1E-6": it begins a fresh "0,", and the 2 makes it "0,2".
  for (WORD vk : {WORD(VK_OEM_COMMA), WORD('2')}) SendKey(vk);
  Settle();
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "0,2");
  SendKey(VK_RETURN);
  Settle();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(edit_->GetText(), "0,20");
}

TEST_F(FloatEditCalculatorTest, WithPassEnterEnterTakesTheValueAndReachesTheDefaultButton) {
  edit_->PassEnter = true;
  OpenByKey();
  ASSERT_TRUE(Shown());
  Keys({'4', '2'});
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "42");
  EXPECT_EQ(edit_->GetText(), "12,50");  // typed digits stay out
  // One Enter does two things: it hands over 42 as "42,00" and goes on to click the default
  // button.
  Keys({VK_RETURN});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(edit_->GetText(), "42,00");
  EXPECT_EQ(defaults_, 1);
}

TEST_F(FloatEditCalculatorTest, AClickIntoTheCalculatorKeepsItAClickElsewhereClosesIt) {
  MouseClickAt(ButtonCentre());
  Settle();
  ASSERT_TRUE(Shown());
  // The clicked 5 replaces the initial "12,50" in the display rather than being appended to it.
  MouseClickAt(KeyCentre("$BT_5"));
  Settle();
  ASSERT_TRUE(Shown());
  EXPECT_EQ(edit_->Calculator()->CalcDisplay(), "5");
  EXPECT_EQ(GetFocus(), edit_->Handle());
  // Closing this way drops the 5 on the display; only the edit's old text remains.
  MouseClickAt(other_->ClientToScreen(Point(20, 8)));
  Settle();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(edit_->GetText(), "12,50");
  // Opened again, by the button and by the keyboard, and clicked beside it at once.
  edit_->SetFocus();
  MouseClickAt(ButtonCentre());
  Settle();
  ASSERT_TRUE(Shown());
  // Bare form, with no control there to take the focus, so the click itself has to close the
  // calculator.
  MouseClickAt(form_->ClientToScreen(Point(300, 100)));
  Settle();
  EXPECT_FALSE(Shown());
  OpenByKey();
  ASSERT_TRUE(Shown());
  MouseClickAt(form_->ClientToScreen(Point(300, 100)));
  Settle();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(edit_->GetText(), "12,50");
  // Into the edit's text it stays; the edit's button closes it.
  OpenByKey();
  ASSERT_TRUE(Shown());
  MouseClickAt(edit_->ClientToScreen(Point(20, 8)));
  Settle();
  EXPECT_TRUE(Shown());
  MouseClickAt(ButtonCentre());
  Settle();
  EXPECT_FALSE(Shown());
}

TEST_F(FloatEditCalculatorTest, AHeldRightButtonBlocksOnlyTheOpening) {
  SHORT right = 0x0001;  // pressed since last asked, no longer held
  // Reads the variable at each call, so the assignments below press and release the button; other
  // keys count as up.
  SetAsyncKeyStateFunc([&](int key) -> SHORT { return key == VK_RBUTTON ? right : 0; });
  OpenByKey();
  EXPECT_TRUE(Shown());
  Keys({VK_ESCAPE});
  ASSERT_FALSE(Shown());
  // The high bit means held down right now.
  right = static_cast<SHORT>(0x8000);
  OpenByKey();
  EXPECT_FALSE(Shown());
  // With wParam 1 the message asks to open, with 0 to close. The held button stops the direct
  // request too.
  edit_->Perform(WM_EDIT_POPUP, 1, 0);
  EXPECT_FALSE(Shown());
  right = 0;
  OpenByKey();
  ASSERT_TRUE(Shown());
  // Pressed only after the opening: closing must still work.
  right = static_cast<SHORT>(0x8000);
  edit_->Perform(WM_EDIT_POPUP, 0, 0);
  EXPECT_FALSE(Shown());
}

TEST_F(FloatEditCalculatorTest, AnErrorIsReportedOnceAndItsDisplayMayTakeTheFocus) {
  std::vector<AnsiString> errors;
  auto old = Application->OnException;
  // As a message box would, the display takes the focus: the calculator closes inside its
  // own key.
  Application->OnException = [&](TObject*, const std::exception& e) {
    auto* x = dynamic_cast<const Exception*>(&e);
    errors.push_back(x ? x->Message() : AnsiString(e.what()));
    other_->SetFocus();
  };
  OpenByKey();
  ASSERT_TRUE(Shown());
  Keys({'5', VK_DIVIDE, '0', VK_OEM_PLUS});
  // Put back before the checks, because the handler captures this test's locals.
  Application->OnException = old;
  EXPECT_EQ(errors, std::vector<AnsiString>{"Gleitkommadivision durch Null"});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(GetFocus(), other_->Handle());
  EXPECT_EQ(edit_->GetText(), "12,50");
  // The edit goes on as before.
  edit_->SetFocus();
  OpenByKey();
  ASSERT_TRUE(Shown());
  // The failed division leaves nothing behind: 3 and Enter give a plain "3,00".
  Keys({'3', VK_RETURN});
  EXPECT_EQ(edit_->GetText(), "3,00");
}

TEST_F(FloatEditCalculatorTest, AnEditFreedWithItsCalculatorOpenTakesItAlong) {
  OpenByKey();
  ASSERT_TRUE(Shown());
  // Kept as a plain handle, since the calculator cannot be asked once the edit is deleted.
  const HWND calculator = edit_->Calculator()->Handle();
  // Deleting the edit also takes it off its owner's list, so TearDown's deletion of the form does
  // not free it again.
  delete edit_;
  Pump();
  EXPECT_FALSE(IsWindow(calculator));
}

}  // namespace
