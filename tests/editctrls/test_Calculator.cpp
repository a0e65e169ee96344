// The pop-up calculator's window: keys by keyboard messages and by real clicks, the errors
// at the application's error display, the accelerators, and its look.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EditTestSupport.h"
#include "editctrls/ICalculator.h"
#include "editctrls/UFloatDataType.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Resources.h"

namespace {

using namespace vcltest;
using edittest::Settle;

// Shows a real pop-up calculator over a form on the screen and feeds it keyboard messages, window
// messages and mouse clicks. The fixture builds form, edit and calculator anew for each test, then
// wraps the keys' click handlers, so that names of clicked keys, close states and error messages
// land in three vectors. The tests compare these records with the display, the memory and the
// window. The order in the set-up matters: the error handler comes first, the form must be active
// before the pop-up, and the handlers can be wrapped after the keys exist. A separate test without
// the fixture checks pictures and texts in the resources.
class CalculatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The expected strings, such as "15,5", and the separator key's caption rely on this comma,
    // whatever the machine's locale; TearDown resets the format settings.
    DecimalSeparator = ',';
    // Errors are noted here: the application's own display would wait for the user.
    oldOnException_ = Application->OnException;
    // The handler captures the fixture, so TearDown has to put the old one back before the fixture
    // is gone.
    Application->OnException = [this](TObject*, const std::exception& e) {
      auto* x = dynamic_cast<const Exception*>(&e);
      errors_.push_back(x ? x->Message() : AnsiString(e.what()));
    };
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clWhite);
    form_->SetBounds(kLeft, kTop, 400, 300);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 200, 21);
    form_->Show();
    edit_->SetFocus();
    Settle();  // the form is shown and active before the pop-up floats above it
    calc_ = new TI_CustomCalculator(edit_);
    calc_->OnCloseUp = [this](Byte state, bool perform) {
      closes_.push_back(state);
      EXPECT_FALSE(perform);
    };
    calc_->Popup();
    ReleaseCapture();  // the test's clicks are not the owner's
    // The pointer is parked on the form's last pixel, (439, 339), so that it does not make a key
    // hot before a test moves it there.
    MouseMoveTo(Point(kLeft + 399, kTop + 299));
    Settle();
    // Every click of a key is noted by the key's name before the key acts.
    for (int i = 0; i < calc_->Buttons()->GetCount(); ++i) {
      TI_EditButton* b = calc_->Buttons()->GetItem(i);
      // The handler is copied by value, because the next statement replaces the member it came
      // from.
      auto act = b->OnClick;
      b->OnClick = [this, b, act](TObject* sender) {
        clicked_.push_back(b->Name);
        act(sender);
      };
    }
  }
  void TearDown() override {
    // The form goes while the error handler is still in place, so an error raised during
    // destruction is noted too.
    delete form_;
    Pump();
    Application->OnException = oldOnException_;
    SetDefaultFormatSettings();
  }
  // WM_KEYDOWN as the keyboard sends it to the calculator; Alt as the key data's bit.
  void Key(WORD vk, bool alt = false) { SendMessageW(calc_->Handle(), WM_KEYDOWN, vk, alt ? (1 << 29) : 0); }
  // The key's bounds count from the window's corner, so adding the window's screen position gives
  // screen coordinates: a key from 10 to 40 in a window at 50 is clicked at x = 75. An unknown
  // name is not caught here.
  TPoint KeyCentre(const char* name) {
    TRect r = calc_->FindKey(name)->GetBoundsRect();
    RECT wr;
    GetWindowRect(calc_->Handle(), &wr);
    return Point(wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2);
  }
  static constexpr int kLeft = 40, kTop = 40;
  TForm* form_;
  TEdit* edit_;
  TI_CustomCalculator* calc_;
  std::vector<AnsiString> clicked_;
  // The states given to OnCloseUp in the order they came: 1 for OK, 0 for Cancel.
  std::vector<int> closes_;
  std::vector<AnsiString> errors_;
  std::function<void(TObject*, const std::exception&)> oldOnException_;
};

TEST_F(CalculatorTest, KeyboardKeysClickTheirKeys) {
  struct Case {
    WORD vk;
    BYTE held;  // 0, VK_SHIFT or VK_CONTROL
    bool alt;
    const char* key;  // nullptr: no key
  } cases[] = {
      {'7', 0, false, "$BT_7"},
      {VK_NUMPAD7, 0, false, "$BT_7"},
      {'2', VK_SHIFT, false, "$BT_SQRT"},
      {'5', VK_SHIFT, false, "$BT_PERC"},
      {'8', VK_SHIFT, false, "$BT_MUL"},
      {VK_NUMPAD8, VK_SHIFT, false, "$BT_8"},
      {VK_BACK, 0, false, "$BT_BKS"},
      {VK_DELETE, 0, false, "$BT_DEL"},
      {'L', VK_CONTROL, false, "$BT_MC"},
      {'M', VK_CONTROL, false, "$BT_MS"},
      {'Q', VK_CONTROL, false, "$BT_M+"},
      {'R', VK_CONTROL, false, "$BT_MR"},
      {'R', 0, false, "$BT_INV"},
      {VK_F9, 0, false, "$BT_INV"},
      {VK_MULTIPLY, 0, false, "$BT_MUL"},
      {VK_ADD, 0, false, "$BT_ADD"},
      {VK_SUBTRACT, 0, false, "$BT_SUB"},
      {VK_DIVIDE, 0, false, "$BT_DIV"},
      {VK_DECIMAL, 0, false, "$BT_SEP"},
      {VK_DECIMAL, VK_SHIFT, false, "$BT_DEL"},
      {VK_OEM_PLUS, 0, false, "$BT_RES"},
      {VK_OEM_PLUS, VK_SHIFT, false, "$BT_ADD"},
      {VK_OEM_COMMA, 0, false, "$BT_SEP"},
      {VK_OEM_PERIOD, 0, false, "$BT_SEP"},
      {VK_OEM_COMMA, VK_SHIFT, false, nullptr},
      {VK_OEM_PERIOD, VK_CONTROL, false, nullptr},
      {VK_OEM_COMMA, 0, true, nullptr},
      {VK_OEM_MINUS, 0, false, "$BT_SUB"},
      {VK_OEM_2, 0, false, "$BT_DIV"},
      {'L', 0, false, nullptr},
      {'A', 0, false, nullptr},
  };
  for (const auto& c : cases) {
    Key('5');  // a number no key of the table fails on
    // Cleared after the 5, so that its own click does not count as the row's result.
    clicked_.clear();
    {
      // The modifier is held through an object in this inner block and let go at its end. If Shift
      // stayed down, the next row's 5 would click the percent key instead of entering a digit.
      std::unique_ptr<KeyHeld> held;
      if (c.held) held = std::make_unique<KeyHeld>(c.held);
      Key(c.vk, c.alt);
    }
    // A row without a key expects an empty list: the message must click nothing, not merely a
    // different key.
    const std::vector<AnsiString> expected =
        c.key ? std::vector<AnsiString>{c.key} : std::vector<AnsiString>{};
    EXPECT_EQ(clicked_, expected) << std::hex << c.vk << " held " << int(c.held) << " alt " << c.alt;
  }
  // Enter accepts and Esc cancels, through their keys.
  clicked_.clear();
  Key(VK_RETURN);
  // The fixture's OnCloseUp just records, so the window still takes Esc after Enter has accepted.
  Key(VK_ESCAPE);
  EXPECT_EQ(clicked_, (std::vector<AnsiString>{"$BT_OK", "$BT_Cancel"}));
  EXPECT_EQ(closes_, (std::vector<int>{1, 0}));
  // The error list is not cleared in between, so this covers the whole table as well.
  EXPECT_EQ(errors_, std::vector<AnsiString>{});
}

TEST_F(CalculatorTest, TypedArithmeticAndTheMemoryIndicator) {
  // 12,5 + 3 = 15,5. The result stays as the left operand for the multiplication further down.
  for (WORD vk : std::initializer_list<WORD>{'1', '2', VK_OEM_COMMA, '5', VK_ADD, '3', VK_OEM_PLUS}) Key(vk);
  EXPECT_EQ(calc_->CalcDisplay(), "15,5");
  EXPECT_EQ(calc_->CalcMemory(), 0);
  {
    KeyHeld ctrl(VK_CONTROL);
    Key('M');
  }
  // 15.5 has an exact binary form, so comparing without a tolerance works.
  EXPECT_EQ(calc_->CalcMemory(), 15.5);
  // A separator right after an operator starts the operand at 0.
  for (WORD vk : std::initializer_list<WORD>{VK_MULTIPLY, VK_DECIMAL, '5', VK_OEM_PLUS}) Key(vk);
  // 15,5 from the first sum times 0,5 is 7,75.
  EXPECT_EQ(calc_->CalcDisplay(), "7,75");
}

TEST_F(CalculatorTest, ErrorsReachTheApplicationsErrorDisplayOnce) {
  for (WORD vk : std::initializer_list<WORD>{'5', VK_DIVIDE, '0', VK_OEM_PLUS}) Key(vk);
  EXPECT_EQ(calc_->CalcDisplay(), "0");
  // The failed division keeps its left operand 5 and its operator. That is why 4 and = at the end
  // give 5 / 4 = 1,25.
  EXPECT_EQ(calc_->PendingOperator(), ckDiv);
  Key('R');  // 1/x of 0
  {
    KeyHeld shift(VK_SHIFT);
    Key('2');  // the root of 0 is no error
  }
  // One entry comes from = and one from 1/x. A message reported twice, or one from the root, would
  // lengthen the list.
  EXPECT_EQ(errors_,
            (std::vector<AnsiString>{"Gleitkommadivision durch Null", "Gleitkommadivision durch Null"}));
  // The calculator goes on: 5 / 4.
  Key('4');
  Key(VK_OEM_PLUS);
  EXPECT_EQ(calc_->CalcDisplay(), "1,25");
}

TEST_F(CalculatorTest, AcceleratorsOfOkAndCancel) {
  // Small o and capital C both hit, so case does not matter; x belongs to no key and adds no
  // close. C works although the Cancel key has no caption to take it from.
  SendMessageW(calc_->Handle(), CM_DIALOGCHAR, 'o', 0);
  SendMessageW(calc_->Handle(), CM_DIALOGCHAR, 'C', 0);
  SendMessageW(calc_->Handle(), CM_DIALOGCHAR, 'x', 0);
  EXPECT_EQ(closes_, (std::vector<int>{1, 0}));
}

TEST_F(CalculatorTest, TheWindowFitsTheKeysAndClicksHitThem) {
  RECT wr, cr;
  GetWindowRect(calc_->Handle(), &wr);
  GetClientRect(calc_->Handle(), &cr);
  const TCalcLayout& l = calc_->Layout();
  // The layout gives the outer size, borders included, hence the window rectangle. The inner width
  // is measured on the client rectangle: keys 30 wide would need 6 * 30 + 8 = 188.
  EXPECT_EQ(wr.right - wr.left, l.Width);
  EXPECT_EQ(wr.bottom - wr.top, l.Height);
  // The client area holds exactly the display's width and every key.
  EXPECT_EQ(cr.right, 6 * calc_->KeyWidth() + 8);
  EXPECT_EQ(calc_->DisplayHeight(), calc_->KeyHeight() + 4);
  // Real clicks at the keys' centres: 9, -, 4, =, then OK.
  for (const char* name : {"$BT_9", "$BT_SUB", "$BT_4", "$BT_RES", "$BT_OK"}) {
    MouseClickAt(KeyCentre(name));
    // The click's messages are handled before the next click is made, so the keys act in the order
    // of the list.
    Pump();
  }
  EXPECT_EQ(clicked_, (std::vector<AnsiString>{"$BT_9", "$BT_SUB", "$BT_4", "$BT_RES", "$BT_OK"}));
  EXPECT_EQ(calc_->CalcDisplay(), "5");
  EXPECT_EQ(closes_, (std::vector<int>{1}));
}

TEST_F(CalculatorTest, LeavingTheWindowClearsTheHotKey) {
  MouseMoveTo(KeyCentre("$BT_5"));
  Settle();
  // State 2 is a key under the pointer, 1 a pressed key and 0 a key at rest.
  EXPECT_EQ(calc_->FindKey("$BT_5")->State(), 2);
  // The pointer really stays on the key and nothing is pumped afterwards, since a further mouse
  // move could make the key hot again. The message alone has to clear both the key and the list's
  // HotButton.
  SendMessageW(calc_->Handle(), CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(calc_->FindKey("$BT_5")->State(), 0);
  EXPECT_EQ(calc_->Buttons()->HotButton(), nullptr);
}

TEST_F(CalculatorTest, APressReleasedOutsideIsLetGoWhenTheMouseComesBack) {
  // The left button went down on 7 and came up outside the window.
  MouseMoveTo(KeyCentre("$BT_7"));
  Settle();
  TI_CalcButton* seven = calc_->FindKey("$BT_7");
  // The press is set by hand while the real button is up, which is the state left behind when the
  // release went to another window.
  calc_->Buttons()->MouseDown = true;
  seven->SetState(1);
  SendMessageW(calc_->Handle(), CM_MOUSEENTER, 0, 0);
  EXPECT_FALSE(calc_->Buttons()->MouseDown);
  // The pointer rests on 7, so the key may well be hot; the test asks just that it is no longer
  // pressed.
  EXPECT_NE(seven->State(), 1);
  // While the button is still held, the press stays.
  calc_->Buttons()->MouseDown = true;
  MouseButton(true);
  Settle();
  // Set once more after the real press and its messages, so that the outcome hangs on the enter
  // message and the held button alone.
  calc_->Buttons()->MouseDown = true;
  SendMessageW(calc_->Handle(), CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(calc_->Buttons()->MouseDown);
  // Without this release the following tests would start with the left button down.
  MouseButton(false);
  Settle();
}

TEST(CalculatorResources, PicturesAndTheFloatEditsTexts) {
  struct Picture {
    const char* name;
    int width, height;
  } pictures[] = {{"I_BTNCALC", 11, 12}, {"I_BTNSHCANCEL", 12, 12}};
  for (const auto& p : pictures) {
    TBitmap b;
    // The pictures are looked up in the running program itself, so they must be linked into the
    // test's executable.
    b.LoadFromResourceName(GetModuleHandleW(nullptr), p.name);
    EXPECT_EQ(b.Width(), p.width) << p.name;
    EXPECT_EQ(b.Height(), p.height) << p.name;
  }
  // Each line checks two steps at once: the error code's mapping to a string number and the text
  // stored under that number.
  EXPECT_EQ(LoadStr(FloatErrorStringId(ERR_FLOAT_INTEGER)), "Bitte geben Sie eine ganze Zahl ein.");
  EXPECT_EQ(LoadStr(FloatErrorStringId(ERR_FLOAT_CURRENCY)), "Bitte geben Sie einen gültigen Betrag ein.");
  EXPECT_EQ(LoadStr(FloatErrorStringId(ERR_FLOAT_DECIMAL)), "Bitte geben Sie eine gültige Zahl ein.");
}

TEST_F(CalculatorTest, TheCancelKeyShowsItsPictureAndNoCaption) {
  TI_CalcButton* cancel = calc_->FindKey("$BT_Cancel");
  EXPECT_EQ(cancel->GetGlyph()->Width(), 12);
  EXPECT_EQ(cancel->Caption(), "");
  EXPECT_EQ(calc_->FindKey("$BT_SEP")->Caption(), ",");
  EXPECT_EQ(calc_->FindKey("$BT_OK")->Caption(), "&OK");
}

TEST_F(CalculatorTest, LooksOpenWithTheMemoryLitAKeyHotAndOneDown) {
  for (WORD vk : std::initializer_list<WORD>{'7', VK_OEM_COMMA, '5'}) Key(vk);
  {
    KeyHeld ctrl(VK_CONTROL);
    Key('M');
  }
  // The display moves on to 3 while the memory keeps 7,5, so the picture shows the indicator with
  // a number that differs from the stored one.
  Key('3');
  // Both states are set directly, as a single pointer could not hold one key hot and another
  // pressed.
  calc_->FindKey("$BT_8")->SetState(2);
  calc_->FindKey("$BT_5")->SetState(1);
  Settle();
  RECT wr;
  GetWindowRect(calc_->Handle(), &wr);
  auto shot = std::make_unique<TBitmap>(wr.right - wr.left, wr.bottom - wr.top);
  // Copying from the screen takes in the borders and what was really painted, but also anything
  // lying over the window, so the window has to be uncovered.
  HDC screen = GetDC(nullptr);
  BitBlt(shot->Canvas()->Handle(), 0, 0, shot->Width(), shot->Height(), screen, wr.left, wr.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  // GDI may batch drawing calls; they must be done before the bitmap's pixels are compared.
  GdiFlush();
  EXPECT_TRUE(MatchesReference(*shot, "editctrls/calculator.bmp"));
}

}  // namespace
