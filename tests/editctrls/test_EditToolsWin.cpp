// The windowed edit tools, the markup on a canvas and the resources of the edit controls.
#include <gtest/gtest.h>

#include "editctrls/UEditToolsWin.h"
#include "editctrls/UMarkupWin.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/Resources.h"

namespace {

using namespace vcltest;

// Looking up an id without a string gives an empty text and no exception, as 4711 shows. The glyph
// is checked by a few pixels that pin down its shape.
TEST(EditResources, StringsAndTheButtonGlyph) {
  EXPECT_EQ(LoadStr(65218), "00|%0:s00|%0:s0000");
  EXPECT_EQ(LoadStr(65219), "00|%0:s00|%0:s0000|a| 00|%1:s00|%1:s00");
  EXPECT_EQ(LoadStr(4711), "");
  TBitmap glyph;
  glyph.LoadFromResourceName(GetModuleHandleW(nullptr), "I_BTNPOPUP");
  // ASSERT, because the pixels read below lie inside the bitmap only at this size.
  ASSERT_EQ(glyph.Width(), 11);
  ASSERT_EQ(glyph.Height(), 12);
  // The bottom-left pixel serves as the background, so the checks hold for whatever colour the
  // picture uses there. The left side of the triangle runs from (2, 4) to the tip at (5, 7), one
  // column per row.
  const TColor background = glyph.Pixel(0, 11);
  EXPECT_EQ(glyph.Pixel(5, 7), clBlack);  // the tip of the triangle
  EXPECT_EQ(glyph.Pixel(2, 4), clBlack);
  EXPECT_EQ(glyph.Pixel(1, 4), background);
  EXPECT_EQ(glyph.Pixel(5, 8), background);
}

TEST(PopupPlacement, KeepsPopupsOnTheNearestWorkArea) {
  // Two monitors side by side: the first loses 40 pixels at the bottom to its taskbar, so its work
  // area ends at 560; the second keeps its full height of 600.
  InstallMonitors(
      {MakeMonitor(0, Rect(0, 0, 800, 600), 40, true), MakeMonitor(1, Rect(800, 0, 1600, 600), 0, false)});
  struct Case {
    TPoint pos;
    int w, h;
    TPoint expected;
    // 1 when the popup went up from the bottom edge, 2 when it went left from the right edge, 3
    // for both. Being pushed in from the top or left edge counts as 0.
    int result;
  } cases[] = {
      {{100, 100}, 50, 50, {100, 100}, 0},
      {{100, -20}, 50, 50, {100, 0}, 0},              // raised to the top
      {{100, 540}, 50, 50, {100, 560 - 50 - 30}, 1},  // above the taskbar, flipped by 30
      {{-30, 100}, 50, 50, {0, 100}, 0},
      {{1580, 100}, 50, 50, {1600 - 50 - 20, 100}, 2},  // nearest monitor: the second
      {{1580, 590}, 50, 50, {1600 - 50 - 20, 600 - 50 - 30}, 3},
  };
  for (const auto& c : cases) {
    // The call moves the point in place, so it works on a copy and the case keeps its start for
    // the messages.
    TPoint p = c.pos;
    // The offset (20, 30) is taken off only at the right and bottom edges. For (1580, 590): 1580 +
    // 50 passes 1600, giving 1530, and 590 + 50 passes 600, giving 520; result 3.
    EXPECT_EQ(KeepPopupOnDesktop(p, c.w, c.h, Point(20, 30)), c.result) << c.pos.x << "," << c.pos.y;
    EXPECT_EQ(p, c.expected) << c.pos.x << "," << c.pos.y;
  }
  TRect owner = Rect(0, 0, 200, 200);  // the caller's desktop wins
  TPoint p{190, 10};
  // On the first monitor (190, 10) would fit unchanged with result 0. Against the passed rectangle
  // 190 + 50 passes 200, so x becomes 150.
  EXPECT_EQ(KeepPopupOnDesktop(p, 50, 50, Point(0, 0), &owner), 2);
  EXPECT_EQ(p, Point(150, 10));
  // The checks above are EXPECTs, so a failed one still gets here and the made-up monitors do not
  // stay for later tests.
  RestoreMonitors();
}

// Gives the arrow tests a shown form without a border, so its client area starts at the window's
// corner. The arrows' windows are owned by the form's window, and Windows destroys owned windows
// with their owner; the tests therefore delete none.
class ArrowTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(50, 60, 300, 200);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  TForm* form_;
};

TEST_F(ArrowTest, ArrowsAreShapedPopupsOwnedByTheirControl) {
  // Must start as null: CreateDropArrows fills the empty places and leaves a pointer that is
  // already set, as the second call below checks.
  TArrowWindow* arrows[4] = {nullptr, nullptr, nullptr, nullptr};
  CreateDropArrows(arrows, form_);
  for (Byte d = 0; d < 4; ++d) {
    ASSERT_NE(arrows[d], nullptr);
    EXPECT_EQ(arrows[d]->Direction(), d);
    EXPECT_FALSE(arrows[d]->Visible());
    HWND h = arrows[d]->Handle();
    // Both bits are masked to prove a popup that is not a child: a child would be clipped to the
    // form, while arrows reach beyond their target.
    EXPECT_EQ(GetWindowLongW(h, GWL_STYLE) & (WS_POPUP | WS_CHILD), WS_POPUP);
    EXPECT_EQ(GetWindow(h, GW_OWNER), form_->Handle());
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist, and returns ERROR for a window
    // without one. The copy belongs to the test, which deletes it below.
    ASSERT_NE(GetWindowRgn(h, got), ERROR);
    std::vector<TPoint> pts = TArrowWindow::ArrowPolygon(d);
    // The count is fixed, so ArrowPolygon has to return at least seven points, or this reads past
    // the vector.
    HRGN want = CreatePolygonRgn(pts.data(), 7, WINDING);
    EXPECT_TRUE(EqualRgn(got, want)) << int(d);
    DeleteObject(got);
    DeleteObject(want);
  }
  TArrowWindow* first = arrows[0];
  CreateDropArrows(arrows, form_);  // existing arrows stay
  EXPECT_EQ(arrows[0], first);
}

// MoveDropArrows is a toggle: a call on a record not shown shows the arrows, the next one hides
// them. The order of the calls below depends on that state.
TEST_F(ArrowTest, MoveDropArrowsShowsThenHides) {
  TDropArrowInfo info;
  CreateDropArrows(info.Arrows, form_);
  info.Control = form_;
  info.TargetRect = Rect(40, 20, 100, 40);
  info.Orientation = 1;
  info.FromIndex = 1;
  info.ToIndex = 3;
  int hides = 0, shows = 0;
  info.OnHideDragImage = [&] { ++hides; };
  info.OnShowDragImage = [&] { ++shows; };
  info.HideDragImage = true;
  MoveDropArrows(info);
  EXPECT_TRUE(info.Shown);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(shows, 1);
  // Row: band from 8 left to 8 right of the rectangle, 4 around the middle, grown by 1.
  const TPoint o = form_->ClientToScreen(Point(0, 0));
  EXPECT_TRUE(info.Arrows[2]->Visible());
  EXPECT_TRUE(info.Arrows[3]->Visible());
  EXPECT_FALSE(info.Arrows[0]->Visible());
  TRect r2, r3;
  GetWindowRect(info.Arrows[2]->Handle(), &r2);
  GetWindowRect(info.Arrows[3]->Handle(), &r3);
  // Left edge 40 - 8 - 1 = 31, top 30 - 4 - 1 = 25, where 30 is the middle of 20 to 40.
  EXPECT_EQ(Point(r2.left, r2.top), Point(o.x + 40 - 9, o.y + 30 - 5));
  // The band ends at 100 + 8 + 1 = 109; the arrow is 10 wide and sits flush with that end, so it
  // starts at 99.
  EXPECT_EQ(Point(r3.left, r3.top), Point(o.x + 100 + 9 - 10, o.y + 30 - 5));
  MoveDropArrows(info);  // the same record again hides
  EXPECT_FALSE(info.Shown);
  EXPECT_FALSE(info.Arrows[2]->Visible());
  // Column behind the target (0 < From < To): the line at the right edge.
  info.Orientation = 2;
  MoveDropArrows(info);
  ASSERT_TRUE(info.Shown);
  TRect r1, r0;
  GetWindowRect(info.Arrows[1]->Handle(), &r1);
  GetWindowRect(info.Arrows[0]->Handle(), &r0);
  // A column uses arrows 1 and 0 instead of 2 and 3. The band is centred on x = 100, so it starts
  // at 95, and reaches 9 above the target, to 11.
  EXPECT_EQ(Point(r1.left, r1.top), Point(o.x + 100 - 5, o.y + 20 - 9));
  EXPECT_EQ(Point(r0.left, r0.top), Point(o.x + 100 - 5, o.y + 40 + 9 - 10));
  // Hides again, so that the next calls start from a record not shown and could show something.
  MoveDropArrows(info);
  // Nothing to show: the target is the dragged item, or no orientation.
  info.ToIndex = info.FromIndex;
  MoveDropArrows(info);
  EXPECT_FALSE(info.Shown);
  // Different from FromIndex again, so that only the missing orientation can keep the arrows away.
  info.ToIndex = 5;
  info.Orientation = 0;
  MoveDropArrows(info);
  EXPECT_FALSE(info.Shown);
  // A drag image far from the band is no longer hidden, for good.
  TDragImageList images(nullptr);
  TBitmap pic(16, 16);
  images.SetSize(16, 16);
  images.Add(&pic);
  images.SetDragImage(0, 0, 0);
  // The image covers 250 to 266 by 150 to 166 in the form, clear of the row's band of 31 to 109 by
  // 25 to 35.
  ASSERT_TRUE(images.BeginDrag(o.x + 250, o.y + 150));
  info.DragImages = &images;
  info.HideDragImage = true;
  info.Orientation = 1;
  hides = shows = 0;
  MoveDropArrows(info);
  EXPECT_TRUE(info.Shown);
  EXPECT_FALSE(info.HideDragImage);
  EXPECT_EQ(hides + shows, 0);
  // One that touches the band stays hidden around the move.
  MoveDropArrows(info);
  // Now it covers 45 to 61 by 28 to 44 and overlaps the band.
  images.DragMove(o.x + 45, o.y + 28);
  // Set again because the earlier move cleared it. The hiding call before this ran with it off, so
  // the counters are still 0.
  info.HideDragImage = true;
  MoveDropArrows(info);
  EXPECT_TRUE(info.HideDragImage);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(shows, 1);
  images.EndDrag();
}

TEST(Painters, DragFrameTwiceRestoresTheBitmap) {
  TBitmap b(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) b.SetPixel(x, y, RGB(x * 4, y * 6, (x ^ y) & 0xFF));
  TBitmap before;
  before.Assign(&b);
  TRect a = Rect(5, 5, 40, 30), c = Rect(10, 8, 50, 35);
  // No old rectangle means a first draw, no new one a plain erase. Erasing is drawing again, so
  // the drawing has to be its own inverse.
  DrawDragFrame(b.Canvas()->Handle(), nullptr, &a, 3);
  // GDI may batch its calls; without the flush the pixels could be read before the drawing has
  // reached the bitmap.
  GdiFlush();
  EXPECT_NE(b.Pixel(6, 6), before.Pixel(6, 6));
  EXPECT_EQ(b.Pixel(20, 20), before.Pixel(20, 20));     // inside the frame: untouched
  DrawDragFrame(b.Canvas()->Handle(), &a, &c, 3);       // moved
  DrawDragFrame(b.Canvas()->Handle(), &c, nullptr, 3);  // erased
  GdiFlush();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
}

TEST(Painters, GradientBands) {
  TBitmap b(10, 40);
  GradientFill(b.Canvas(), clWhite, clBlack, false, Rect(0, 0, 10, 40), 4);
  GdiFlush();
  // Band i: 255 - round(i * 255 / 4), from round(i * 10), 11 pixels high (overlapping).
  EXPECT_EQ(b.Pixel(5, 0), RGB(255, 255, 255));
  EXPECT_EQ(b.Pixel(5, 9), RGB(255, 255, 255));
  // Row 10 is also the last row of band 0, so the bands must be painted in order for the later one
  // to win. 255 - round(63.75) = 191.
  EXPECT_EQ(b.Pixel(5, 10), RGB(191, 191, 191));
  EXPECT_EQ(b.Pixel(5, 25), RGB(127, 127, 127));  // 255 + round(-127.5)
  // The last band is i = 3, 255 - round(191.25) = 64: the end colour itself is not reached.
  EXPECT_EQ(b.Pixel(5, 39), RGB(64, 64, 64));
  TBitmap h(20, 2);
  GradientFill(h.Canvas(), clRed, clBlue, true, Rect(0, 0, 20, 2), 0);  // 0 steps count as 1
  GdiFlush();
  EXPECT_EQ(h.Pixel(19, 1), clRed);
  TBitmap line(1, 10);  // one pixel wide and vertical: lines
  GradientFill(line.Canvas(), clBlack, clWhite, false, Rect(0, 0, 1, 10), 2);
  GdiFlush();
  EXPECT_EQ(line.Pixel(0, 0), clBlack);
  // The second of two bands starts at row 5 with 0 + round(127.5) = 128; the falling gradient
  // above gives 127 at its half.
  EXPECT_EQ(line.Pixel(0, 7), RGB(128, 128, 128));
}

TEST(Painters, ButtonFrameEdges) {
  auto frame = [](int style, int state, TColor color) {
    auto b = std::make_unique<TBitmap>(20, 20);
    // Lime is used by no frame here, so a pixel still lime was not painted.
    b->Canvas()->Brush()->SetColor(clLime);
    b->Canvas()->FillRect(Rect(0, 0, 20, 20));
    DrawButtonFrame(b->Canvas(), Rect(2, 2, 18, 18), style, color, state);
    GdiFlush();
    return b;
  };
  // Resolved to plain RGB, since a pixel read back never holds a system colour index.
  const TColor light = static_cast<TColor>(ColorToRGB(clBtnHighlight)),
               shadow = static_cast<TColor>(ColorToRGB(clBtnShadow));
  auto up = frame(1, 0, clSilver);
  EXPECT_EQ(up->Pixel(2, 10), light);
  EXPECT_EQ(up->Pixel(17, 10), shadow);
  auto down = frame(1, 1, clSilver);
  EXPECT_EQ(down->Pixel(2, 10), shadow);
  EXPECT_EQ(down->Pixel(17, 10), light);
  // Style 3 at rest draws its edge one pixel further in, so column 2 keeps the background.
  auto shrunk = frame(3, 0, clSilver);
  EXPECT_EQ(shrunk->Pixel(2, 10), clLime);
  EXPECT_EQ(shrunk->Pixel(3, 10), light);
  auto solid = frame(2, 0, clSilver);
  EXPECT_EQ(solid->Pixel(2, 10), clSilver);
  EXPECT_EQ(solid->Pixel(18, 10), clGray);  // just outside the right side
  EXPECT_EQ(solid->Pixel(10, 1), clGray);   // and the top
  EXPECT_EQ(solid->Pixel(1, 10), clLime);   // not the left
  // The outer line depends on the face colour: grey around silver, silver around navy.
  auto other = frame(2, 0, clNavy);
  EXPECT_EQ(other->Pixel(10, 18), clSilver);
}

TEST(MarkupOnCanvas, MeasureAndDrawAgreeAndBoldIsMeasuredBold) {
  TBitmap b(200, 60);
  TCanvas* c = b.Canvas();
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(8);
  TPoint plain, bold, drawn;
  DrawMarkupText(c, "OK", Rect(0, 0, 200, 60), plain, nullptr, DT_LEFT, false);
  DrawMarkupText(c, "/bOK", Rect(0, 0, 200, 60), bold, nullptr, DT_LEFT, false);
  EXPECT_GT(bold.x, plain.x);
  EXPECT_TRUE(c->Font()->Style().Contains(fsBold));  // left as the codes set it
  // The codes leave their font on the canvas; without this the next measuring would start in bold.
  c->Font()->SetStyle({});
  // Measuring never draws, also with lines and images.
  TBitmap before;
  before.Assign(&b);
  TPoint m;
  const AnsiString text = "/l{clRed}ab/im{I_BTNPOPUP}/#/s{+4}cd/c{clBlue}e";
  DrawMarkupText(c, text, Rect(2, 2, 200, 60), m, nullptr, DT_LEFT, false);
  GdiFlush();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y));
  // Size and colour go back to where the measuring began, or the first letters would be drawn in
  // the size it left and the extents would differ.
  c->Font()->SetSize(8);
  c->Font()->SetColor(clBlack);
  DrawMarkupText(c, text, Rect(2, 2, 200, 60), drawn, nullptr, DT_LEFT, true);
  EXPECT_EQ(drawn, m);
  GdiFlush();
  EXPECT_EQ(b.Pixel(150, 2), clRed);  // the line to the right edge
}

TEST(MarkupOnCanvas, WordBreakWrapsInANarrowRectangle) {
  TBitmap b(120, 200);
  TCanvas* c = b.Canvas();
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(8);
  const AnsiString text = "/bHinweis:/b0 ein Text mit mehreren Worten im schmalen Ballon";
  TPoint one, wrapped, drawn;
  DrawMarkupText(c, text, Rect(0, 0, 32000, 32000), one, nullptr, DT_END_ELLIPSIS, false);
  c->Font()->SetStyle({});
  // A capital and a descender give the height of one line; drawn is only borrowed here.
  DrawMarkupText(c, "Wg", Rect(0, 0, 32000, 32000), drawn, nullptr, DT_END_ELLIPSIS, false);
  const int lineHeight = drawn.y;
  // Makes the checks below meaningful: more than 200 pixels of text need at least three lines in a
  // width of 100, and half of one.x is then over 100.
  ASSERT_GT(one.x, 200);
  EXPECT_EQ(one.y, lineHeight);
  DrawMarkupText(c, text, Rect(0, 0, 100, 500), wrapped, nullptr, DT_END_ELLIPSIS | DT_WORDBREAK, false);
  c->Font()->SetStyle({});
  EXPECT_LT(wrapped.x, one.x / 2);
  EXPECT_GE(wrapped.y, 3 * lineHeight);  // several lines
  // Drawing wraps alike: ink below the first line, none right of the rectangle.
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 120, 200));
  c->Font()->SetColor(clBlack);
  DrawMarkupText(c, text, Rect(0, 0, 100, 500), drawn, nullptr, DT_END_ELLIPSIS | DT_WORDBREAK, true);
  EXPECT_EQ(drawn, wrapped);
  GdiFlush();
  auto inked = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (b.Pixel(x, y) != clWhite) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, lineHeight + 1, 100, wrapped.y));
  // The bitmap is 20 pixels wider than the rectangle, so text running over would show there.
  EXPECT_FALSE(inked(100, 0, 120, 200));
}

TEST(GlyphEffectsOnBitmaps, RecolorAndBlendTake24Bits) {
  TBitmap src(2, 1);
  src.SetPixel(0, 0, clWhite);
  src.SetPixel(1, 0, RGB(100, 0, 0));
  TBitmap dest;
  // The empty destination takes its size and 24-bit format from the call.
  RecolorGlyph(&src, &dest, 0, 0xFFFFFF);
  EXPECT_EQ(dest.PixelFormat(), pf24bit);
  EXPECT_EQ(dest.Width(), 2);
  EXPECT_EQ(dest.Pixel(0, 0), clWhite);
  EXPECT_EQ(dest.Pixel(1, 0), RGB(120, 120, 120));
  TBitmap black(3, 2);
  black.Canvas()->Brush()->SetColor(clBlack);
  black.Canvas()->FillRect(Rect(0, 0, 3, 2));
  // 40 works as a percentage: black moved 40% towards white is 255 * 40 / 100 = 102. The
  // destination grows from 2 by 1 to the source's 3 by 2.
  BlendGlyph(&black, nullptr, &dest, clWhite, 40);
  EXPECT_EQ(dest.Width(), 3);
  EXPECT_EQ(dest.Pixel(2, 1), RGB(102, 102, 102));
  // Source and destination are the same bitmap, so the source must be read before it is resized or
  // overwritten.
  RecolorGlyph(&black, &black, 3, 0xFFFFFF);  // in place
  EXPECT_EQ(black.Pixel(1, 1), clWhite);
}

TEST(GlyphEffectsOnBitmaps, TransparentDrawsLeaveTheKeyOut) {
  TBitmap sprite(2, 2);
  sprite.Canvas()->Brush()->SetColor(clFuchsia);
  sprite.Canvas()->FillRect(Rect(0, 0, 2, 2));
  sprite.SetPixel(1, 0, clBlue);
  auto onGreen = [] {
    auto b = std::make_unique<TBitmap>(8, 8);
    b->Canvas()->Brush()->SetColor(clLime);
    b->Canvas()->FillRect(Rect(0, 0, 8, 8));
    return b;
  };
  auto d = onGreen();
  // Here 0xFFFFFF does not mean white: the key is the sprite's pixel (0, 1), fuchsia, so only the
  // blue one is drawn, at (3, 2).
  DrawTransparentBitmap(d->Canvas()->Handle(), &sprite, Rect(2, 2, 8, 8), 0xFFFFFF,
                        false);  // key: bottom-left
  GdiFlush();
  EXPECT_EQ(d->Pixel(3, 2), clBlue);
  EXPECT_EQ(d->Pixel(2, 2), clLime);
  EXPECT_EQ(d->Pixel(5, 5), clLime);  // its own size only
  auto s = onGreen();
  // 2 by 2 onto 8 by 8 makes each sprite pixel a 4 by 4 block: (6, 1) falls in the blue one, left
  // out, and (1, 6) in a fuchsia one, drawn.
  DrawTransparentBitmap(s->Canvas()->Handle(), &sprite, Rect(0, 0, 8, 8), clBlue,
                        true);  // stretched, blue left out
  GdiFlush();
  EXPECT_EQ(s->Pixel(6, 1), clLime);
  EXPECT_EQ(s->Pixel(1, 6), clFuchsia);
}

}  // namespace
