// Drawing utilities of the Flat controls and the effect bitmap on real device contexts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "look/FlatUtilitys.h"
#include "look/PatternPanel.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/HSLUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

TEST(FlatUtilitys, DrawFrame3DPixelsForWidthsOneAndTwo) {
  // Width 2 must colour the inner ring as well, and width 1 must leave it white.
  for (int width : {1, 2}) {
    TBitmap b(8, 6);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, 8, 6));
    DrawFrame3D(b.Canvas(), Rect(0, 0, 8, 6), clRed, width, clBlue);
    // GDI may hold drawing calls back in a batch. The flush completes them before the pixels are
    // read.
    GdiFlush();
    for (int ring = 0; ring < 2; ++ring) {
      // The right and bottom edges of a rectangle are exclusive, so the last column of 8 is 7 and
      // the last row of 6 is 5. Each ring lies one pixel further in.
      const int l = ring, t = ring, r = 7 - ring, btm = 5 - ring;
      const bool drawn = ring < width;
      auto expect = [&](TColor c) { return drawn ? c : clWhite; };
      EXPECT_EQ(b.Pixel(l, t), expect(clRed)) << width << " ring " << ring;
      EXPECT_EQ(b.Pixel(l, btm), expect(clRed)) << "bottom-left corner belongs to the top-left line";
      EXPECT_EQ(b.Pixel(r - 1, t), expect(clRed));
      EXPECT_EQ(b.Pixel(r, t), expect(clBlue)) << "top-right corner belongs to the bottom-right line";
      EXPECT_EQ(b.Pixel(r, btm), expect(clBlue));
      EXPECT_EQ(b.Pixel(l + 1, btm), expect(clBlue));
    }
    EXPECT_EQ(b.Pixel(3, 3), clWhite);
  }
}

TEST(FlatUtilitys, AdvancedColorSteps) {
  // With step 0 the second argument comes back unchanged, whatever the base colour and direction.
  EXPECT_EQ(AdvancedColor(clRed, 0x123456, 0, false), 0x123456);
  EXPECT_EQ(AdvancedColor(clRed, 0x123456, 0, true), 0x123456);
  // Darker gives luminosity + 10 - step, held between 0 and 240. Lighter gives luminosity + 10 +
  // step with an end at 100: black with step 20 comes to 30, while white with step 10 drops to
  // 100.
  struct {
    TColor base;
    int step;
    bool darker;
    int luminosity;
  } cases[] = {
      {clWhite, 5, true, 240},    // 240 + 10 - 5 would leave the scale: clamped
      {clWhite, 50, true, 200},   // 250 - 50
      {clWhite, 10, false, 100},  // the lighter path stops at 100
      {clBlack, 10, true, 0},     // 10 - 10
      {clBlack, 30, true, 0},     // stops at 0
      {clBlack, 20, false, 30},
  };
  for (auto c : cases) {
    int h, s, l;
    RGBtoHSLRange(AdvancedColor(c.base, clNone, c.step, c.darker), h, s, l);
    // The luminosity is read back from a colour with whole-number channels, and that rounding can
    // shift it by one.
    EXPECT_NEAR(l, c.luminosity, 1) << std::hex << c.base << std::dec << " step " << c.step;
  }
  EXPECT_EQ(AdvancedColor(clWhite, clNone, 5, true), clWhite);
  // clBtnFace is a system colour index and must be resolved before it can be shaded. Comparing
  // with the resolved colour keeps the test independent of the colours set on the machine.
  EXPECT_EQ(AdvancedColor(clBtnFace, 1, 10, true), AdvancedColor(ColorToRGB(clBtnFace), 1, 10, true));
}

TEST(FlatUtilitys, DisabledGlyphIsGreyAndLighter) {
  TBitmap glyph(3, 2);
  glyph.SetPixel(0, 0, clWhite);
  glyph.SetPixel(1, 0, clBlack);
  glyph.SetPixel(2, 0, clRed);
  glyph.SetPixel(0, 1, RGB(30, 60, 90));
  // The caller owns the returned bitmap. The source glyph is a separate object and stays with the
  // test.
  std::unique_ptr<TBitmap> disabled(CreateDisabledGlyph(&glyph));
  ASSERT_EQ(disabled->Width(), 3);
  ASSERT_EQ(disabled->Height(), 2);
  auto grey = [](int v) { return static_cast<TColor>(RGB(v, v, v)); };
  EXPECT_EQ(disabled->Pixel(0, 0), grey(255));
  EXPECT_EQ(disabled->Pixel(1, 0), grey(89));   // 0 + 90 x 255 div 256
  EXPECT_EQ(disabled->Pixel(2, 0), grey(144));  // 85 + 90 x 170 div 256
  // The grey value is the sum of the channel thirds, 10 + 20 + 30 = 60. Then 90 / 256 of the gap
  // to white is added: 90 * 195 / 256 = 68, which gives 128.
  EXPECT_EQ(disabled->Pixel(0, 1), grey(60 + 90 * 195 / 256));
}

TEST(FlatUtilitys, EffectBitmapSizesRowsAndWhiteFill) {
  TfcBitmap b;
  b.SetWidth(10);
  EXPECT_TRUE(b.Empty()) << "a width alone makes no image";
  EXPECT_EQ(b.Width(), 0);
  b.SetSize(10, 10);
  int changes = 0;
  // The handler is set after the first sizing, so the counter sees only the changes made from here
  // on.
  b.OnChange = [&](TObject*) { ++changes; };
  b.SetHeight(20);
  EXPECT_EQ(b.Width(), 10);
  EXPECT_EQ(b.Height(), 20);
  EXPECT_GT(changes, 0);
  // This pixel lies in the rows added by the growth from 10 to 20, which have to come up white.
  EXPECT_EQ(b.Pixel(9, 19), clWhite);
  changes = 0;
  b.SetHeight(20);
  EXPECT_EQ(changes, 0) << "an unchanged size does nothing";
  for (auto [w, row, pad] : {std::tuple{1, 4, 1}, {5, 16, 1}, {7, 24, 3}, {8, 24, 0}}) {
    b.SetSize(w, 3);
    EXPECT_EQ(b.RowSize(), row);
    EXPECT_EQ(b.Padding(), pad);
    EXPECT_EQ(b.ImageSize(), row * 3);
    // The difference is in bytes and positive: row 2 starts two full rows, padding included, after
    // row 0.
    EXPECT_EQ(b.Rows(2) - b.Rows(0), 2 * row);
  }
  // A zero width empties the image although its height was still 3.
  b.SetWidth(0);
  EXPECT_TRUE(b.Empty());
}

TEST(FlatUtilitys, EffectBitmapGivesBackThePixelFormatAndColourTable) {
  TBitmap source(3, 1);
  // The format is set before the pixel is written, so blue is stored as an entry of the 16-colour
  // table.
  source.SetPixelFormat(pf4bit);
  source.SetPixel(0, 0, clBlue);
  TfcBitmap b;
  b.LoadFromBitmap(&source);
  EXPECT_EQ(b.PixelFormat(), pf4bit);
  EXPECT_TRUE(b.SourceHadColorTable());
  EXPECT_EQ(b.Pixel(0, 0), clBlue);
  b.Invert();
  TBitmap back;
  // The effect bitmap remembers the format of its source, so saving turns the target back into a
  // 4-bit bitmap with a table of 16 entries.
  b.SaveToBitmap(&back);
  EXPECT_EQ(back.PixelFormat(), pf4bit);
  EXPECT_EQ(back.ColorTable().size(), 16u);
  EXPECT_EQ(back.Pixel(0, 0), clYellow) << "the inverse of blue, a colour of the table";
}

TEST(FlatUtilitys, EffectBitmapRoundTripsThroughBitmapStreamAndSavedCopy) {
  TBitmap source(5, 3);
  source.Canvas()->Brush()->SetColor(clBlue);
  source.Canvas()->FillRect(Rect(0, 0, 5, 3));
  // One odd pixel in the last corner would end up elsewhere if a copy mirrored the rows or
  // columns. Width 5 also gives rows that need padding.
  source.SetPixel(4, 2, clYellow);
  TfcBitmap b;
  b.LoadFromBitmap(&source);
  EXPECT_EQ(b.Pixel(0, 0), clBlue);
  EXPECT_EQ(b.Pixel(4, 2), clYellow);
  // The copy must be taken before Invert, since RestoreCopy brings back the pixels as they were at
  // this point.
  b.SaveCopy();
  b.Invert();
  EXPECT_EQ(b.Pixel(0, 0), clYellow);
  b.RestoreCopy();
  EXPECT_EQ(b.Pixel(0, 0), clBlue);

  TMemoryStream stream;
  b.SaveToStream(&stream);
  // Writing leaves the position at the end of the stream. Without the rewind there would be
  // nothing to load.
  stream.SetPosition(0);
  TfcBitmap loaded;
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(loaded.Width(), 5);
  EXPECT_EQ(loaded.Pixel(4, 2), clYellow);
  TBitmap back;
  loaded.SaveToBitmap(&back);
  EXPECT_EQ(back.Width(), 5);
  EXPECT_EQ(back.Pixel(4, 2), clYellow);
  TMemoryStream junk;
  // 30 bytes stay within the literal, which has 31 characters.
  junk.WriteBuffer("not a bitmap at all, not at all", 30);
  junk.SetPosition(0);
  // The failed load must also leave the earlier image in place, because loaded is drawn again
  // below and still has to show its yellow corner.
  EXPECT_THROW(loaded.LoadFromStream(&junk), Exception);

  // 10 x 6 is exactly twice 5 x 3, so each source pixel covers a 2 x 2 block and (9, 5) belongs to
  // source pixel (4, 2).
  TBitmap canvas(10, 6);
  loaded.SetTransparentColor(clBlue);
  canvas.Canvas()->Brush()->SetColor(clLime);
  canvas.Canvas()->FillRect(Rect(0, 0, 10, 6));
  loaded.StretchDraw(canvas.Canvas(), Rect(0, 0, 10, 6));
  GdiFlush();
  EXPECT_EQ(canvas.Pixel(0, 0), clLime) << "the transparent colour is left out";
  EXPECT_EQ(canvas.Pixel(9, 5), clYellow);
}

// Text sizes are measured, not assumed: the expected places follow from them.
TEST(FlatUtilitys, CalcButtonLayoutPlacesGlyphAndText) {
  TBitmap surface(200, 100);
  TCanvas* c = surface.Canvas();
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(8);
  TBitmap glyph(32, 16);  // two images of 16 x 16
  const SIZE text = c->TextExtent("Speichern");
  const int tw = text.cx, th = text.cy;
  const TRect client = Rect(10, 5, 110, 65);  // 100 x 60
  // glyph and textAt are relative to the corner of the client area, and the loop adds its offset
  // (10, 5). A margin of -1 centres the content, a spacing of -1 spreads the free room.
  struct Case {
    const char* name;
    TButtonLayout layout;
    int margin, spacing;
    bool withGlyph, withText, pressed;
    TPoint glyph;
    TPoint textAt;
  };
  // The + 1 rounds an odd remainder up: gy is (60 - 16 + 1) / 2 = 22. The 16 is the width of one
  // glyph image, not of the 32 pixel bitmap.
  const int gx = (100 - 16 + 1) / 2, gy = (60 - 16 + 1) / 2;
  const int txc = (100 - tw + 1) / 2, tyc = (60 - th + 1) / 2;
  // With a text height of 13, "top, evenly" has 60 - 16 - 13 = 31 pixels to spare and puts a
  // third, 10, above the glyph and again below it, so the text starts at 36. "bottom, margin 2,
  // spread" puts the glyph at 42, halves the 29 pixels left above it and starts the text at 42 -
  // 14 - 13 = 15. Pressed then adds 1 to each coordinate. In "glyph only" the spacing of 4 is
  // dropped, and the empty text sits right below the glyph.
  const Case cases[] = {
      {"left, centred",
       blGlyphLeft,
       -1,
       4,
       true,
       true,
       false,
       {(100 - 20 - tw + 1) / 2, gy},
       {(100 - 20 - tw + 1) / 2 + 20, tyc}},
      {"right, margin 3",
       blGlyphRight,
       3,
       2,
       true,
       true,
       false,
       {100 - 3 - 16, gy},
       {100 - 3 - 16 - 2 - tw, tyc}},
      {"top, evenly",
       blGlyphTop,
       -1,
       -1,
       true,
       true,
       false,
       {gx, (60 - 16 - th) / 3},
       {txc, 2 * ((60 - 16 - th) / 3) + 16}},
      {"bottom, margin 2, spread",
       blGlyphBottom,
       2,
       -1,
       true,
       true,
       true,
       {gx + 1, 60 - 2 - 16 + 1},
       {txc + 1, 60 - 2 - 16 - (60 - 2 - 16 - th) / 2 - th + 1}},
      {"text only, centred",
       blGlyphLeft,
       -1,
       4,
       false,
       true,
       false,
       {(100 - tw + 1) / 2, 30},
       {(100 - tw + 1) / 2, tyc}},
      {"glyph only",
       blGlyphTop,
       -1,
       4,
       true,
       false,
       false,
       {gx, (60 - 16 + 1) / 2},
       {50, (60 - 16 + 1) / 2 + 16}},
  };
  for (const Case& k : cases) {
    TPoint glyphPos;
    TRect textRect;
    // The 2 is the number of images in the glyph bitmap. A null glyph takes up no room.
    CalcButtonLayout(c, client, k.pressed ? Point(1, 1) : Point(0, 0), k.withText ? "Speichern" : "", 2,
                     k.withGlyph ? &glyph : nullptr, k.margin, k.spacing, k.layout, glyphPos, textRect);
    EXPECT_EQ(glyphPos.x, client.left + k.glyph.x) << k.name;
    EXPECT_EQ(glyphPos.y, client.top + k.glyph.y) << k.name;
    EXPECT_EQ(textRect.left, client.left + k.textAt.x) << k.name;
    EXPECT_EQ(textRect.top, client.top + k.textAt.y) << k.name;
    EXPECT_EQ(RectWidth(textRect), k.withText ? tw : 0) << k.name;
  }
  // A break tag in any case makes two lines.
  TPoint g;
  TRect two, one;
  // The two-line text is compared with the height of a single line in the same font, so no font
  // height has to be written down.
  CalcButtonLayout(c, client, Point(0, 0), "Alles<BR>Neu", 1, nullptr, -1, 4, blGlyphTop, g, two);
  CalcButtonLayout(c, client, Point(0, 0), "Alles Neu", 1, nullptr, -1, 4, blGlyphTop, g, one);
  EXPECT_EQ(RectHeight(two), 2 * RectHeight(one));
  EXPECT_EQ(BreakTagsToLines("a<br>b<Br>c"), "a\r\nb\r\nc");
}

TEST(FlatUtilitys, DrawParentImagePaintsTheParentUnderTheControl) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(0, 0, 300, 200);
  auto* panel = new PatternPanel(form);
  panel->back = clNavy;
  // The square is given in panel coordinates. The child starts at (30, 10), so in the child's
  // picture it covers (10, 10) up to, but not including, (30, 20).
  panel->squareRect = Rect(40, 20, 60, 30);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 100);
  auto* child = new TPanel(form);
  child->SetParent(panel);
  child->SetBounds(30, 10, 50, 40);
  form->Show();
  // Pending window messages are handled first, so that the controls are shown before the parent is
  // painted into the bitmap.
  vcltest::Pump();
  TBitmap shot(50, 40);
  // White occurs in neither expected colour, so a spot the parent did not paint cannot pass.
  shot.Canvas()->Brush()->SetColor(clWhite);
  shot.Canvas()->FillRect(Rect(0, 0, 50, 40));
  DrawParentImage(child, shot.Canvas());
  GdiFlush();
  EXPECT_EQ(shot.Pixel(0, 0), clNavy);
  EXPECT_EQ(shot.Pixel(10, 10), clYellow);  // parent (40, 20)
  EXPECT_EQ(shot.Pixel(29, 19), clYellow);  // parent (59, 29)
  EXPECT_EQ(shot.Pixel(30, 20), clNavy);
  // The panel and its child were created with the form as owner and are deleted along with it.
  delete form;
}

}  // namespace
