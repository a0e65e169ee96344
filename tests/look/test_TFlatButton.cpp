// The Flat button and speed button: writers, groups, clicks on modal forms, the keyboard walk
// and key routing through real window messages, and the shared hot-tracking timer's lifetime.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "look/TFlatButtonUnit.h"
#include "look/TFlatSpeedButtonUnit.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

using namespace TFlatButtonUnit;
using vcltest::Pump;

namespace {

// A form with three buttons, B0 to B2, created in tab order from left to right.
class FlatButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(50, 50, 400, 200);
    for (int i = 0; i < 3; ++i) {
      auto* b = new TFlatButton(form_);
      b->SetParent(form_);
      // Left edges at 10, 90 and 170; each button is 70 x 30, so its last pixel is 69, 29. Several
      // tests rely on these sizes.
      b->SetBounds(10 + 80 * i, 10, 70, 30);
      b->SetCaption("B" + IntToStr(i));
      buttons_.push_back(b);
    }
  }
  // Deleting the form frees the buttons it owns; the pump afterwards handles what is still queued,
  // so nothing spills into the next test.
  void TearDown() override {
    delete form_;
    Pump();
  }
  // The order matters: a control can take the focus only once its form is shown.
  void ShowAndFocus(TWinControl* c) {
    form_->Show();
    Pump();
    c->SetFocus();
    Pump();
  }
  TForm* form_ = nullptr;
  // Borrowed pointers, owned by the form. A test that deletes a button must also take it out of
  // this list.
  std::vector<TFlatButton*> buttons_;
};

TEST_F(FlatButtonTest, WritersClampAndDeriveGlyphCount) {
  TFlatButton* b = buttons_[0];
  b->SetRound(150);
  EXPECT_EQ(b->Round(), 100);
  b->SetRound(-5);
  EXPECT_EQ(b->Round(), 0);
  struct {
    int w, h, numGlyphs;
  } glyphs[] = {{64, 16, 4}, {96, 16, 1}, {32, 16, 2}, {20, 16, 1}};
  for (auto g : glyphs) {
    // Back to one first, so that a count left by the glyph before cannot pass for a derived one.
    b->SetNumGlyphs(1);
    TBitmap bmp(g.w, g.h);
    b->SetGlyph(&bmp);
    // The count is width divided by height when that is whole and small enough: 64 / 16 gives 4
    // and 32 / 16 gives 2, while 96 / 16 = 6 and the uneven 20 / 16 both give 1.
    EXPECT_EQ(b->NumGlyphs(), g.numGlyphs) << g.w << "x" << g.h;
  }
  b->SetNumGlyphs(3);
  TBitmap empty;
  b->SetGlyph(&empty);  // no division by zero; the count stays
  EXPECT_EQ(b->NumGlyphs(), 3);
  b->SetMargin(-7);
  // Values below -1 are all taken as -1.
  EXPECT_EQ(b->Margin(), -1);
  b->SetDown(true);
  EXPECT_FALSE(b->Down()) << "outside a group a button is never down";
  // Registered by name for the look-and-feel pass.
  SetPropValue(b, "ColorFocused", Variant("clRed"));
  EXPECT_EQ(b->ColorFocused(), clRed);
  SetEnumProp(b, "TransparentMode", "tmNotFocused");
  EXPECT_EQ(b->TransparentMode(), FlatUtilitys::tmNotFocused);
  EXPECT_TRUE(IsPublishedProp(b, "Layout"));
  EXPECT_TRUE(IsPublishedProp(b, "TabStop"));
  EXPECT_FALSE(IsPublishedProp(b, "OnOwnerDraw"));
}

// Follows one group of two buttons through clicks; each step starts from the state the step before
// left behind.
TEST_F(FlatButtonTest, GroupsAndAllowAllUp) {
  TFlatButton* a = buttons_[0];
  TFlatButton* b = buttons_[1];
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  ShowAndFocus(a);
  vcltest::Click(b->Handle(), 5, 5);
  EXPECT_TRUE(b->Down());
  vcltest::Click(a->Handle(), 5, 5);
  EXPECT_TRUE(a->Down());
  EXPECT_FALSE(b->Down()) << "pressing one raises the other";
  vcltest::Click(a->Handle(), 5, 5);
  EXPECT_TRUE(a->Down()) << "without AllowAllUp a down button stays down";
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp()) << "the group takes the setting over";
  // With AllowAllUp now on, clicking the down button raises it and leaves the whole group up.
  vcltest::Click(a->Handle(), 5, 5);
  EXPECT_FALSE(a->Down());
  // Space toggles a grouped button without a click.
  int clicks = 0;
  a->OnClick = [&](TObject*) { ++clicks; };
  a->SetFocus();
  vcltest::PressKey(a->Handle(), VK_SPACE);
  // The button was up after the last click, so Space puts it down; the zero below shows that
  // OnClick was not involved.
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(clicks, 0);
}

TEST_F(FlatButtonTest, ModalResultAndVetoOnAModalForm) {
  TFlatButton* ok = buttons_[0];
  ok->SetModalResult(mrOk);
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  // Messages can be posted only to an existing window, and ShowModal does not return until the
  // form closes. So the handles are made first and the click waits in the queue for the modal
  // loop.
  form_->HandleNeeded();
  PostMessageW(ok->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(ok->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(form_->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);

  // Clearing the flag stops both OnClick and the modal result.
  ok->OnBeforeClick = [](TObject*, bool& clicked) { clicked = false; };
  PostMessageW(ok->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(ok->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // Queued behind the click: had the click still ended the form, ShowModal would return mrOk
  // before this message counted.
  PostMessageW(form_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form_->ShowModal(), mrCancel) << "the veto keeps the form open until it is closed";
  EXPECT_EQ(clicks, 1);
}

TEST_F(FlatButtonTest, ClickPopsTheMenuUpAtTheBottomLeftCorner) {
  TFlatButton* b = buttons_[1];
  auto* menu = new TPopupMenu(form_);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Eintrag");
  menu->Items()->Add(item);
  std::vector<AnsiString> order;
  b->OnClick = [&](TObject*) { order.push_back("click"); };
  menu->OnPopup = [&](TObject*) {
    order.push_back("popup");
    // The menu closes again at once: the owner window cancels the menu mode.
    PostMessageW(menu->WindowHandle(), WM_CANCELMODE, 0, 0);
  };
  b->SetPopupMenu(menu);
  ShowAndFocus(b);
  vcltest::Click(b->Handle(), 5, 5);
  // The button's own click comes before the menu.
  EXPECT_EQ(order, (std::vector<AnsiString>{"click", "popup"}));
  // Height is the first row below the button, so the menu opens directly under it.
  const TPoint corner = b->ClientToScreen(Point(0, b->Height()));
  EXPECT_EQ(menu->PopupPoint(), corner);
  // Freed while the button still refers to it, to show that the button's reference is cleared.
  delete menu;
  EXPECT_EQ(b->PopupMenu(), nullptr) << "a freed menu is forgotten";
}

TEST_F(FlatButtonTest, PressDragOutAndReleaseDoesNotClick) {
  TFlatButton* b = buttons_[0];
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowAndFocus(b);
  HWND h = b->Handle();
  // The messages are posted singly with a pump between them, so that the state can be checked in
  // the middle of the press.
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(b->State(), bsDown);
  PostMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 30));  // the row just below the button
  Pump();
  // The button rises as soon as the mouse leaves it, although the mouse button is still held.
  EXPECT_EQ(b->State(), bsUp);
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 30));
  Pump();
  EXPECT_EQ(clicks, 0) << "a release on the row below is outside";
  // Shows that the release above failed for its position alone: one row higher, the same press
  // counts.
  vcltest::Click(h, 69, 29);
  EXPECT_EQ(clicks, 1) << "the last pixel is inside";
}

// Enter and Backspace move the focus instead of clicking: Enter forward, Shift+Enter and Backspace
// back, both round the ends.
TEST_F(FlatButtonTest, EnterAndBackspaceWalkTheTabOrderRound) {
  ShowAndFocus(buttons_[0]);
  struct Step {
    WORD key;
    bool shift;
    int expected;
  } steps[] = {{VK_RETURN, false, 1}, {VK_RETURN, false, 2}, {VK_RETURN, false, 0},
               {VK_RETURN, true, 2},  {VK_BACK, false, 1},   {VK_BACK, false, 0}};
  bool previewed = false;
  form_->SetKeyPreview(true);
  form_->OnKeyDown = [&](TObject*, Word& key, TShiftState) { previewed |= key == VK_RETURN; };
  for (const Step& s : steps) {
    // Holds Shift down until the end of this pass of the loop; null when the step has no Shift.
    std::unique_ptr<vcltest::KeyHeld> shift(s.shift ? new vcltest::KeyHeld(VK_SHIFT) : nullptr);
    // The focus moves with each step, so the key goes to whichever window has it now.
    vcltest::PressKey(GetFocus(), s.key);
    EXPECT_EQ(form_->ActiveControl(), buttons_[s.expected]) << s.key << (s.shift ? " with shift" : "");
  }
  EXPECT_FALSE(previewed) << "Enter never reaches the form's key preview";
}

TEST_F(FlatButtonTest, OnSelectNextRedirectsRefusesAndSeesTheOnlyTabStop) {
  // With both neighbours out of the tab order, the walk from B0 can only come back to B0.
  buttons_[1]->SetTabStop(false);
  buttons_[2]->SetTabStop(false);
  TFlatButton* b = buttons_[0];
  TWinControl* reported = nullptr;
  Word code = 0;
  b->OnSelectNext = [&](TWinControl*&, TWinControl*& dest, Word key, bool&) {
    // The handler is raised for other keys too, so the target is noted for Enter alone.
    if (key == VK_RETURN) reported = dest;
    code = key;
  };
  ShowAndFocus(b);
  vcltest::PressKey(b->Handle(), VK_RETURN);
  EXPECT_EQ(reported, b) << "the only tab stop is its own next control";
  EXPECT_EQ(code, VK_RETURN);

  // B1 is now the natural next stop. The handler still sends Enter to B2, which is no tab stop, so
  // arriving there proves the redirection.
  buttons_[1]->SetTabStop(true);
  b->OnSelectNext = [&](TWinControl*&, TWinControl*& dest, Word key, bool& accept) {
    if (key == VK_RETURN) dest = buttons_[2];
    if (key == 'X') accept = false;
    if (key == 'Y') dest = buttons_[1];
  };
  vcltest::PressKey(b->Handle(), VK_RETURN);
  EXPECT_EQ(form_->ActiveControl(), buttons_[2]) << "redirected";
  b->SetFocus();
  Pump();
  vcltest::PressKey(b->Handle(), 'X');
  // Refused, so the focus stays on B0.
  EXPECT_EQ(form_->ActiveControl(), b);
  vcltest::PressKey(b->Handle(), 'Y');
  EXPECT_EQ(form_->ActiveControl(), buttons_[1]) << "any key may name a control";
}

// Arrow keys and letters raise events; for the up arrow the event's Accept decides whether the
// form may move the focus.
TEST_F(FlatButtonTest, ArrowAndLetterEvents) {
  TFlatButton* b = buttons_[1];
  std::vector<AnsiString> events;
  bool acceptUp = false;
  b->OnLeftRightKeyPressed = [&](TObject*, bool right) { events.push_back(right ? "right" : "left"); };
  b->OnUp = [&](TObject*, bool& accept) {
    events.push_back("up");
    // Read through the reference on each key press, so changing acceptUp later changes the answer
    // without a new handler.
    accept = acceptUp;
  };
  b->OnAlpha = [&](TObject*, Word key) { events.push_back("alpha " + IntToStr(key)); };
  ShowAndFocus(b);
  // The focus staying on B1 shows that the button keeps the key from the form's own arrow
  // handling.
  vcltest::PressKey(b->Handle(), VK_RIGHT);
  EXPECT_EQ(form_->ActiveControl(), b) << "no arrow walk of the form";
  vcltest::PressKey(b->Handle(), VK_UP);
  EXPECT_EQ(form_->ActiveControl(), b) << "Accept false keeps the focus";
  acceptUp = true;
  vcltest::PressKey(b->Handle(), VK_UP);
  EXPECT_EQ(form_->ActiveControl(), buttons_[0]) << "Accept true lets the form walk back";
  buttons_[0]->OnDown = [&](TObject*, bool&) { events.push_back("down"); };
  vcltest::PressKey(buttons_[0]->Handle(), VK_UP);  // only OnDown assigned: nothing raised
  b->SetFocus();
  Pump();
  // The codes on both sides of each limit: 47 and 91 raise nothing, while 48 and 90, the
  // characters '0' and 'Z', are the first and last that do.
  for (WORD key : {WORD(47), WORD(48), WORD(90), WORD(91)}) vcltest::PressKey(b->Handle(), key);
  // One list for all handlers proves the order, and that no "down" or "left" crept in.
  EXPECT_EQ(events, (std::vector<AnsiString>{"right", "up", "up", "alpha 48", "alpha 90"}));
}

TEST_F(FlatButtonTest, AltAcceleratorClicks) {
  TFlatButton* b = buttons_[2];
  b->SetCaption("&Speichern");
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowAndFocus(buttons_[0]);
  // The key goes to B0, which has the focus; the form has to find the button with that
  // accelerator.
  vcltest::PressAltKey(buttons_[0]->Handle(), 'S');
  EXPECT_EQ(clicks, 1);
  b->SetEnabled(false);
  // Disabled, the button ignores its accelerator and the counter stays at one.
  vcltest::PressAltKey(buttons_[0]->Handle(), 'S');
  EXPECT_EQ(clicks, 1);
}

// One tracker with one timer serves all the buttons, so a freed button must withdraw from it. The
// mouse messages are posted, and the real cursor is moved only near the end.
TEST_F(FlatButtonTest, FreeingTheHotButtonStopsTheSharedTimer) {
  ShowAndFocus(buttons_[2]);
  TFlatButton* hot = buttons_[0];
  PostMessageW(buttons_[1]->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  Pump();
  PostMessageW(hot->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  Pump();
  // The checks after this make sense only while B0 is the tracked button.
  ASSERT_EQ(ButtonTracker().Tracked(), hot);
  EXPECT_TRUE(hot->Hot());
  EXPECT_FALSE(buttons_[1]->Hot()) << "the tracked button before lost its hot state";
  EXPECT_TRUE(ButtonTracker().Running());
  delete hot;
  // Drops the dangling pointer; from here buttons_[0] is the former B1.
  buttons_.erase(buttons_.begin());
  EXPECT_EQ(ButtonTracker().Tracked(), nullptr);
  EXPECT_FALSE(ButtonTracker().Running());
  // Leaves time for a timer message that was wrongly left running, which the pump would then
  // deliver.
  Sleep(250);
  Pump();  // a tick now would touch the freed button

  PostMessageW(buttons_[0]->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  Pump();
  ASSERT_EQ(ButtonTracker().Tracked(), buttons_[0]);
  // The mouse is not really over it: the next tick ends the hot state.
  SetCursorPos(0, 0);
  // Waits up to 50 * 20 = 1000 milliseconds but stops as soon as the tracker lets go, so a slow
  // machine does not fail the test.
  for (int i = 0; i < 50 && ButtonTracker().Tracked(); ++i) {
    Sleep(20);
    Pump();
  }
  EXPECT_EQ(ButtonTracker().Tracked(), nullptr);
  EXPECT_FALSE(buttons_[0]->Hot());
}

// The face by mode, state and hot flag, decided apart from the drawing.
TEST(FlatButtonFace, FillGlyphAndFrameTables) {
  // Six different numbers, so a wrong result tells which colour was taken: a 3 is the Down colour.
  const TFlatColors c{1, 2, 3, 4, 5, 6};  // Color, Focused, Down, Border, HighLight, Shadow
  // One row holds the expected face for both controls. They differ where the background shows
  // through: the button gives ffParent, the speed button ffNothing.
  struct Case {
    FlatUtilitys::TTransparentMode mode;
    TButtonState state;
    bool hot;
    TFace button, speed;
  } cases[] = {
      {FlatUtilitys::tmNone, bsUp, false, {ffColor, 1}, {ffColor, 1}},
      {FlatUtilitys::tmNone, bsUp, true, {ffColor, 2}, {ffColor, 2}},
      {FlatUtilitys::tmNone, bsDisabled, true, {ffColor, 1}, {ffColor, 1}},
      {FlatUtilitys::tmNone, bsDown, true, {ffColor, 3}, {ffColor, 3}},
      {FlatUtilitys::tmNone, bsExclusive, false, {ffColor, 3}, {ffColor, 3}},
      {FlatUtilitys::tmNone, bsExclusive, true, {ffColor, 2}, {ffColor, 2}},
      {FlatUtilitys::tmAlways, bsDown, true, {ffParent, clNone}, {ffNothing, clNone}},
      {FlatUtilitys::tmNotFocused, bsUp, false, {ffParent, clNone}, {ffNothing, clNone}},
      {FlatUtilitys::tmNotFocused, bsExclusive, true, {ffColor, 2}, {ffColor, 2}},
      {FlatUtilitys::tmNotFocused, bsDown, true, {ffColor, 3}, {ffColor, 3}},
      {FlatUtilitys::tmNotFocused, bsDisabled, true, {ffColor, 1}, {ffColor, 1}},
  };
  for (const Case& k : cases) {
    // The last argument chooses between the button's and the speed button's rules.
    TFace b = FaceFor(k.mode, k.state, k.hot, c, false), s = FaceFor(k.mode, k.state, k.hot, c, true);
    EXPECT_EQ(b.Fill, k.button.Fill) << k.mode << " " << k.state << " " << k.hot;
    EXPECT_EQ(b.Color, k.button.Color) << k.mode << " " << k.state << " " << k.hot;
    EXPECT_EQ(s.Fill, k.speed.Fill) << k.mode << " " << k.state << " " << k.hot;
    EXPECT_EQ(s.Color, k.speed.Color) << k.mode << " " << k.state << " " << k.hot;
  }
  // Too few images fall back: a single image is drawn in disabled form, two have none for bsDown
  // and use image 0, and three share image 2 for bsDown and bsExclusive. With four, bsExclusive
  // has its own, image 3.
  struct G {
    int n;
    TButtonState state;
    int index;
    bool disabledForm;
  } glyphs[] = {{1, bsUp, 0, false},       {1, bsDisabled, 0, true}, {2, bsDisabled, 1, false},
                {2, bsDown, 0, false},     {3, bsDown, 2, false},    {3, bsExclusive, 2, false},
                {3, bsDisabled, 1, false}, {4, bsDown, 2, false},    {4, bsExclusive, 3, false},
                {4, bsUp, 0, false}};
  for (auto g : glyphs) {
    TGlyphChoice choice = GlyphFor(g.n, g.state);
    EXPECT_EQ(choice.Index, g.index) << g.n << " " << g.state;
    EXPECT_EQ(choice.DisabledForm, g.disabledForm) << g.n << " " << g.state;
  }
  // In the up state the second argument outweighs the third: raised instead of the default border.
  // A disabled button gets the plain border despite both, and the last case, with 5 instead of 0,
  // has no frame at all.
  EXPECT_EQ(FrameFor(bsUp, false, true, 0), fkDefaultBorder);
  EXPECT_EQ(FrameFor(bsUp, true, true, 0), fkRaised);
  EXPECT_EQ(FrameFor(bsExclusive, false, false, 0), fkSunken);
  EXPECT_EQ(FrameFor(bsDisabled, true, true, 0), fkBorder);
  EXPECT_EQ(FrameFor(bsDown, false, false, 5), fkNone);
}

TEST_F(FlatButtonTest, PaintedFaceFollowsStateAndTwoLineCaption) {
  TFlatButton* b = buttons_[0];
  b->SetColor(clSilver);
  b->SetColorBorder(clBlack);
  b->SetCaption("Alles<BR>Neu");
  b->SetBounds(10, 10, 80, 50);
  ShowAndFocus(buttons_[1]);  // neither focused nor under the mouse: not hot
  ASSERT_FALSE(b->Hot());
  auto shot = vcltest::PaintToBitmap(b);
  // A point near the top middle, inside the border and above the caption, shows the face; the
  // corner shows the border.
  EXPECT_EQ(shot->Pixel(40, 2), clSilver);
  EXPECT_EQ(shot->Pixel(0, 0), clBlack);
  const int lineHeight = RectHeight(b->TextBounds()) / 2;
  // Half the height of one line of this size would stay below the limit, so the check fails if the
  // tag did not break the caption.
  EXPECT_GT(lineHeight, 8) << "two lines";
  b->SetUseAdvColors(true);
  // Switching the advanced colours on also makes the button follow its parent's colour.
  EXPECT_TRUE(b->ParentColor());
  b->SetEnabled(false);
  Pump();
  shot = vcltest::PaintToBitmap(b);
  // Color may be a system colour, which never equals a painted pixel until it is turned into its
  // RGB value.
  EXPECT_EQ(shot->Pixel(40, 2), static_cast<TColor>(ColorToRGB(b->Color()))) << "disabled: the plain colour";
}

// The rightmost column in which the picture differs from Back within Area (-1: none).
int RightmostInk(TBitmap& shot, const TRect& area, TColor back) {
  // The right edge is exclusive, so the scan starts one column before it and ends at the first
  // column, from the right, with a differing pixel.
  for (int x = area.right - 1; x >= area.left; --x)
    for (int y = area.top; y < area.bottom; ++y)
      if (shot.Pixel(x, y) != back) return x;
  return -1;
}

// Compares the button's caption with the same text drawn freely: if the button clipped the last
// letter, its rightmost ink would lie further left.
TEST_F(FlatButtonTest, TheCaptionsLastLetterIsDrawnWhole) {
  // At 9 points the last letter's ink reaches past the advance width the layout measures.
  TFlatButton* b = buttons_[0];
  b->SetColor(clWhite);
  // Border and face are both white, so that whatever is not white in the text's rows belongs to
  // the caption.
  b->SetColorBorder(clWhite);
  b->Font()->SetName("Tahoma");
  b->Font()->SetSize(9);
  b->SetBounds(10, 10, 120, 25);
  ShowAndFocus(buttons_[1]);
  for (const char* caption : {"Abbrechen", "Übernehmen", "Hilfe"}) {
    // Adds the caption to any failure message inside the loop.
    SCOPED_TRACE(caption);
    b->SetCaption(caption);
    Pump();
    auto shot = vcltest::PaintToBitmap(b);
    const TRect text = b->TextBounds();
    // The same text drawn alone, unclipped, from the same left edge.
    TBitmap alone(b->Width(), b->Height());
    alone.Canvas()->Brush()->SetColor(clWhite);
    alone.Canvas()->FillRect(Rect(0, 0, alone.Width(), alone.Height()));
    alone.Canvas()->SetFont(*b->Font());
    // A clear brush keeps TextOut from filling the area behind the letters.
    alone.Canvas()->Brush()->SetStyle(bsClear);
    alone.Canvas()->TextOut(text.left, text.top, caption);
    // Limited to the text's rows and without the last two columns, at the button's right border.
    const TRect band = Rect(0, text.top, b->Width() - 2, text.bottom);
    const int expected = RightmostInk(alone, band, clWhite);
    // RightmostInk gives -1 for an empty picture; without this check two empty pictures would
    // count as equal.
    ASSERT_GT(expected, text.left);
    EXPECT_EQ(RightmostInk(*shot, band, clWhite), expected);
  }
}

TEST_F(FlatButtonTest, SpeedButtonDifferences) {
  auto* s = new TFlatSpeedButton(form_);
  s->SetParent(form_);
  s->SetBounds(10, 100, 40, 30);
  const struct {
    int round, expected, width;
  } rounds[] = {{10, 10, 41}, {10, 10, 41}, {200, 100, 42}, {300, 100, 42}, {0, 0, 43}};
  for (const auto& r : rounds) {
    s->SetRound(r.round);
    EXPECT_EQ(s->Round(), r.expected) << r.round;
    EXPECT_EQ(s->Width(), r.width) << "a run-time Round grows the button when it changes: " << r.round;
    // The button began as 40 x 30 and grows by the same amount both ways, so the difference of 10
    // remains.
    EXPECT_EQ(s->Height(), r.width - 10) << r.round;
  }
  ShowAndFocus(buttons_[0]);
  int clicks = 0;
  s->OnClick = [&](TObject*) { ++clicks; };
  s->SetModalResult(mrYes);
  // A speed button has no window of its own, so the click goes to the form at a point inside the
  // button, which begins at 10, 100.
  vcltest::Click(form_->Handle(), 15, 105);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form_->ActiveControl(), buttons_[0]) << "a speed button takes no focus";
  // The click hands its result to the form even though the form is not shown modally.
  EXPECT_EQ(form_->ModalResult(), mrYes);
  form_->SetModalResult(mrNone);

  // On the stack, so it is destroyed when the test body ends, before TearDown deletes the form
  // that is named as its owner.
  TAction action(form_);
  int executed = 0;
  action.OnExecute = [&](TObject*) { ++executed; };
  action.SetCaption("Drucken");
  // Without a handler of its own the button's click runs the action, which counts it in executed.
  s->OnClick = nullptr;
  s->SetAction(&action);
  EXPECT_EQ(s->Caption(), "Drucken");
  action.SetEnabled(false);
  // The button follows later changes of the action, not just its state at the time of SetAction.
  EXPECT_FALSE(s->Enabled());
  action.SetEnabled(true);
  vcltest::Click(form_->Handle(), 15, 105);
  EXPECT_EQ(executed, 1);

  // An empty glyph comes from the action list's image of the action's image index.
  TImageList images(form_);
  images.SetWidth(16);
  images.SetHeight(16);
  TBitmap red(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images.Add(&red);
  TActionList list(form_);
  list.SetImages(&images);
  TAction pictured(form_);
  pictured.SetActionList(&list);
  // The first image of the list, the red square added above.
  pictured.SetImageIndex(0);
  auto* other = new TFlatSpeedButton(form_);
  other->SetParent(form_);
  other->SetAction(&pictured);
  // The new button was given no glyph, so a width of 16 can only come from the action's image; the
  // middle pixel confirms that it is the red one.
  EXPECT_EQ(other->Glyph()->Width(), 16);
  EXPECT_EQ(other->Glyph()->Pixel(8, 8), clRed);
}

}  // namespace
