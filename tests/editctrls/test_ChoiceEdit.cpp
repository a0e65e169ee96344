// The choice edit on real windows: the button and the formatting rectangle for each frame
// style, alignment and button style, the check glyph, the cue, the drop-down key and
// double click, the check on leaving and the registry.
#include <gtest/gtest.h>

#include "EditFamilies.h"
#include "editctrls/UChoiceEdit.h"
#include "editctrls/UEditToolsWin.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// Drives choice edits on a shown form and compares their layout, pixels, events and focus with
// worked-out values. The fixture puts one choice edit of the family under test beside a plain edit
// that serves as the other place for the focus. Typed tests run once per family and take the
// differences from constants of the type parameter, while the tests on a fixture alias cover one
// family alone. Input goes in through setters, sent messages or simulated keys and mouse, and the
// message queue is usually pumped before results are read. The click counter is shared by all
// edits made through the fixture, so tests reset it between cases.
template <class Fam>
class ChoiceEditFixture : public testing::Test {
 protected:
  using Edit = typename Fam::ChoiceEdit;
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(60, 60, 400, 200);
    form_->Font()->SetName("Tahoma");
    form_->Font()->SetSize(8);
    edit_ = New(10, 10);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(10, 150, 100, 21);
    form_->Show();
    Pump();
  }
  // The screen resolution is global and one test changes it, so it is reset here, which also
  // covers a test that stopped at a failed assertion. Deleting the form frees the controls it
  // owns, among them the edits a test did not delete itself.
  void TearDown() override {
    graphics::SetScreenPixelsPerInch(0);
    delete form_;
    Pump();
  }
  // The form is owner and parent, so a caller may leave the edit to TearDown or delete it earlier.
  // The click handler captures the fixture, and the counter does not tell which edit was clicked.
  Edit* New(int x, int y, int w = 150) {
    auto* e = new Edit(form_);
    e->SetParent(form_);
    e->SetBounds(x, y, w, 21);
    e->OnButtonClick = [this](TObject*) { ++clicks_; };
    return e;
  }
  // The edit's pixels from the display.
  std::unique_ptr<TBitmap> Shoot(TWinControl* c) {
    // The picture is read from the screen, not from the control, so the window has to be painted,
    // visible and uncovered at this point.
    c->Repaint();
    Pump();
    auto b = std::make_unique<TBitmap>(c->Width(), c->Height());
    const TPoint p = c->ClientOrigin();
    // The client origin lies inside the frame, but the bitmap covers the whole window. Half the
    // difference of the sizes is the frame on one side: 150 wide with a client width of 146 gives
    // 2. This needs a frame equally thick on opposite sides.
    const int bx = (c->Width() - c->ClientWidth()) / 2, by = (c->Height() - c->ClientHeight()) / 2;
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, c->Width(), c->Height(), screen, p.x - bx, p.y - by, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may hold calls back in a batch. The flush completes the copy before the caller reads
    // pixels.
    GdiFlush();
    return b;
  }
  // Pixels of a middle grey (the cue's colour) in the text area.
  int GreyPixels(TWinControl* c) {
    auto b = Shoot(c);
    int n = 0;
    for (int y = 3; y < b->Height() - 3; ++y)
      for (int x = 3; x < b->Width() - 20; ++x) {
        const COLORREF p = GetPixel(b->Canvas()->Handle(), x, y);
        const int r = GetRValue(p), g = GetGValue(p), bl = GetBValue(p);
        // Equal channels between 100 and 170 leave out the white background, black text and
        // coloured pixels. The loops stay 3 pixels off the frame and 20 off the right side, which
        // keeps a 16 pixel button with its frame out of the count.
        if (r == g && g == bl && r >= 100 && r <= 170) ++n;
      }
    return n;
  }
  TForm* form_;
  Edit* edit_;
  TEdit* other_;
  int clicks_ = 0;
};

// The behaviour both families share, and where they differ by the table of differences.
template <class Fam>
class ChoiceEditTest : public ChoiceEditFixture<Fam> {};
TYPED_TEST_SUITE(ChoiceEditTest, editfamilies::Both, editfamilies::Names);

using DCChoiceEditTest = ChoiceEditFixture<editfamilies::DC>;

// The expected values are offsets from the edit's size, here 150 by 21. For fcsNormal the button
// starts at 150 - 16 - 2 = 132 and the text ends at 150 - 16 - 4 = 130. With fsNone there is no
// frame to allow for, so both are 134. Right or centred alignment takes 4 more, which gives 126.
TYPED_TEST(ChoiceEditTest, ButtonAndFormattingRectangleFollowStyleAlignmentAndButtonKind) {
  TBitmap wide(20, 10);
  struct Case {
    TChoiceDrawStyle style;
    TAlignment align;
    TChoiceBtnStyle buttonKind;
    int buttonWidth, buttonLeftShift, buttonTop, buttonExtraHeight;
    int margin, leftOffset, topOffset;
  } cases[] = {
      {fcsNormal, taLeftJustify, UEditTools::btsForm, 16, 0, 2, 0, 4, 0, 0},
      {fsFlat, taLeftJustify, UEditTools::btsCombo, 16, 0, 2, 0, 4, 0, 0},
      {fsNone, taLeftJustify, UEditTools::btsEllipsis, 16, 2, 0, 0, 0, 2, 1},
      {fsSingle, taLeftJustify, UEditTools::btsForm, 16, 0, 2, 2, 4, -1, -1},
      {fcsNormal, taRightJustify, UEditTools::btsForm, 16, 0, 2, 0, 4, 0, 0},
      {fsFlat, taCenter, UEditTools::btsForm, 16, 0, 2, 0, 4, 0, 0},
      {fcsNormal, taLeftJustify, UEditTools::btsCustom, 26, 0, 2, 0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " align " << c.align << " kind "
                                    << c.buttonKind);
    auto* e = this->New(10, 40);
    e->SetDrawStyle(c.style);
    e->SetAlignment(c.align);
    e->SetButtonChoiceStyle(c.buttonKind);
    // The button of the custom kind grows with its glyph: 20 pixels of glyph give a width of 26,
    // so the button starts at 122 and the text ends at 120. The bitmap's height does not enter the
    // expected values.
    if (c.buttonKind == UEditTools::btsCustom) e->SetGlyph(&wide);
    Pump();
    TI_EditButton* b = e->ChoiceButton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), c.buttonWidth);
    EXPECT_EQ(e->ChoiceButtonWidth(), c.buttonKind == UEditTools::btsCustom ? 26 : 16);
    EXPECT_EQ(b->Left, e->Width() - c.buttonWidth - 2 + c.buttonLeftShift);
    EXPECT_EQ(b->Top, c.buttonTop);
    EXPECT_EQ(b->Height, e->ClientHeight() + c.buttonExtraHeight);
    const int aligned = c.align == taLeftJustify ? 0 : 4;
    const TRect r = e->EditRect();
    EXPECT_EQ(r.left, c.leftOffset);
    EXPECT_EQ(r.top, c.topOffset);
    EXPECT_EQ(r.right, e->Width() - c.buttonWidth - aligned - c.margin);
    // The bottom is counted from the whole window height, not the client height, and goes one past
    // it: 22 for an edit 21 high.
    EXPECT_EQ(r.bottom, e->Height() + 1);
    // The window took the rectangle: its margins come on top, and a window with a client
    // edge keeps one pixel more on either side.
    const LONG ex = GetWindowLongW(e->Handle(), GWL_EXSTYLE), st = GetWindowLongW(e->Handle(), GWL_STYLE);
    RECT got{};
    SendMessageW(e->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    // The message packs both margins into one value, the left in the low word and the right in the
    // high word.
    const LRESULT margins = SendMessageW(e->Handle(), EM_GETMARGINS, 0, 0);
    const int inset = (ex & WS_EX_CLIENTEDGE) ? 1 : 0;
    EXPECT_EQ(got.left, r.left + LOWORD(margins) + inset);
    EXPECT_EQ(got.right, r.right - HIWORD(margins) - inset);
    EXPECT_EQ((ex & WS_EX_CLIENTEDGE) != 0, c.style != fsNone);
    EXPECT_EQ((st & WS_BORDER) != 0, c.style == fsSingle);
    // Windows honours a formatting rectangle only in a multi-line edit control, so the window
    // needs this style although the MultiLine property is not set here.
    EXPECT_NE(st & ES_MULTILINE, 0);
    EXPECT_NE(st & WS_CLIPCHILDREN, 0);
    // The next case makes its edit at the same place, so this one goes first.
    delete e;
  }
}

TYPED_TEST(ChoiceEditTest, RightAlignedTextEndsFourPixelsFurtherLeft) {
  // No pump stands between the setter and the reads, so the rectangle has to follow the alignment
  // at once: from 130 to 126 at a width of 150.
  const int left = this->edit_->EditRect().right;
  this->edit_->SetAlignment(taRightJustify);
  EXPECT_EQ(this->edit_->EditRect().right, left - 4);
}

TYPED_TEST(ChoiceEditTest, AnEditNarrowerThanItsButtonLosesItAndKeepsTheFrameMargin) {
  // 12 pixels cannot hold the 16 pixel button. Only the frame margin is then taken off, which
  // leaves 8. A pointer fetched from ChoiceButton earlier must not be used after such a change.
  this->edit_->SetWidth(12);
  Pump();
  EXPECT_EQ(this->edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(this->edit_->EditRect().right, 12 - 4);
  // Wide again: the next layout makes the button anew.
  this->edit_->SetWidth(150);
  Pump();
  ASSERT_NE(this->edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(this->edit_->EditRect().right, 150 - 16 - 4);
}

TYPED_TEST(ChoiceEditTest, CheckGlyphShowsFromTheMinimumWidthAndTakesItsArea) {
  TBitmap glyph(12, 12);
  this->edit_->SetCheckGlyph(&glyph);
  // Read after the glyph is set and used as the base of the threshold below: the check box shows
  // from exactly 12 pixels above this width, and one pixel less hides it.
  const int minWidth = this->edit_->GetMinWidth();
  const int c = GetFontCharWidth(this->edit_->Handle(), this->edit_->Font());
  // The area is the glyph's width plus 2, so 14, unless a character of the font is wider than the
  // glyph. A character 13 wide would give 13 + 5 = 18.
  const int expected = 12 < c ? c + 5 : 14;
  struct Case {
    int width;
    bool visible;
  } cases[] = {{minWidth + 12, true}, {minWidth + 11, false}, {minWidth + 40, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    this->edit_->SetWidth(k.width);
    Pump();
    EXPECT_EQ(this->edit_->IsCheckBoxVisible(), k.visible);
    EXPECT_EQ(this->edit_->CheckWidth(), k.visible ? expected : 0);
    EXPECT_EQ(this->edit_->EditRect().left, k.visible ? expected : 0);
  }
  // Only the DC family may switch the check box off.
  if constexpr (!TypeParam::IFamily) {
    // The loop ended with the wide case, where the check box shows, so its absence now comes from
    // the switch and not from the width.
    this->edit_->SetShowCheckBox(false);
    EXPECT_FALSE(this->edit_->IsCheckBoxVisible());
    EXPECT_EQ(this->edit_->EditRect().left, 0);
  }
}

TEST_F(DCChoiceEditTest, CueIsGreyWhileEmptyAndGivesWayToTextOrTheHandler) {
  edit_->SetEmptyText("Suchbegriff");
  EXPECT_GT(GreyPixels(edit_), 10);
  edit_->SetText("x");
  EXPECT_EQ(GreyPixels(edit_), 0);
  edit_->SetText("");
  int painted = 0;
  // The handler draws nothing. No grey pixels therefore means that it replaces the built-in cue
  // instead of adding to it. The number of calls is left open, as one shot may cause more than one
  // paint.
  edit_->OnEmptyPaint = [&](TObject* sender) {
    EXPECT_EQ(sender, edit_);
    ++painted;
  };
  EXPECT_EQ(GreyPixels(edit_), 0);
  EXPECT_GT(painted, 0);
}

TEST_F(DCChoiceEditTest, CueSizeFollowsTheScreenResolution) {
  struct Case {
    // The sizes match 8 * 96 / dpi rounded up: 120 gives 6.4 and so 7, 144 gives 5.33 and so 6.
    int dpi, size;
  } cases[] = {{96, 8}, {120, 7}, {144, 6}};
  for (const Case& c : cases) {
    graphics::SetScreenPixelsPerInch(c.dpi);
    EXPECT_EQ(edit_->EmptyTextFontSize(), c.size) << c.dpi;
  }
}

TYPED_TEST(ChoiceEditTest, DropDownKeyClicksOnlyADropDownButtonWithoutShiftInTheDCFamily) {
  // The families differ just in whether the key still opens with a modifier held. A normal button
  // ignores the key in both, so its rows expect 0 throughout.
  const int shifted = TypeParam::AnyShiftOpens ? 1 : 0;
  struct Case {
    TEventStyle style;
    BYTE shift;
    int clicks;
  } cases[] = {{UEditTools::esDropDown, 0, 1},
               {UEditTools::esDropDown, VK_SHIFT, shifted},
               {UEditTools::esDropDown, VK_CONTROL, shifted},
               {UEditTools::esNormal, 0, 0},
               {UEditTools::esNormal, VK_SHIFT, 0}};
  this->edit_->SetFocus();
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " shift " << int(c.shift));
    this->edit_->SetButtonStyle(c.style);
    this->clicks_ = 0;
    {
      // The modifier has to stay down until the key press has been handled, so the pump is inside
      // this block. Leaving the block releases it before the next case.
      std::unique_ptr<KeyHeld> held;
      if (c.shift) held = std::make_unique<KeyHeld>(c.shift);
      PressKey(this->edit_->Handle(), VK_F2);
      Pump();
    }
    EXPECT_EQ(this->clicks_, c.clicks);
  }
}

TYPED_TEST(ChoiceEditTest, DoubleClickInTheTextPressesADropDownButtonOnce) {
  this->edit_->SetText("Wert");
  this->edit_->SetButtonStyle(UEditTools::esDropDown);
  this->edit_->SetFocus();
  Pump();
  const TPoint p = this->edit_->ClientToScreen(Point(10, 8));
  // Two presses at the same point within the double-click time make Windows report a double click.
  // The count of 1 shows that neither the single clicks nor the second release press the button
  // again.
  MouseMoveTo(p);
  MouseButton(true);
  MouseButton(false);
  MouseButton(true);
  MouseButton(false);
  Pump();
  EXPECT_EQ(this->clicks_, 1);
  // With a normal button a double click is the edit's (it selects a word).
  this->clicks_ = 0;
  this->edit_->SetButtonStyle(UEditTools::esNormal);
  // Without this wait the next press could still count as part of the earlier double click, and
  // the word would not be selected as expected.
  Sleep(GetDoubleClickTime() + 50);
  MouseButton(true);
  MouseButton(false);
  MouseButton(true);
  MouseButton(false);
  Pump();
  EXPECT_EQ(this->clicks_, 0);
  EXPECT_EQ(this->edit_->SelText(), "Wert");
}

TYPED_TEST(ChoiceEditTest, MouseMovesFireOnceOverTheTextAndOverTheButton) {
  int moves = 0;
  this->edit_->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++moves; };
  const int buttonX = this->edit_->ChoiceButton()->Left;
  for (int x : {10, buttonX}) {
    moves = 0;
    // The message is sent straight to the edit for both positions, so the one event over the
    // button must come from the edit's own handling as well.
    this->edit_->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, 5));
    EXPECT_EQ(moves, 1) << x;
  }
}

TYPED_TEST(ChoiceEditTest, ClickOnTheButtonClicksAndKeepsTheFocusInTheEdit) {
  this->other_->SetFocus();
  Pump();
  TI_EditButton* b = this->edit_->ChoiceButton();
  ASSERT_NE(b, nullptr);
  const TPoint window = this->edit_->ClientOrigin();
  // The button's Left counts from the window's edge and not from the client area, so the frame is
  // taken off the client origin first. The 5 added below lands inside the button.
  const int bx = (this->edit_->Width() - this->edit_->ClientWidth()) / 2;
  MouseClickAt(Point(window.x - bx + b->Left + 5, window.y + 5));
  Pump();
  EXPECT_EQ(this->clicks_, 1);
  EXPECT_TRUE(this->edit_->Focused());
}

TYPED_TEST(ChoiceEditTest, ClickOnTheCheckGlyphFocusesAndFiresTheCheckEvent) {
  TBitmap glyph(12, 12);
  this->edit_->SetCheckGlyph(&glyph);
  this->edit_->SetText("Wert");
  int checks = 0;
  this->edit_->OnCheckClick = [&](TObject* sender) {
    EXPECT_EQ(sender, this->edit_);
    // Checked inside the handler because the order matters: the edit must have the focus before
    // the event fires, not merely afterwards.
    EXPECT_TRUE(this->edit_->Focused());
    ++checks;
  };
  this->other_->SetFocus();
  Pump();
  MouseClickAt(this->edit_->ClientToScreen(Point(4, 8)));
  Pump();
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(this->edit_->Focused());
  // A click into the text is no check click.
  MouseClickAt(this->edit_->ClientToScreen(Point(60, 8)));
  Pump();
  EXPECT_EQ(checks, 1);
}

// A read-only edit cannot be filled by typing, but its button may still supply a value. So the
// empty required field holds the focus and shows its error with a button, and lets the focus go
// without one.
TYPED_TEST(ChoiceEditTest, ReadOnlyRequiredEditWithAnEnabledButtonKeepsTheFocus) {
  struct Case {
    bool buttonExist;
    bool keeps;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttonExist);
    this->edit_->SetReadOnly(true);
    this->edit_->SetCanEmpty(false);
    this->edit_->SetText("");
    this->edit_->SetButtonExist(c.buttonExist);
    this->edit_->SetFocus();
    Pump();
    this->other_->SetFocus();
    Pump();
    EXPECT_EQ(this->edit_->Focused(), c.keeps);
    EXPECT_EQ(this->edit_->ErrorShown(), c.keeps);
    if (c.keeps) {
      EXPECT_EQ(this->edit_->ErrorCode, ERR_EDIT_EMPTY);
    }
    // The first case ends with the focus held in the edit. Allowing the empty text again lets it
    // move to the other edit, so the next case starts from there.
    this->edit_->SetCanEmpty(true);
    this->other_->SetFocus();
    Pump();
  }
}

TYPED_TEST(ChoiceEditTest, ButtonExistFreesAndMakesTheButton) {
  this->edit_->SetButtonExist(false);
  EXPECT_EQ(this->edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(this->edit_->EditRect().right, this->edit_->Width() - 4);
  EXPECT_EQ(this->edit_->ButtonStyle(), UEditTools::esNormal);
  this->edit_->SetButtonExist(true);
  ASSERT_NE(this->edit_->ChoiceButton(), nullptr);
  EXPECT_EQ(this->edit_->EditRect().right, this->edit_->Width() - 16 - 4);
}

TYPED_TEST(ChoiceEditTest, DisablingTheEditDisablesItsButton) {
  this->edit_->SetEnabled(false);
  ASSERT_NE(this->edit_->ChoiceButton(), nullptr);
  EXPECT_FALSE(this->edit_->ChoiceButton()->Enabled());
  this->edit_->SetEnabled(true);
  EXPECT_TRUE(this->edit_->ChoiceButton()->Enabled());
}

TYPED_TEST(ChoiceEditTest, LinkControlIsForgottenWhenFreed) {
  auto* link = new TEdit(this->form_);
  this->edit_->SetLinkControl(link);
  EXPECT_EQ(this->edit_->LinkControl(), link);
  // The link belongs to the form and is freed directly, so the edit has to learn of it. Otherwise
  // LinkControl would return a dangling pointer.
  delete link;
  EXPECT_EQ(this->edit_->LinkControl(), nullptr);
}

TYPED_TEST(ChoiceEditTest, EnterBreaksTheLineOfAMultiLineEditInTheIFamilyOnly) {
  this->edit_->MultiLine = true;
  // The height leaves room for a second line. With the caret after the fifth and last character, a
  // line break is appended rather than splitting the word.
  this->edit_->SetHeight(60);
  this->edit_->SetText("Zeile");
  this->edit_->SetFocus();
  Pump();
  this->edit_->SetSelStart(5);
  PressKey(this->edit_->Handle(), VK_RETURN);
  Pump();
  EXPECT_EQ(this->edit_->GetText(), TypeParam::EnterBreaksLine ? "Zeile\r\n" : "Zeile");
}

TYPED_TEST(ChoiceEditTest, ControlStyleAndCheckBox) {
  EXPECT_EQ(this->edit_->ControlStyle().Contains(csReplicatable), TypeParam::Replicatable);
  for (TControlStyleItem f : {csCaptureMouse, csClickEvents, csSetCaption})
    EXPECT_TRUE(this->edit_->ControlStyle().Contains(f)) << f;
  EXPECT_TRUE(this->edit_->ShowCheckBox());
}

// A choice edit whose pop-up fails to close.
template <class E>
class FailingClose : public E {
 public:
  using E::E;
  // CloseUp reaches the window procedure with this message, so throwing here makes the failure
  // happen inside CloseUp. Other messages pass on, which lets the window be created and painted as
  // usual.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_EDIT_POPUP) throw Exception("Schließen fehlgeschlagen");
    E::WndProc(m);
  }
};

TYPED_TEST(ChoiceEditTest, AFailingCloseReachesTheCallerInTheDCFamilyOnly) {
  auto* e = new FailingClose<typename TypeParam::ChoiceEdit>(this->form_);
  e->SetParent(this->form_);
  e->SetBounds(10, 40, 150, 21);
  Pump();
  if constexpr (TypeParam::IFamily)
    EXPECT_NO_THROW(e->CloseUp(0, true));
  else
    EXPECT_THROW(e->CloseUp(0, true), Exception);
}

TYPED_TEST(ChoiceEditTest, TheFlatStyleIsFramedInTheIFamilyUnlessThreeDimensional) {
  this->edit_->SetDrawStyle(fsNone);
  Pump();
  auto dark = [](COLORREF p) { return GetRValue(p) < 140 && GetGValue(p) < 140 && GetBValue(p) < 140; };
  for (bool ctl3d : {false, true}) {
    SCOPED_TRACE(ctl3d);
    if constexpr (TypeParam::IFamily) this->edit_->Ctl3D = ctl3d;
    auto shot = this->Shoot(this->edit_);
    HDC dc = shot->Canvas()->Handle();
    const bool framed = TypeParam::IFamily && !ctl3d;
    // Left and top: the sunken inner edge; bottom: the raised outer edge.
    EXPECT_EQ(dark(GetPixel(dc, 0, 10)), framed);
    EXPECT_EQ(dark(GetPixel(dc, 30, 0)), framed);
    EXPECT_EQ(dark(GetPixel(dc, 30, shot->Height() - 1)), framed);
    // Inside the frame the window's colour.
    EXPECT_FALSE(dark(GetPixel(dc, 1, 10)));
  }
}

using IChoiceEditTest = ChoiceEditFixture<editfamilies::I>;

TEST_F(IChoiceEditTest, ClicksOnAnEditThatCannotTakeTheFocusLeaveItAlone) {
  TBitmap glyph(12, 12);
  edit_->SetCheckGlyph(&glyph);
  int checks = 0;
  edit_->OnCheckClick = [&](TObject*) { ++checks; };
  edit_->SetEnabled(false);
  const int buttonX = edit_->ChoiceButton()->Left;
  for (int x : {4, buttonX}) {
    SCOPED_TRACE(x);
    // Windows sends no mouse input to a disabled window, so the messages are passed in directly.
    // Trying to focus a disabled control raises an exception in the VCL, hence the check that
    // nothing is thrown. Positions over the check glyph and over the button are both tried.
    EXPECT_NO_THROW(edit_->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 8)));
    EXPECT_NO_THROW(edit_->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 8)));
    EXPECT_NO_THROW(edit_->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, 8)));
  }
  Pump();
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(clicks_, 0);
}

TEST_F(IChoiceEditTest, LockedButtonsTakeNoClicksAndSetButtonEnabledSwitchesTheButton) {
  TBitmap glyph(12, 12);
  edit_->SetCheckGlyph(&glyph);
  int checks = 0;
  edit_->OnCheckClick = [&](TObject*) { ++checks; };
  TI_EditButton* b = edit_->ChoiceButton();
  ASSERT_NE(b, nullptr);
  const TPoint window = edit_->ClientOrigin();
  const int bx = (edit_->Width() - edit_->ClientWidth()) / 2;
  const TPoint button = Point(window.x - bx + b->Left + 5, window.y + 5);
  const TPoint check = edit_->ClientToScreen(Point(4, 8));
  struct Step {
    bool locked;
    int checks, clicks;
  } steps[] = {{true, 0, 0}, {false, 1, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.locked);
    edit_->SetButtonsLocked(s.locked);
    EXPECT_EQ(edit_->ButtonsLocked(), s.locked);
    EXPECT_EQ(b->Enabled(), !s.locked);
    checks = clicks_ = 0;
    MouseClickAt(check);
    Pump();
    // Keeps the clicks apart, so that none is taken as the second half of a double click, also
    // across the two steps.
    Sleep(GetDoubleClickTime() + 50);
    MouseClickAt(button);
    Pump();
    Sleep(GetDoubleClickTime() + 50);
    EXPECT_EQ(checks, s.checks);
    EXPECT_EQ(clicks_, s.clicks);
  }
  edit_->SetButtonEnabled(false);
  EXPECT_FALSE(b->Enabled());
  // Disabling the button is a state of its own and must not read as a lock, although both leave
  // the button disabled.
  EXPECT_FALSE(edit_->ButtonsLocked());
  edit_->SetButtonEnabled(true);
  EXPECT_TRUE(b->Enabled());
  // The button is freed here, so the pointer b must not be used from this line on. The lock set
  // below is still remembered without a button.
  edit_->SetButtonExist(false);
  edit_->SetButtonEnabled(false);  // no button: nothing
  edit_->SetButtonsLocked(true);
  EXPECT_TRUE(edit_->ButtonsLocked());
}

TEST_F(IChoiceEditTest, EditMoveCaretToEndLeavesNoSelection) {
  edit_->SetText("Glas 4 mm");
  other_->SetText("Rahmen");
  for (TCustomEdit* e : std::initializer_list<TCustomEdit*>{edit_, other_}) {
    // Selecting everything first means a leftover selection would show in the length. The second
    // edit is a plain one, so the function is tried beyond choice edits too.
    e->SelectAll();
    EditMoveCaretToEnd(e);
    EXPECT_EQ(e->SelStart(), static_cast<int>(e->GetText().size()));
    EXPECT_EQ(e->SelLength(), 0);
  }
  EditMoveCaretToEnd(nullptr);
  auto* unshown = new TI_ChoiceEdit(nullptr);
  EditMoveCaretToEnd(unshown);  // no window: nothing, none made
  EXPECT_FALSE(unshown->HandleAllocated());
  delete unshown;
}

TEST_F(IChoiceEditTest, MarksAreDrawnLeftOfTheButton) {
  auto red = [](COLORREF p) { return GetRValue(p) > 200 && GetGValue(p) < 60 && GetBValue(p) < 60; };
  struct Case {
    bool corner, edge, button;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "corner " << c.corner << " edge " << c.edge << " button " << c.button);
    edit_->CornerMark = c.corner;
    edit_->EdgeMark = c.edge;
    edit_->SetButtonExist(c.button);
    auto shot = Shoot(edit_);
    HDC dc = shot->Canvas()->Handle();
    // The column of the marks: 150 - 17 = 133 with a button, 149 without. At a height of 21 the
    // probes are at y 17 for the corner and y 7 for the edge. The pixel 3 further left at y 17
    // tells the corner's slope from the edge, which stays in its column.
    const int right = edit_->Width() - (c.button ? 16 + 1 : 1), bottom = edit_->Height();
    // The corner's right side and slope, the edge's middle.
    EXPECT_EQ(red(GetPixel(dc, right, bottom - 4)), c.corner || c.edge);
    EXPECT_EQ(red(GetPixel(dc, right - 3, bottom - 4)), c.corner);
    EXPECT_EQ(red(GetPixel(dc, right, bottom / 3)), c.edge);
    // Inside the corner the window's colour.
    EXPECT_FALSE(red(GetPixel(dc, right - 1, bottom - 2)));
  }
}

TEST_F(IChoiceEditTest, EnterInASingleLineEditOnlyReachesTheDefaultButton) {
  auto* ok = new TButton(form_);
  ok->SetParent(form_);
  ok->SetBounds(200, 150, 80, 25);
  ok->SetDefault(true);
  int defaults = 0;
  ok->OnClick = [&](TObject*) { ++defaults; };
  // Gives the form a further edit, so an Enter that moved the focus on would show in the focus
  // check. The unchanged text shows that no line break was inserted.
  auto* next = New(10, 40);
  next->SetText("");
  edit_->SetText("Wert");
  edit_->SetFocus();
  Pump();
  PressKey(edit_->Handle(), VK_RETURN);
  Pump();
  EXPECT_EQ(defaults, 1);
  EXPECT_TRUE(edit_->Focused());
  EXPECT_EQ(edit_->GetText(), "Wert");
}

TEST(ChoiceEditRegistry, PublishesItsPropertiesWithTheirDefaults) {
  auto* form = NewForm<TForm>(nullptr);
  for (const char* cls : {"TDCChoiceEdit", "TI_ChoiceEdit"}) {
    SCOPED_TRACE(cls);
    const bool dc = cls[1] == 'D';
    TComponent* c = CreateComponent(cls, form);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ClassName(), cls);
    struct Case {
      const char* name;
      int value;
    } cases[] = {{"DrawStyle", 0},
                 {"ButtonChoiceStyle", 0},
                 {"ChoiceButtonWidth", 16},
                 {"Alignment", 0},
                 {"ButtonStyle", 0}};
    for (const Case& k : cases) EXPECT_EQ(GetPropValue(c, k.name).AsInteger(), k.value) << k.name;
    struct Flag {
      const char* name;
      bool value;
    } flags[] = {{"ButtonExist", true}, {"MultiLine", false}, {"CanEmpty", true}, {"ReadOnly", false}};
    for (const Flag& f : flags) EXPECT_EQ(GetPropValue(c, f.name).AsBoolean(), f.value) << f.name;
    for (const char* name : {"EditMask", "CheckGlyph", "Glyph", "LinkControl", "Text", "MaxLength"})
      EXPECT_TRUE(IsPublishedProp(c, name)) << name;
    // The cue, data dragging and the check box switch are the DC family's alone.
    for (const char* name : {"EmptyText", "DataDraggingEnabled"})
      EXPECT_EQ(IsPublishedProp(c, name), dc) << name;
    // Holds for both classes: even where the switch exists it can be set from code only and is not
    // a published property.
    EXPECT_FALSE(IsPublishedProp(c, "ShowCheckBox"));
    // Written by name and read back as a number, so the enumeration's names and values have to
    // agree in the type information.
    SetEnumProp(c, "DrawStyle", "fsFlat");
    EXPECT_EQ(GetPropValue(c, "DrawStyle").AsInteger(), static_cast<int>(fsFlat));
  }
  // The I family's custom classes are no published classes.
  for (const char* cls : {"TI_CustomChoiceEdit", "TI_CustomComboBox"})
    EXPECT_THROW(CreateComponent(cls, form), Exception) << cls;
  // This test runs without the fixture, so it frees the form itself, and with it the components
  // the form owns.
  delete form;
}

}  // namespace
