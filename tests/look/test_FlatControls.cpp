// Flat panel, progress bar, hint and the transparent check box.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "look/PatternPanel.h"
#include "look/TFlatHintUnit.h"
#include "look/TFlatPanelUnit.h"
#include "look/TFlatProgressBarUnit.h"
#include "look/sCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

using vcltest::Pump;

namespace {

// Gives each test a fresh form. Controls made with form_ as owner are freed when TearDown deletes
// it, so the tests do not delete them.
class FlatControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(60, 60, 400, 300);
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  TForm* form_ = nullptr;
};

TEST_F(FlatControlsTest, ProgressBarRangeSnappingAndBlocks) {
  auto* bar = new TFlatProgressBar(form_);
  bar->SetParent(form_);
  bar->SetBounds(10, 10, 100, 16);
  form_->Show();
  Pump();
  // A block is 8 pixels plus a gap of 1, and the frame takes 3 more: (100 - 3) / 9 gives 10 whole
  // blocks, and 10 * 9 + 3 = 93.
  EXPECT_EQ(bar->Width(), 93) << "snapped to whole blocks";
  EXPECT_EQ(bar->BlockCount(), 10);
  // Filled blocks are rounded down: position 9 of 100 is 0.9 of a block and shows none, 10 shows
  // the first. The share counts from Min, so 0 in -50..50 fills 5 of 10.
  struct {
    int min, max, position, filled;
  } cases[] = {{0, 100, 50, 5}, {0, 100, 100, 10}, {0, 100, 0, 0},
               {0, 100, 9, 0},  {0, 100, 10, 1},   {-50, 50, 0, 5}};
  for (auto c : cases) {
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetPosition(c.position);
    EXPECT_EQ(bar->FilledBlocks(), c.filled) << c.min << ".." << c.max << " at " << c.position;
  }
  bar->SetMin(0);
  bar->SetMax(100);
  bar->SetPosition(10);
  bar->SetMax(5);
  EXPECT_EQ(bar->Position(), 5);
  // Position, 5 until now, follows the written 0 and not the 1 that Max ends up with; that is the
  // 0 still read after SetMin below.
  bar->SetMax(0);
  EXPECT_EQ(bar->Max(), 1) << "Max := Min gives Min + 1";
  // Min 20 passes the current Max of 1, so Max is pushed to Min + 1.
  bar->SetMin(20);
  EXPECT_EQ(bar->Max(), 21);
  EXPECT_EQ(bar->Position(), 0) << "writing Min does not clamp Position";
  EXPECT_EQ(bar->FilledBlocks(), 0) << "painting clamps it";

  // Painted blocks: left to right, right to left, bottom up; a half-filled smooth bar.
  bar->SetMin(0);
  bar->SetMax(100);
  bar->SetPosition(20);
  bar->SetColor(clWhite);
  bar->SetColorElement(clRed);
  std::unique_ptr<TBitmap> shot;
  // Draws the bar into a new bitmap through the device context passed in WPARAM. The bitmap is
  // made anew on each call because the bar changes size between shots, and GdiFlush completes
  // batched drawing before pixels are read.
  auto paint = [&] {
    shot = std::make_unique<TBitmap>(bar->Width(), bar->Height());
    bar->Perform(WM_PAINT, reinterpret_cast<WPARAM>(shot->Canvas()->Handle()), 0);
    GdiFlush();
  };
  paint();
  // Captures shot by reference, so it reads the bitmap of the latest paint call.
  auto at = [&](int x, int y) { return shot->Pixel(x, y); };
  // Position 20 fills two blocks, at x 2 to 9 and 11 to 18; 10 is the gap between them and 19 the
  // first pixel after.
  EXPECT_EQ(at(2, 5), clRed);
  EXPECT_EQ(at(9, 5), clRed);
  EXPECT_EQ(at(10, 5), clWhite);
  EXPECT_EQ(at(11, 5), clRed);
  EXPECT_EQ(at(19, 5), clWhite);
  bar->SetRightToLeft(true);
  paint();
  EXPECT_EQ(at(2, 5), clWhite);
  // Mirrored in a width of 93, the first block covers x 83 to 90.
  EXPECT_EQ(at(90, 5), clRed);
  bar->SetOrientation(pbVertical);
  bar->SetBounds(10, 40, 16, 60);
  paint();
  // (60 - 3) / 9 gives 6 blocks, hence 6 * 9 + 3 = 57. Position 20 fills one of them, the lowest,
  // whose last row is y 54.
  EXPECT_EQ(bar->Height(), 57);
  EXPECT_EQ(at(5, 54), clRed);
  EXPECT_EQ(at(5, 2), clWhite);
  bar->SetSmooth(true);
  bar->SetOrientation(pbHorizontal);
  // Smooth bars are not snapped to blocks. A width of 104 leaves 100 pixels inside margins of 2,
  // so half the range fills x 2 to 51. RightToLeft was not switched off again, yet this fill
  // starts at the left.
  bar->SetBounds(10, 10, 104, 16);
  bar->SetMin(50);
  bar->SetMax(150);
  bar->SetPosition(100);
  paint();
  EXPECT_EQ(at(51, 5), clRed);
  EXPECT_EQ(at(53, 5), clWhite);
  bar->SetPosition(50);
  paint();
  EXPECT_EQ(at(2, 5), clWhite) << "nothing filled at Min";
}

TEST(FlatPanel, FrameCaptionAndTransparency) {
  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(60, 60, 300, 200);
  auto* back = new PatternPanel(form);
  back->SetParent(form);
  back->SetBounds(0, 0, 300, 200);
  auto* panel = new TFlatPanel(form);
  panel->SetParent(back);
  panel->SetBounds(10, 10, 100, 40);
  panel->SetParentColor(false);
  panel->SetColor(clWhite);
  panel->SetColorHighLight(clRed);
  panel->SetColorShadow(clBlue);
  form->Show();
  Pump();
  auto shot = vcltest::PaintToBitmap(panel);
  // The highlight colour owns the left and top edges with both left corners; the shadow colour has
  // the right and bottom edges, including the top right corner.
  EXPECT_EQ(shot->Pixel(0, 0), clRed);
  EXPECT_EQ(shot->Pixel(0, 39), clRed);
  EXPECT_EQ(shot->Pixel(99, 0), clBlue);
  EXPECT_EQ(shot->Pixel(50, 39), clBlue);
  EXPECT_EQ(shot->Pixel(15, 15), clWhite);
  // The panel sits at (10, 10) on the pattern, so its pixel (50, 20) shows the pattern's (60, 30),
  // outside the yellow square.
  panel->SetTransparent(true);
  shot = vcltest::PaintToBitmap(panel);
  EXPECT_EQ(shot->Pixel(15, 15), clYellow) << "the form's drawing at (25, 25)";
  EXPECT_EQ(shot->Pixel(50, 20), clTeal);
  EXPECT_EQ(GetPropValue(panel, "ColorShadow").AsInteger(), clBlue);
  delete form;
}

TEST(FlatHint, PlacementOnFakeMonitors) {
  // One monitor as large as the real screen and without a taskbar, so the expected places depend
  // on the screen size alone.
  vcltest::InstallMonitors({vcltest::MakeMonitor(0, Rect(0, 0, Screen->Width(), Screen->Height()), 0, true)});
  const int W = Screen->Width(), H = Screen->Height();
  // The hint opens towards the middle of the monitor. The quadrant tells where it lies from the
  // mouse: 0 below left, 1 below right, 2 above left, 3 above right. The distance is 5 pixels, but
  // 12 in quadrant 1, where the pointer's own shape extends.
  struct {
    TPoint mouse;
    int quadrant;
    TPoint topLeft;
  } cases[] = {
      {{100, 100}, 1, {112, 112}},
      {{W - 300, 100}, 0, {W - 300 - 5 - 80, 105}},
      {{W - 300, H - 200}, 2, {W - 300 - 5 - 80, H - 200 - 5 - 30}},
      {{100, H - 200}, 3, {105, H - 200 - 5 - 30}},
      {{W - 10, 5}, 0, {W - 10 - 5 - 80, 10}},
      {{W / 2 - 20, 100}, 1, {W - 80, 112}},  // would end right of the monitor: moved left
      {{2, H - 10}, 3, {7, H - 10 - 5 - 30}},
  };
  for (auto c : cases) {
    int q = -1;
    // Hints are 80 x 30, except in the case at W / 2 - 20, which asks for the full monitor width.
    // Starting 12 right of the mouse it would run far past W, so its right edge is compared
    // instead of the table's corner.
    TRect r = TFlatHintWindow::PlaceHint(c.mouse, c.mouse.x == W / 2 - 20 ? W : 80, 30, q);
    EXPECT_EQ(q, c.quadrant) << c.mouse.x << "," << c.mouse.y;
    if (c.mouse.x == W / 2 - 20) {
      EXPECT_EQ(r.right, W) << "kept inside the monitor";
      continue;
    }
    EXPECT_EQ(r.left, c.topLeft.x) << c.mouse.x << "," << c.mouse.y;
    EXPECT_EQ(r.top, c.topLeft.y) << c.mouse.x << "," << c.mouse.y;
  }
  vcltest::RestoreMonitors();
}

TEST(FlatHint, RoutingPausesAndTheHintWindowClass) {
  auto* form = NewForm<TForm>(nullptr);
  // Must come before the first TFlatHint is made, as creating one makes it the hint that is found.
  EXPECT_EQ(TFlatHintWindow::FindFlatHint(), nullptr) << "no flat hint: no hint";
  auto* first = new TFlatHint(form);
  EXPECT_EQ(TFlatHintWindow::FindFlatHint(), first);
  EXPECT_EQ(Application->HintShortPause(), 50);
  EXPECT_EQ(Application->HintPause(), 500);
  EXPECT_EQ(Application->HintHidePause(), 5000);
  auto* window = HintWindowClass(nullptr);
  EXPECT_EQ(window->ClassName(), "TFlatHintWindow");
  const std::vector<AnsiString> ancestry = ClassAncestry("TFlatHintWindow");
  ASSERT_GE(ancestry.size(), 2u);
  EXPECT_EQ(ancestry[1], "THintWindow");
  EXPECT_TRUE(InheritsFrom(window, "THintWindow"));
  delete window;
  // Without an owner, so the test can delete it on its own while first lives on until the form
  // goes.
  auto* second = new TFlatHint(nullptr);
  std::vector<int> calls;
  first->OnShowHint = [&](AnsiString&, bool&, THintInfo&) { calls.push_back(1); };
  second->OnShowHint = [&](AnsiString&, bool&, THintInfo&) { calls.push_back(2); };
  AnsiString text = "x";
  bool can = true;
  THintInfo info;
  // Of three equal calls, the first reaches the hint created last, the second falls back to first
  // after second is deleted, and the third finds neither, which gives {2, 1}.
  Application->OnShowHint(text, can, info);
  delete second;
  Application->OnShowHint(text, can, info);  // a freed component is never called
  delete form;
  Application->OnShowHint(text, can, info);
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
  EXPECT_EQ(TFlatHint::ShowHintTarget(), nullptr);
}

TEST(FlatHint, WindowWrapsAtMaxWidthAndPaintsTheStrip) {
  auto* form = NewForm<TForm>(nullptr);
  auto* hint = new TFlatHint(form);
  hint->SetMaxHintWidth(122);
  hint->SetColorArrowBackground(clRed);
  hint->Font()->SetName("Tahoma");
  hint->Font()->SetSize(8);
  auto* window = new TFlatHintWindow(nullptr);
  SetCursorPos(40, 40);
  window->ActivateHint(Rect(0, 0, 0, 0),
                       "Ein langer Hinweis, der umbrochen werden muss, weil er nicht passt");
  Pump();
  EXPECT_LE(window->Width(), 122);
  EXPECT_GT(window->Height(), 2 * 13) << "wrapped onto several lines";
  TBitmap shot(window->Width(), window->Height());
  window->PaintTo(shot.Canvas()->Handle(), 0, 0);
  GdiFlush();
  // In quadrants 1 and 3 the hint lies right of the mouse and its strip is on the left side,
  // facing the mouse; otherwise it is on the right. The test accepts either.
  const bool left = window->Quadrant() == 1 || window->Quadrant() == 3;
  const int stripX = left ? 8 : window->Width() - 2;
  EXPECT_EQ(shot.Pixel(stripX, window->Height() / 2), clRed);
  EXPECT_EQ(shot.Pixel(0, 0), clBlack) << "border";
  delete window;
  delete form;
}

class CheckBoxTest : public FlatControlsTest {
 protected:
  void SetUp() override {
    FlatControlsTest::SetUp();
    box_ = new TsCheckBox(form_);
    box_->SetParent(form_);
    box_->SetBounds(20, 20, 120, 20);
    box_->SetCaption("&Glas");
    box_->OnClick = [this](TObject*) { ++clicks_; };
  }
  TsCheckBox* box_ = nullptr;
  int clicks_ = 0;
};

TEST_F(CheckBoxTest, TogglingSettingAndTheMouse) {
  form_->Show();
  Pump();
  box_->SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  // With grey allowed, a click steps from unchecked to grey, then checked, then back to unchecked.
  for (int i = 0; i < 3; ++i) {
    vcltest::Click(box_->Handle(), 5, 5);
    seen.push_back(box_->State());
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  EXPECT_EQ(clicks_, 3);
  box_->SetChecked(true);
  EXPECT_EQ(clicks_, 3) << "setting Checked raises no OnClick";
  box_->SetState(cbGrayed);
  box_->SetChecked(false);
  EXPECT_EQ(box_->State(), cbUnchecked) << "a grey box set to unchecked is unchecked";
  // Each message is pumped by itself so that Pressed can be read in between. The box is 120 wide,
  // so x 300 is outside: dragging there lifts the pressed look.
  HWND h = box_->Handle();
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  Pump();
  EXPECT_TRUE(box_->Pressed());
  PostMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 5));
  Pump();
  EXPECT_FALSE(box_->Pressed());
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
  Pump();
  EXPECT_EQ(box_->State(), cbUnchecked) << "released outside: unchanged";
}

TEST_F(CheckBoxTest, SpaceAcceleratorAndKeyUp) {
  int keyUps = 0;
  box_->OnKeyUp = [&](TObject*, Word&, TShiftState) { ++keyUps; };
  form_->Show();
  Pump();
  box_->SetFocus();
  Pump();
  vcltest::PressKey(box_->Handle(), VK_SPACE);
  EXPECT_TRUE(box_->Checked());
  EXPECT_GT(keyUps, 0) << "key releases reach OnKeyUp";
  // The ampersand in the caption makes G the accelerator. It toggles the box back and counts as
  // the second click, after the space bar's.
  vcltest::PressAltKey(box_->Handle(), 'G');
  EXPECT_FALSE(box_->Checked());
  EXPECT_EQ(clicks_, 2);
}

TEST_F(CheckBoxTest, BoxPlacesCaptionCutAndAutoSize) {
  // The box is 12 x 12 and keeps 1 pixel from the edges of the 120 x 20 control: centred, its top
  // is (20 - 12) / 2 = 4; on the right, its left is 120 - 1 - 12 = 107.
  struct {
    TLeftRight side;
    sCtrls::TVerticalAlignment vertical;
    TRect box;
  } cases[] = {{taLeftJustify, sCtrls::vaCenter, Rect(1, 4, 13, 16)},
               {taLeftJustify, sCtrls::vaTop, Rect(1, 1, 13, 13)},
               {taRightJustify, sCtrls::vaBottom, Rect(107, 7, 119, 19)}};
  for (auto c : cases) {
    box_->SetAlignment(c.side);
    box_->SetVerticalAlignment(c.vertical);
    EXPECT_EQ(box_->BoxRect(), c.box);
  }
  box_->SetCaption(AnsiString(300, 'x'));
  EXPECT_EQ(box_->Caption().size(), 255u);
  box_->SetCaption("Wärmeschutz");
  box_->SetAlignment(taRightJustify);
  box_->SetButtonLike(true);
  const int right = box_->Left() + box_->Width();
  box_->SetAutoSize(true);
  // Serves only as a canvas for measuring text in the box's font; its own size does not matter.
  TBitmap measure(10, 10);
  measure.Canvas()->SetFont(*box_->Font());
  const SIZE text = measure.Canvas()->TextExtent("Wärmeschutz");
  EXPECT_EQ(box_->Width(), text.cx + 24);
  EXPECT_EQ(box_->Height(), text.cy + 3);
  EXPECT_EQ(box_->Left() + box_->Width(), right) << "the right edge stays";
  // Still set from the last case of the loop.
  EXPECT_EQ(GetEnumProp(box_, "VerticalAlignment"), "vaBottom");
}

TEST(TransparentCheckBox, ShowsThePanelsDrawingAndRepaintsOnlyTheBox) {
  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(60, 60, 300, 200);
  auto* back = new PatternPanel(form);
  back->SetParent(form);
  back->SetBounds(0, 0, 300, 200);
  auto* box = new TsCheckBox(form);
  box->SetParent(back);
  // At (10, 15) on the pattern, pixel (15, 10) falls on (25, 25) inside the yellow square, and
  // (80, 15) on (90, 30) outside it.
  box->SetBounds(10, 15, 100, 20);
  box->SetButtonLike(false);
  box->SetTransparentMode(sCtrls::tmTransparent);
  form->Show();
  Pump();
  // Painted as the window paints itself (as a copy it paints nothing: that is the snapshot's way).
  TBitmap shot(box->Width(), box->Height());
  box->Perform(WM_PAINT, reinterpret_cast<WPARAM>(shot.Canvas()->Handle()), 0);
  GdiFlush();
  EXPECT_EQ(shot.Pixel(15, 10), clYellow) << "the parent's drawing shows through the caption area";
  EXPECT_EQ(shot.Pixel(80, 15), clTeal);
  box->SetChecked(true);
  // The repaint happens while messages are pumped, so LastPaintArea is read only afterwards.
  Pump();
  EXPECT_EQ(RectWidth(box->LastPaintArea()), 16) << "only the box's strip was painted";
  box->SetCaption("Neu");
  Pump();
  // The box's strip covers x 0 to 15, so the caption area begins at 16.
  EXPECT_EQ(box->LastPaintArea().left, 16) << "only the caption";
  delete form;
}

}  // namespace
