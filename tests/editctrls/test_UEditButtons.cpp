// Edit buttons: the state machine, layouts, anchors and the "Data" stream as units, and
// buttons on a real edit driven by real input.
#include <gtest/gtest.h>

#include <cstring>

#include "editctrls/UEditButtons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace vcltest;

// A button of 20 x 16 at (10, 5) without a host window.
std::unique_ptr<TI_EditButton> MakeButton(TEventStyle style, bool toggle = false) {
  auto b = std::make_unique<TI_EditButton>(nullptr);
  // SetBoundsRect reads the last two numbers as width and height, while GetBoundsRect returns true
  // right and bottom edges: this button comes back as (10, 5, 30, 21).
  b->SetBoundsRect(Rect(10, 5, 20, 16));
  b->EventStyle = style;
  b->Toggle = toggle;
  return b;
}

// HandleMouse takes a point, whether this is a move, and whether the mouse button is held. State 0
// is idle, 2 hovered and 1 down. Dragging off drops the state to 0 but keeps the press, so coming
// back and releasing still clicks.
TEST(EditButtonUnits, NormalButtonClicksOnlyOnAReleaseAfterAPressOnIt) {
  auto b = MakeButton(UEditTools::esNormal);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->HandleMouse(12, 8, true, false);  // hover
  EXPECT_EQ(b->State(), 2);
  b->HandleMouse(12, 8, false, true);  // press
  EXPECT_EQ(b->State(), 1);
  EXPECT_TRUE(b->Tracking);
  b->HandleMouse(50, 8, true, true);  // dragged off
  EXPECT_EQ(b->State(), 0);
  b->HandleMouse(50, 8, false, false);  // released off
  EXPECT_EQ(clicks, 0);
  // Pressed, dragged off and back, released on it: one click.
  b->HandleMouse(12, 8, false, true);
  b->HandleMouse(50, 8, true, true);
  b->HandleMouse(12, 8, true, true);
  EXPECT_EQ(b->State(), 1);
  b->HandleMouse(12, 8, false, false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->State(), 2);
  EXPECT_FALSE(b->Tracking);
  // A release without a press before clicks not.
  b->HandleMouse(50, 8, true, false);
  b->HandleMouse(12, 8, false, false);
  EXPECT_EQ(clicks, 1);
}

// Without Toggle, this style flips between states 1 and 2 at each press and clicks both times;
// releasing or moving away leaves the state alone.
TEST(EditButtonUnits, DropDownButtonsActOnThePress) {
  auto b = MakeButton(UEditTools::esDropDown);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->HandleMouse(12, 8, false, true);
  EXPECT_EQ(b->State(), 1);
  EXPECT_EQ(clicks, 1);
  b->HandleMouse(12, 8, false, false);  // the release changes nothing
  b->HandleMouse(50, 8, true, false);   // leaving keeps it down
  EXPECT_EQ(b->State(), 1);
  b->HandleMouse(12, 8, false, true);  // a second press releases it
  EXPECT_EQ(b->State(), 2);
  EXPECT_EQ(clicks, 2);
  // A vetoed change clicks not.
  b->OnStateChange = [](TObject*, Byte& s) { s = 2; };
  // The press asks for state 1 and the handler turns that into 2, which the button already has, so
  // nothing changes and there is nothing to click for.
  b->HandleMouse(12, 8, false, true);
  EXPECT_EQ(clicks, 2);
}

// With Toggle set, it takes a press and a release to flip Down. The state then follows Down: 1
// while it is set, even with the pointer elsewhere, and 2 once it is cleared under the pointer.
TEST(EditButtonUnits, ToggleButtonsFlipDownOnRelease) {
  auto b = MakeButton(UEditTools::esDropDown, true);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->HandleMouse(12, 8, false, true);
  b->HandleMouse(12, 8, false, false);
  EXPECT_TRUE(b->Down);
  EXPECT_EQ(b->State(), 1);
  EXPECT_EQ(clicks, 1);
  b->HandleMouse(50, 8, true, false);
  EXPECT_EQ(b->State(), 1);  // stays down off the button
  b->HandleMouse(12, 8, false, true);
  b->HandleMouse(12, 8, false, false);
  EXPECT_FALSE(b->Down);
  EXPECT_EQ(b->State(), 2);
  EXPECT_EQ(clicks, 2);
  // The state refused: Down flips back and nothing clicks.
  b->OnStateChange = [](TObject*, Byte& s) { s = s == 1 ? 2 : s; };
  // The handler lets every state pass except 1, the one a set Down needs, so the flip cannot
  // stand.
  b->HandleMouse(12, 8, false, true);
  b->HandleMouse(12, 8, false, false);
  EXPECT_FALSE(b->Down);
  EXPECT_EQ(clicks, 2);
}

TEST(EditButtonUnits, DisabledAndHiddenButtons) {
  auto b = MakeButton(UEditTools::esNormal);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->SetEnabled(false);
  b->HandleMouse(12, 8, false, true);
  b->HandleMouse(12, 8, false, false);
  EXPECT_EQ(b->State(), 0);
  EXPECT_EQ(clicks, 0);
  // The handler can overrule the button's own hit test: with it, even a disabled button hovers.
  b->OnHitTest = [](TObject*, int, int, bool& hit) { hit = true; };
  b->HandleMouse(12, 8, true, false);
  EXPECT_EQ(b->State(), 2);
  // Hiding keeps the width aside.
  b->SetVisible(false);
  // GetWidth still answers with the width kept for later and Width() with the one in effect. The
  // right edge therefore falls onto the left one at 10 until SetVisible(true) brings the 20 back.
  EXPECT_EQ(b->GetWidth(), 20);
  EXPECT_EQ(b->Width(), 0);
  EXPECT_EQ(b->GetBoundsRect(), Rect(10, 5, 10, 21));
  b->SetVisible(true);
  EXPECT_EQ(b->GetBoundsRect(), Rect(10, 5, 30, 21));
}

// HandleMouse returns whether the button has to be painted again. A change of state alone is not
// enough: style 1 repaints on a hover without a frame, but not with one.
TEST(EditButtonUnits, RepaintVerdicts) {
  struct Case {
    Byte style;
    bool showFrame;
    bool expected;  // a hover (0 -> 2) repaints
  } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {6, false, true}};
  for (const auto& c : cases) {
    auto b = MakeButton(UEditTools::esNormal);
    b->SetButtonStyle(c.style);
    b->SetShowFrame(c.showFrame);
    EXPECT_EQ(b->HandleMouse(12, 8, true, false), c.expected) << int(c.style);
    EXPECT_TRUE(b->HandleMouse(12, 8, false, true));  // into state 1: always
    EXPECT_FALSE(b->HandleMouse(12, 8, true, true));  // no change: never
  }
  // The point (0, 0) is outside a button that starts at (10, 5), so the state stays 0 and no
  // repaint is due.
  EXPECT_TRUE(MakeButton(UEditTools::esNormal)->HandleMouse(0, 0, true, false) == false);
}

TEST(EditButtonUnits, Layouts) {
  auto b = MakeButton(UEditTools::esNormal);
  b->SetBoundsRect(Rect(0, 0, 60, 30));
  // The default glyph 11 x 12; a caption extent set by hand for exact numbers.
  b->SetCaption("x");
  b->CaptionExtent = Point(20, 10);
  // Layout 0 as an example: the glyph starts at the margin of 3 and at (30 - 12) / 2 = 9, the text
  // at 3 + 11 + 3 = 17 and (30 - 10) / 2 = 10. Layout 2 centres both together: (60 - 11 - 3 - 20)
  // / 2 = 13 for the glyph, then 13 + 11 + 3 = 27 for the text.
  struct Case {
    Byte layout;
    TRect glyph, text;
  } cases[] = {
      {0, Bounds(3, 9, 11, 12), Rect(17, 10, 39, 22)},
      {1, Bounds(46, 9, 11, 12), Rect(3, 10, 45, 22)},
      {2, Bounds(13, 9, 11, 12), Rect(27, 10, 59, 22)},
      {3, Bounds(24, 3, 11, 12), Rect(20, 18, 42, 32)},  // (30 - 12 - 10 - 9) / 2 truncates to 0
      {4, Bounds(24, 16, 11, 12), Rect(20, 0, 42, 15)},
  };
  for (const auto& c : cases) {
    b->SetLayout(c.layout);
    EXPECT_EQ(b->CalcContentRect(), c.glyph) << int(c.layout);
    EXPECT_EQ(b->CalcGlyphAndTextRects(), c.text) << int(c.layout);
  }
  // An empty bitmap has no extent, so the rectangle shrinks to the bare margin point, whatever
  // layout the loop left behind.
  TBitmap none;
  b->SetGlyph(&none);
  EXPECT_EQ(b->CalcContentRect(), Rect(3, 3, 3, 3));
}

TEST(EditButtonUnits, AnchorsFollowTheHost) {
  TI_EditButtons buttons(nullptr);
  buttons.RedrawOnChange = false;
  for (Byte a = 0; a <= 10; ++a) {
    TI_EditButton* b = buttons.Add();
    b->SetBoundsRect(Rect(10, 20, 30, 40));
    b->Anchor = a;
  }
  // The host grows by 10 across and 6 down. Anchors 1 to 3 move the button, 4 to 8 stretch it, 5
  // and 7 also moving it in the other direction. Anchor 9 moves it by half the width gained, 10 /
  // 2 = 5, and anchor 10 by the full 10 across and half of 6 down.
  buttons.AnchorButtons(10, 6);
  const TRect expected[] = {
      Bounds(10, 20, 30, 40), Bounds(20, 20, 30, 40), Bounds(10, 26, 30, 40), Bounds(20, 26, 30, 40),
      Bounds(10, 20, 40, 40), Bounds(10, 26, 40, 40), Bounds(10, 20, 30, 46), Bounds(20, 20, 30, 46),
      Bounds(10, 20, 40, 46), Bounds(15, 20, 30, 40), Bounds(20, 23, 30, 40),
  };
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(buttons.GetItem(i)->GetBoundsRect(), expected[i]) << i;
  // The number in the default name is the zero-based index, and looking a name up ignores case.
  EXPECT_EQ(buttons.GetItem(3)->Name, "Button3");
  EXPECT_EQ(buttons.FindButton("BUTTON3"), buttons.GetItem(3));
  EXPECT_TRUE(buttons.GetItem(0)->GetGlyph()->Empty());  // collection buttons start without glyph
  EXPECT_TRUE(buttons.GetItem(0)->CreatedByCollection);
}

TEST(EditButtonUnits, AcceleratorsAndColours) {
  TI_EditButtons buttons(nullptr);
  TI_EditButton* a = buttons.Add();
  a->SetCaption("&Ja");
  TI_EditButton* n = buttons.Add();
  n->SetCaption("Ne&in");
  TI_EditButton* off = buttons.Add();
  off->SetCaption("&Nix");
  off->SetEnabled(false);
  TI_EditButton* hit = nullptr;
  EXPECT_TRUE(buttons.FindAccelButton('j', hit));
  EXPECT_EQ(hit, a);
  EXPECT_TRUE(buttons.FindAccelButton('I', hit));
  EXPECT_EQ(hit, n);
  // "Ne&in" contains an n, but its accelerator is the i after the ampersand, so only the disabled
  // button could have matched.
  EXPECT_FALSE(buttons.FindAccelButton('n', hit));  // the disabled one does not count
  // A button coloured on its own keeps that colour when the collection's colour changes; the
  // untouched one follows.
  n->Color = clRed;
  buttons.SetButtonColor(clYellow);
  EXPECT_EQ(a->Color, clYellow);
  EXPECT_EQ(n->Color, clRed);
}

// The size is passed along because the data is full of zero bytes, at which a plain C string would
// end.
std::string Bytes(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

TEST(EditButtonData, WritesAndReadsByteExact) {
  TI_EditButtons buttons(nullptr);
  TI_EditButton* b = buttons.Add();
  b->SetBoundsRect(Rect(-2, 3, 18, 16));
  b->SetCaption("OK");
  // Four different bytes in the tag and a negative left edge make a wrong byte order or a lost
  // sign show up in the comparison.
  b->Tag = 0x01020304;
  b->SetButtonStyle(4);
  b->SetImageIndex(7);
  TI_EditButton* h = buttons.Add();
  h->SetCaption("");
  h->Hint = "Hilfe";
  h->SetVisible(false);  // its kept width is written
  h->SetWidth(25);
  TMemoryStream s;
  buttons.WriteData(&s);
  // Each literal carries its length, since it would otherwise stop at its first zero. The text
  // lengths count the closing zero: "OK" takes 3 and an empty caption 1, while a missing hint
  // takes 0 and writes nothing.
  const std::string want =
      std::string("\x02\0\0\0", 4) +
      // size, lengths (caption 3, no hint), record, "OK\0"
      std::string("\x1E\0\0\0\x03\0\0\0", 8) +
      std::string(
          "\x02\0\x04\x03\x02\x01\x04\0\0\0\x03\0\xFE\xFF\x10\0\x12\0\x07\0\0\0\x01\x01\0\0\x01\0\x01\x01",
          30) +
      std::string("OK\0", 3) + std::string("\x1E\0\0\0\x01\0\x06\0", 8) +
      std::string("\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x19\0\xFF\xFF\xFF\xFF\x01\x01\0\0\x01\0\x01\x01", 30) +
      std::string("\0Hilfe\0", 7);
  EXPECT_EQ(Bytes(s), want);
  TI_EditButtons copy(nullptr);
  // Writing left the position at the end of the stream, and reading goes on from the current
  // position.
  s.SetPosition(0);
  copy.ReadData(&s);
  ASSERT_EQ(copy.GetCount(), 2);
  TI_EditButton* c = copy.GetItem(0);
  EXPECT_EQ(c->Caption(), "OK");
  EXPECT_EQ(c->GetBoundsRect(), Rect(-2, 3, 16, 19));
  EXPECT_EQ(c->Tag, 0x01020304);
  EXPECT_EQ(c->Style(), 4);
  EXPECT_EQ(c->ImageIndex(), 7);
  EXPECT_EQ(copy.GetItem(1)->Hint, "Hilfe");
  EXPECT_EQ(copy.GetItem(1)->GetWidth(), 25);
  // The argument is the set to compare with: equal data need not be stored, and without a
  // counterpart the buttons must be.
  EXPECT_FALSE(copy.StoresData(&buttons));
  EXPECT_TRUE(copy.StoresData(nullptr));

  // The same bytes through the property registry, as a byte string.
  const TPropInfo* data = GetPropInfo(&buttons, "Data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Kind, tkLString);
  EXPECT_EQ(std::string(GetPropValue(&buttons, "Data").AsString()), want);
  TI_EditButtons byName(nullptr);
  SetPropValue(&byName, "Data", Variant(AnsiString(want)));
  ASSERT_EQ(byName.GetCount(), 2);
  EXPECT_EQ(byName.GetItem(0)->Caption(), "OK");
  EXPECT_EQ(byName.GetItem(1)->Hint, "Hilfe");
  // Three bytes cannot even hold the four-byte count.
  EXPECT_THROW(SetPropValue(&byName, "Data", Variant(AnsiString("\x01\0\0", 3))), EReadError);
}

TEST(EditButtonData, OddAndMalformedStreams) {
  auto stream = [](std::string bytes) {
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    s->SetPosition(0);
    return s;
  };
  std::string record(30, '\0');
  record[6] = 9;  // style 9 reads as 1
  // The record size 0x22 is 34, the 30 known bytes plus the four "p". Were they not skipped, the
  // caption would be read from them instead of "A".
  auto ok =
      stream(std::string("\x01\0\0\0\x22\0\0\0\x02\0\0\0", 12) + record + "pppp" + std::string("A\0", 2));
  TI_EditButtons b(nullptr);
  b.ReadData(ok.get());  // 4 record bytes beyond 30 are skipped
  ASSERT_EQ(b.GetCount(), 1);
  EXPECT_EQ(b.GetItem(0)->Style(), 1);
  EXPECT_EQ(b.GetItem(0)->Caption(), "A");
  const std::string bad[] = {
      std::string("\x05\0\0\0", 4),  // count beyond the bytes
      std::string("\x01\0\0\0\x1D\0\0\0\x01\0\0\0", 12) + record + std::string("\0", 1),  // record of 29
      std::string("\x01\0\0\0\x1E\0\0\0\xFF\xFF\0\0", 12) + record,  // caption past the end
      std::string("\x01\0\0", 3),
      // Texts that do not end within their lengths: the longest caption, a hint of one byte.
      std::string("\x01\0\0\0\x1E\0\0\0\xFF\xFF\0\0", 12) + record + std::string(65535, 'x'),
      std::string("\x01\0\0\0\x1E\0\0\0\x01\0\x01\0", 12) + record + std::string("\0h", 2),
  };
  // Every stream gets a fresh collection, so what one failed read leaves behind cannot influence
  // the next.
  for (const auto& bytes : bad) {
    TI_EditButtons r(nullptr);
    auto s = stream(bytes);
    EXPECT_THROW(r.ReadData(s.get()), EReadError);
  }
  TI_EditButtons w(nullptr);
  // With its closing zero this caption needs 65536 bytes, one more than a two-byte length can
  // express.
  w.Add()->SetCaption(AnsiString(65535, 'x'));
  TMemoryStream out;
  EXPECT_THROW(w.WriteData(&out), EWriteError);
}

// ---- on a real edit

class HostEdit : public TEdit {
 public:
  using TEdit::TEdit;
  // As a member of the derived class this is destroyed before the TEdit part, so the buttons do
  // not outlive the edit they were given as host.
  std::unique_ptr<TI_EditButtons> buttons;

 protected:
  // The base call comes first because it makes the window to hook. The pointer is still empty if a
  // window is created before SetUp has filled it in.
  void CreateWnd() override {
    TEdit::CreateWnd();
    if (buttons) buttons->HookControl();  // again after every new window
  }
};

class EditHostTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(100, 100, 300, 120);
    edit_ = new HostEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 200, 30);
    edit_->buttons = std::make_unique<TI_EditButtons>(edit_);
    button_ = edit_->buttons->Add();
    // The bounds below put the left border at 200 - 2 - 22 = 176, which the click test probes from
    // both sides, at 175 and 176.
    button_->WindowCoords = false;
    // Inside the client edge, as high as the client area (the edit sizes itself to its font).
    button_->SetBoundsRect(Rect(200 - 2 - 22, 2, 22, edit_->Height() - 4));
    button_->SetButtonStyle(0);
    button_->Color = clBtnFace;
    TBitmap glyph;  // collection buttons start without a glyph: the drop-down one
    glyph.LoadFromResourceName(GetModuleHandleW(nullptr), "I_BTNPOPUP");
    button_->SetGlyph(&glyph);
    button_->OnClick = [this](TObject*) { ++clicks_; };
    // Keeping a string instead of a counter lets the tests check the order of entering and leaving
    // as well as the number.
    button_->OnHover = [this](TObject*, bool leaving) { hovers_ += leaving ? "-" : "+"; };
    form_->Show();
    edit_->buttons->HookControl();
    // Only a visible window can take the focus, so this has to follow Show.
    edit_->SetFocus();
    Pump();
  }
  void TearDown() override {
    // Real input is shared by the whole desktop: a button left held by a test that stopped early
    // would disturb the next one.
    MouseButton(false);
    // The form owns the edit and frees it, so the edit must not be deleted separately.
    delete form_;
    Pump();
  }
  // Offsets count from the outer corner of the window, edge included, not from the client area.
  TPoint Screen(int wx, int wy) {
    RECT wr;
    GetWindowRect(edit_->Handle(), &wr);
    return Point(wr.left + wx, wr.top + wy);
  }
  TForm* form_;
  HostEdit* edit_;
  TI_EditButton* button_;
  int clicks_ = 0;
  std::string hovers_;
};

TEST_F(EditHostTest, RealInputHoversPressesAndClicksWithTheFocusKept) {
  MouseMoveTo(Screen(189, 8));
  EXPECT_EQ(button_->State(), 2);
  EXPECT_EQ(hovers_, "+");
  MouseButton(true);
  EXPECT_EQ(button_->State(), 1);
  MouseButton(false);
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(GetFocus(), edit_->Handle());
  MouseMoveTo(Screen(100, 8));
  EXPECT_EQ(button_->State(), 0);
  EXPECT_EQ(hovers_, "+-");
  // Just left of the button: the edit's own, no click.
  MouseClickAt(Screen(175, 8));
  EXPECT_EQ(clicks_, 1);
  MouseClickAt(Screen(176, 8));
  EXPECT_EQ(clicks_, 2);
}

TEST_F(EditHostTest, PaintedWhereClickableAndAfterRecreation) {
  auto shoot = [this] {
    // RDW_FRAME includes the non-client area and RDW_UPDATENOW paints before the call returns. The
    // copy is then taken from the screen, so it shows what a user would see.
    RedrawWindow(edit_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASE);
    Pump();
    RECT wr;
    GetWindowRect(edit_->Handle(), &wr);
    auto b = std::make_unique<TBitmap>(wr.right - wr.left, wr.bottom - wr.top);
    HDC screen = GetDC(nullptr);
    BitBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), screen, wr.left, wr.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may batch its calls; flushing makes sure the copy is done before pixels are read.
    GdiFlush();
    return b;
  };
  auto shot = shoot();
  // System colours are only indices, so they are resolved to RGB before being compared with
  // pixels.
  const TColor face = static_cast<TColor>(ColorToRGB(clBtnFace));
  const TColor window = static_cast<TColor>(ColorToRGB(clWindow));
  EXPECT_EQ(shot->Pixel(182, 6), face);    // inside the painted button
  EXPECT_EQ(shot->Pixel(170, 6), window);  // the edit left of it
  // The rectangle is relative to the button, hence the button's own origin (176, 2) is added
  // below.
  const TRect glyph = button_->CalcContentRect();
  EXPECT_EQ(shot->Pixel(176 + glyph.left + 5, 2 + glyph.top + 5), clBlack);  // the drop-down triangle
  edit_->RecreateWnd();
  // This makes sure that the new window exists; CreateWnd hooks the buttons to it again, as the
  // old hook went with the old window.
  edit_->HandleNeeded();
  Pump();
  EXPECT_TRUE(edit_->buttons->Hooked());
  auto again = shoot();
  EXPECT_EQ(again->Pixel(182, 6), face);
  MouseClickAt(Screen(189, 8));
  EXPECT_EQ(clicks_, 1);
}

TEST_F(EditHostTest, AnExceptionInOnClickReachesTheApplication) {
  AnsiString shown;
  auto old = Application->OnException;
  Application->OnException = [&](TObject*, const std::exception& e) {
    if (auto* x = dynamic_cast<const Exception*>(&e)) shown = x->Message();
  };
  button_->OnClick = [](TObject*) { throw Exception("Schalter kaputt"); };
  MouseClickAt(Screen(189, 8));
  // The handler refers to a local variable, so it must be gone before the test returns.
  Application->OnException = old;
  EXPECT_EQ(shown, "Schalter kaputt");
  EXPECT_EQ(button_->State(), 2);  // the host and its buttons go on working
}

}  // namespace
