/*
 * Exercises the drawing classes by painting into in-memory bitmaps and reading pixels back, so
 * results are judged by exact coordinates and colours rather than by calls made. A new or enlarged
 * bitmap starts white, and many checks use that white as proof that nothing was painted. Text is
 * judged by measurements, by font metrics and by the bounding box of its non-white pixels, since
 * glyph shapes are not fixed. Bitmap files are built in a memory stream from a small description
 * that a case can spoil in one respect. Two things reach beyond a single test: the process-wide
 * pixels-per-inch value, which has to be put back, and a file in the temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

// Columns of a bitmap row that are not the background colour.
struct Ink {
  // Inclusive bounds, with -1 meaning that nothing was found. FindInk sets all four at the first
  // hit, so testing left alone tells whether there is any ink.
  int left = -1, right = -1, top = -1, bottom = -1;
  bool Any() const { return left >= 0; }
};

// Returns the bounding box over the whole bitmap of the pixels that differ from the background.
// With no such pixel, all bounds stay at -1.
Ink FindInk(TBitmap& b, TColor background) {
  Ink ink;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != background) {
        // Columns need a comparison both ways because x starts again at 0 in each row. Rows come
        // in rising order, so the first hit is the top and the latest hit is the bottom.
        if (ink.left < 0 || x < ink.left) ink.left = x;
        if (x > ink.right) ink.right = x;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
      }
  return ink;
}

// A name is accepted in any case ("clblue"), and "$" introduces hexadecimal. System colours stay
// symbolic when parsed; ColorToRGB is the step that asks Windows for their current value. Red sits
// in the lowest byte, so clRed is 0x0000FF and clBlue 0xFF0000.
TEST(Colors, ResolveNamesNumbersAndSystemColors) {
  struct Case {
    const char* text;
    TColor color;
  } cases[] = {{"clRed", 0x0000FF}, {"clblue", 0xFF0000}, {"$0000FF00", 0x00FF00},
               {"255", 255},        {"clBtnFace", clBtnFace}, {"clInfoBk", clInfoBk}};
  for (const auto& c : cases) EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  EXPECT_THROW(StringToColor("Rot"), EConvertError);
  EXPECT_THROW(StringToColor("$XYZ"), EConvertError);
  // Names and numbers both round-trip.
  for (TColor c : {clRed, clBtnFace, TColor(0x123456), clNone})
    EXPECT_EQ(StringToColor(ColorToString(c)), c);
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clHighlight), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
}

TEST(Canvas, PrimitivesPaintTheirPixels) {
  TBitmap b(40, 40);
  TCanvas* c = b.Canvas();
  // The brush fills and also colours FrameRect, while the pen colours the outline of Rectangle and
  // the line. Each shape gets its own part of the bitmap, so a wrong tool or edge shows up as a
  // wrong colour at one point.
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 10, 10));
  c->Brush()->SetColor(clBlue);
  c->FrameRect(Rect(20, 0, 30, 10));
  c->Pen()->SetColor(clLime);
  // Clearing the style has to follow the last SetColor on this brush, because setting a colour
  // makes a clear brush solid again and Rectangle would then fill its inside.
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(0, 20, 10, 30);
  c->Pen()->SetColor(clBlack);
  c->MoveTo(20, 35);
  c->LineTo(35, 35);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(9, 9), clRed);
  EXPECT_EQ(b.Pixel(10, 10), clWhite);  // right and bottom edges are excluded
  EXPECT_EQ(b.Pixel(20, 5), clBlue);
  EXPECT_EQ(b.Pixel(25, 5), clWhite);  // a frame leaves the inside
  EXPECT_EQ(b.Pixel(0, 25), clLime);
  EXPECT_EQ(b.Pixel(5, 25), clWhite);  // clear brush: the inside stays
  EXPECT_EQ(b.Pixel(20, 35), clBlack);
  EXPECT_EQ(b.Pixel(34, 35), clBlack);
  EXPECT_EQ(b.Pixel(35, 35), clWhite);  // LineTo stops before its end point
  // The pen still moves to the end point although that pixel is not painted: the line covers x =
  // 20 to 34 and the position becomes 35.
  EXPECT_EQ(c->PenPos().x, 35);
}

TEST(Canvas, PolygonAndEllipseFillWithTheBrush) {
  TBitmap b(30, 30);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clYellow);
  // The pen matters as well as the brush: (10, 10), checked below, lies on the slanted edge of the
  // triangle (10 + 10 = 20), where the outline is drawn.
  c->Pen()->SetColor(clYellow);
  c->Polygon({Point(0, 0), Point(20, 0), Point(0, 20)});
  EXPECT_EQ(b.Pixel(3, 3), clYellow);
  EXPECT_EQ(b.Pixel(18, 18), clWhite);
  c->Brush()->SetColor(clAqua);
  // The ellipse has its centre at (20, 20) and a radius of 10. The corner (10, 10) is about 14
  // away from the centre, so it stays outside.
  c->Ellipse(10, 10, 30, 30);
  EXPECT_EQ(b.Pixel(20, 20), clAqua);
  EXPECT_EQ(b.Pixel(10, 10), clYellow);  // the corner outside the ellipse keeps the polygon
}

TEST(Canvas, PatternBrushRepeatsItsBitmap) {
  TBitmap pattern(2, 2);
  pattern.SetPixel(0, 0, clBlack);
  pattern.SetPixel(1, 1, clBlack);
  TBitmap b(8, 8);
  // The pattern is black on one diagonal and white elsewhere, and repeats from the bitmap's
  // origin. Pixel (3, 5) takes pattern pixel (1, 1), black; (3, 4) takes (1, 0), white.
  b.Canvas()->Brush()->SetBitmap(&pattern);
  b.Canvas()->FillRect(Rect(0, 0, 8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(b.Pixel(x, y), (x + y) % 2 == 0 ? clBlack : clWhite) << x << "," << y;
}

TEST(Fonts, WineFontsResolveWithTheirPixelHeight) {
  const auto& fonts = Screen->Fonts();
  for (const char* name : {"Tahoma", "MS Sans Serif"}) {
    ASSERT_TRUE(std::find(fonts.begin(), fonts.end(), AnsiString(name)) != fonts.end()) << name;
    TBitmap b(10, 10);
    TCanvas* c = b.Canvas();
    c->Font()->SetName(name);
    // A negative height asks for the character height without the internal leading, whereas a
    // positive one would mean the whole cell. That is why the leading is subtracted before
    // comparing with 11.
    c->Font()->SetHeight(-11);
    TEXTMETRICW tm{};
    GetTextMetricsW(c->Handle(), &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11) << name;
    wchar_t face[LF_FACESIZE];
    // Windows silently substitutes another font when it cannot match the name, so the face
    // actually selected into the device context is read back.
    GetTextFaceW(c->Handle(), LF_FACESIZE, face);
    // The cast is valid because wchar_t has 16 bits on Windows, the same as char16_t.
    EXPECT_EQ(WideToAnsi(WideString(reinterpret_cast<const char16_t*>(face))), name);
    int regular = c->TextWidth("Übernehmen");
    c->Font()->SetStyle({fsBold});
    EXPECT_GT(c->TextWidth("Übernehmen"), regular) << name;
    // The metrics were read with the regular face, so this also requires bold text to keep the
    // same cell height.
    EXPECT_EQ(c->TextHeight("Ü"), tm.tmHeight) << name;
  }
}

TEST(Fonts, SizeAndHeightFollowPixelsPerInch) {
  TFont f;
  int ppi = f.PixelsPerInch();
  f.SetSize(8);
  // MulDiv rounds to the nearest integer: at 96 pixels per inch, 8 points give 8 * 96 / 72 =
  // 10.67, hence a height of -11.
  EXPECT_EQ(f.Height(), -MulDiv(8, ppi, 72));
  f.SetHeight(-16);
  EXPECT_EQ(f.Size(), MulDiv(16, 72, ppi));
  // The handle follows each change.
  LOGFONTW lf{};
  // Changing the style must lead to a handle with the new attributes while the height of -16 set
  // earlier is kept.
  f.SetStyle({fsItalic, fsUnderline});
  GetObjectW(f.Handle(), sizeof(lf), &lf);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_EQ(lf.lfHeight, -16);
}

// A printer's canvas font has the device's resolution: a screen font assigned to it keeps
// its point size, so 8 points stay 8 points on paper.
TEST(Fonts, AssignKeepsThePointSizeAcrossResolutions) {
  TFont screen;
  screen.SetPixelsPerInch(96);
  screen.SetHeight(-11);  // 8 points
  TFont paper;
  paper.SetPixelsPerInch(600);
  paper.Assign(screen);
  EXPECT_EQ(paper.Size(), 8);
  // The height comes from the whole point size: 8 * 600 / 72 rounds to 67. Scaling the 11 pixels
  // directly would give 11 * 600 / 96, about 69, and fail here.
  EXPECT_EQ(paper.Height(), -MulDiv(8, 600, 72));
  TFont same;
  same.SetPixelsPerInch(96);
  same.Assign(screen);
  EXPECT_EQ(same.Height(), -11);  // same resolution: the pixel height as it is
}

// Tests lay out at 120 pixels per inch by replacing the measured value; fonts and forms made
// afterwards take it, and 0 brings the measured value back.
TEST(Fonts, ReplacedScreenPixelsPerInch) {
  // The replacement is process-wide and would affect fonts and forms in later tests. The checks up
  // to the reset use EXPECT, which carries on after a failure, so a failed check does not skip the
  // reset.
  const int measured = graphics::ScreenPixelsPerInch();
  graphics::SetScreenPixelsPerInch(120);
  EXPECT_EQ(Screen->PixelsPerInch(), 120);
  {
    TFont f;
    f.SetSize(8);
    // 8 * 120 / 72 is 13.33, rounded to 13.
    EXPECT_EQ(f.Height(), -13);
    TForm form(nullptr);
    EXPECT_EQ(form.PixelsPerInch(), 120);
  }
  graphics::SetScreenPixelsPerInch(0);
  EXPECT_EQ(Screen->PixelsPerInch(), measured);
  TFont f;
  EXPECT_EQ(f.PixelsPerInch(), measured);
}

class DrawTextFlags : public testing::Test {
 protected:
  // Runs before each test of the fixture on a fresh bitmap, so both tests measure the same font.
  void SetUp() override {
    b_.SetSize(200, 60);
    b_.Canvas()->Font()->SetName("Tahoma");
    b_.Canvas()->Font()->SetHeight(-11);
    b_.Canvas()->Font()->SetColor(clBlack);
    b_.Canvas()->Brush()->SetStyle(bsClear);
  }
  // Erases the bitmap, draws the text into a rectangle covering all of it and returns the ink.
  // Results of successive calls are therefore independent and can be compared.
  Ink Draw(const AnsiString& text, UINT flags) {
    // The brush is still clear from SetUp or the previous call. Setting the colour makes it solid
    // again, without which FillRect would leave the old text and the ink boxes would merge.
    b_.Canvas()->Brush()->SetColor(clWhite);
    b_.Canvas()->FillRect(Rect(0, 0, 200, 60));
    b_.Canvas()->Brush()->SetStyle(bsClear);
    TRect r = Rect(0, 0, 200, 60);
    b_.Canvas()->DrawText(text, r, flags);
    return FindInk(b_, clWhite);
  }
  TBitmap b_;
};

TEST_F(DrawTextFlags, AlignmentPlacesTheInk) {
  int w = b_.Canvas()->TextWidth("Glas");
  Ink left = Draw("Glas", DT_LEFT | DT_SINGLELINE);
  Ink right = Draw("Glas", DT_RIGHT | DT_SINGLELINE);
  Ink centre = Draw("Glas", DT_CENTER | DT_SINGLELINE);
  // Vertical placement by DT_VCENTER and DT_BOTTOM works only together with DT_SINGLELINE.
  Ink vcentre = Draw("Glas", DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  Ink bottom = Draw("Glas", DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
  ASSERT_TRUE(left.Any());
  EXPECT_LT(left.left, 3);
  EXPECT_GT(right.right, 200 - 6);  // the last glyph keeps its side bearing
  EXPECT_GE(right.left, 200 - w - 1);
  EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 3);
  EXPECT_LT(left.top, 10);
  EXPECT_NEAR((vcentre.top + vcentre.bottom) / 2.0, 30, 4);
  // The word has no descenders, so its ink ends above the cell's bottom edge at 60; the limit
  // leaves room for that gap.
  EXPECT_GT(bottom.bottom, 55);
}

TEST_F(DrawTextFlags, CalcRectWordBreakAndPrefix) {
  TCanvas* c = b_.Canvas();
  int line = c->TextHeight("Ag");
  TRect r = Rect(0, 0, 1000, 0);
  // DT_CALCRECT draws nothing and writes the needed size back into the rectangle, so it has to be
  // a variable and is set afresh before the next measurement.
  c->DrawText("Glas Rahmen", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(RectWidth(r), c->TextWidth("Glas Rahmen"));
  EXPECT_EQ(RectHeight(r), line);
  // Narrower than the two words: two lines.
  r = Rect(0, 0, c->TextWidth("Rahmen") + 2, 0);
  // The width holds the longer word plus two pixels but not both words, so the break falls at the
  // space.
  c->DrawText("Glas Rahmen", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(RectHeight(r), 2 * line);
  // "&" marks the accelerator and is not drawn, unless DT_NOPREFIX.
  TRect a = Rect(0, 0, 1000, 0), n = a;
  c->DrawText("&Ok", a, DT_CALCRECT | DT_SINGLELINE);
  c->DrawText("&Ok", n, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(RectWidth(a), c->TextWidth("Ok"));
  EXPECT_EQ(RectWidth(n), c->TextWidth("&Ok"));
  // An ellipsis keeps a long text inside its rectangle.
  Ink ell = Draw("Ein sehr langer Text der nicht passt", DT_SINGLELINE | DT_END_ELLIPSIS | DT_LEFT);
  EXPECT_LT(ell.right, 200);
}

TEST(Bitmaps, TransparentDrawLeavesTheBottomLeftColour) {
  TBitmap sprite(4, 4);
  sprite.Canvas()->Brush()->SetColor(clFuchsia);
  sprite.Canvas()->FillRect(Rect(0, 0, 4, 4));
  sprite.SetPixel(1, 1, clBlack);
  sprite.SetPixel(2, 1, clRed);
  // No colour has been set yet, so it is taken from the bottom-left pixel (0, 3), which is still
  // the fill colour.
  EXPECT_EQ(sprite.TransparentColor(), clFuchsia);
  for (bool transparent : {false, true}) {
    TBitmap dest(8, 8);
    dest.Canvas()->Brush()->SetColor(clLime);
    dest.Canvas()->FillRect(Rect(0, 0, 8, 8));
    sprite.SetTransparent(transparent);
    dest.Canvas()->Draw(0, 0, &sprite);
    EXPECT_EQ(dest.Pixel(0, 0), transparent ? clLime : clFuchsia);
    EXPECT_EQ(dest.Pixel(1, 1), clBlack);
    EXPECT_EQ(dest.Pixel(2, 1), clRed);
    // Stretched to twice the size: each pixel covers four.
    dest.Canvas()->FillRect(Rect(0, 0, 8, 8));
    // Doubling maps sprite pixel (1, 1) to columns and rows 2 to 3, and (2, 1) to columns 4 to 5
    // and rows 2 to 3. The refill before it removes what the unstretched draw left.
    dest.Canvas()->StretchDraw(Rect(0, 0, 8, 8), &sprite);
    EXPECT_EQ(dest.Pixel(3, 3), clBlack);
    EXPECT_EQ(dest.Pixel(5, 2), clRed);
    EXPECT_EQ(dest.Pixel(7, 7), transparent ? clLime : clFuchsia);
  }
  // A fixed transparent colour replaces the corner pixel's.
  sprite.SetTransparentColor(clRed);
  EXPECT_EQ(sprite.TransparentColor(), clRed);
}

TEST(Bitmaps, ResizeKeepsContentAndFilesRoundTrip) {
  TBitmap b(3, 2);
  b.SetPixel(0, 0, clRed);
  b.SetPixel(2, 1, clBlue);
  // Growing keeps the old pixels at their coordinates from the top left and makes the added area
  // white.
  b.SetSize(5, 4);
  EXPECT_EQ(b.Pixel(0, 0), clRed);
  EXPECT_EQ(b.Pixel(2, 1), clBlue);
  EXPECT_EQ(b.Pixel(4, 3), clWhite);
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  // GetTempPathA returns the folder with its trailing backslash, so the name can be appended
  // directly.
  AnsiString path = AnsiString(tmp) + "vcl_bitmap_roundtrip.bmp";
  b.SaveToFile(path);
  TBitmap c;
  c.LoadFromFile(path);
  // Deleting before the assertions leaves no file behind if one stops the test, and makes the
  // later load of the same path fail as a missing file.
  DeleteFileA(path.c_str());
  ASSERT_EQ(c.Width(), 5);
  ASSERT_EQ(c.Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(c.Pixel(x, y), b.Pixel(x, y));
  EXPECT_THROW(c.LoadFromFile(path), EFOpenError);
  EXPECT_THROW(c.LoadFromResourceName(GetModuleHandleW(nullptr), "KEINE_BITMAP"), EResNotFound);
}

TEST(Bitmaps, TwentyFourBitRowsAreBlueGreenRedAndKeepThePicture) {
  TBitmap b(5, 2);
  b.SetPixel(0, 0, RGB(10, 20, 30));
  b.SetPixel(4, 1, clBlue);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.RowBytes(), 16);  // 15 bytes padded to four
  // Row 0 is the top row. The pointers reach straight into the bitmap's bits, so they belong to
  // the current size and format and are not used after SetSize.
  const BYTE* row0 = static_cast<const BYTE*>(b.ScanLine(0));
  EXPECT_EQ(row0[0], 30);
  EXPECT_EQ(row0[1], 20);
  EXPECT_EQ(row0[2], 10);
  EXPECT_EQ(row0[3], 255);  // the untouched second pixel is white
  BYTE* row1 = static_cast<BYTE*>(b.ScanLine(1));
  // Pixel 4 starts at byte 4 * 3 = 12, with blue first and red at byte 14.
  EXPECT_EQ(row1[12], 255);  // blue of the blue pixel
  EXPECT_EQ(row1[14], 0);
  row1[3] = 0;  // pixel 1 of row 1: blue channel cleared
  // A write through the row pointer is seen by Pixel: white without its blue is yellow.
  EXPECT_EQ(b.Pixel(1, 1), RGB(255, 255, 0));
  // GDI draws into the 24-bit section, and a resize and a copy keep the format.
  b.Canvas()->Brush()->SetColor(clLime);
  b.Canvas()->FillRect(Rect(2, 0, 3, 1));
  EXPECT_EQ(b.Pixel(2, 0), clLime);
  b.SetSize(6, 3);
  EXPECT_EQ(b.Pixel(4, 1), clBlue);
  EXPECT_EQ(b.Pixel(5, 2), clWhite);
  TBitmap c;
  c.Assign(&b);
  EXPECT_EQ(c.PixelFormat(), pf24bit);
  EXPECT_EQ(c.Pixel(2, 0), clLime);
  c.SetPixelFormat(pf32bit);
  EXPECT_EQ(c.Pixel(0, 0), RGB(10, 20, 30));
  // Read as a number, a 32-bit pixel has red above green above blue (0A, 14, 1E for 10, 20, 30),
  // the reverse of TColor.
  EXPECT_EQ(*static_cast<uint32_t*>(c.ScanLine(0)), 0x000A141Eu);
  EXPECT_THROW(c.SetPixelFormat(pfCustom), EInvalidGraphic);
}

// Every format keeps the picture as near as it can: exact for colours of its table or depth.
TEST(Bitmaps, PixelFormatsKeepThePicture) {
  struct {
    TPixelFormat format;
    // Rows are padded to whole four-byte units: seven pixels of 4 bits are 28 bits and take 4
    // bytes, while seven of 24 bits are 21 bytes and take 24.
    int rowBytes;  // of a 7-pixel row
    // A colour the format can hold without loss. With five bits a channel, 8 is the smallest
    // non-zero step and 255 the largest value; at 16 bits green has six.
    TColor exact;
  } cases[] = {{pf1bit, 4, clBlack},
               {pf4bit, 4, clTeal},
               {pf8bit, 8, clRed},
               {pf15bit, 16, RGB(255, 8, 0)},
               {pf16bit, 16, RGB(8, 255, 0)},
               {pf24bit, 24, RGB(1, 2, 3)},
               {pf32bit, 28, RGB(1, 2, 3)}};
  for (auto c : cases) {
    TBitmap b(7, 2);
    b.SetPixelFormat(c.format);
    EXPECT_EQ(b.RowBytes(), c.rowBytes) << c.format;
    EXPECT_EQ(b.Pixel(6, 1), clWhite) << c.format;
    b.SetPixel(3, 0, c.exact);
    EXPECT_EQ(b.Pixel(3, 0), c.exact) << c.format;
    b.SetSize(8, 3);
    EXPECT_EQ(b.Pixel(3, 0), c.exact) << "resized, format " << c.format;
    TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(copy.Pixel(3, 0), c.exact) << "copied, format " << c.format;
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(b.Pixel(3, 0), c.exact) << "back to 24 bits from " << c.format;
  }
  TBitmap palette(2, 1);
  palette.SetPixelFormat(pf4bit);
  EXPECT_EQ(palette.ColorTable().size(), 16u);
  palette.SetPixel(0, 0, RGB(250, 10, 10));
  EXPECT_EQ(palette.Pixel(0, 0), clRed) << "the nearest colour of the table";
  // RGBQUAD lists blue, green, red, so the second entry is a red of 200. The red pixel ends up
  // there, as it is 55 away from that entry and 255 from black.
  palette.SetColorTable({RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 200, 0}});
  EXPECT_EQ(palette.Pixel(0, 0), RGB(200, 0, 0));
}

TEST(Bitmaps, MonochromeCopyIsBlackWhereTheSourceIsDark) {
  TBitmap glyph(4, 1);
  glyph.SetPixel(0, 0, clBlack);
  // Lightness is the mean of the channels, with 128 as the lowest light value: silver has 192 and
  // turns white, navy has about 43 and turns black.
  glyph.SetPixel(1, 0, clSilver);
  glyph.SetPixel(2, 0, clNavy);
  glyph.SetPixel(3, 0, clGray);  // bottom-left is (0,0) here: the key is black
  TBitmap mono;
  mono.AssignMonochrome(&glyph);
  ASSERT_EQ(mono.Width(), 4);
  EXPECT_EQ(mono.Pixel(0, 0), clBlack);
  EXPECT_EQ(mono.Pixel(1, 0), clWhite);
  EXPECT_EQ(mono.Pixel(2, 0), clBlack);
  EXPECT_EQ(mono.Pixel(3, 0), clWhite);  // mean 128 counts as light
  glyph.SetTransparent(true);
  mono.AssignMonochrome(&glyph);
  // Black was dark enough to show before; as the transparent colour it now turns white, while navy
  // remains black.
  EXPECT_EQ(mono.Pixel(0, 0), clWhite);  // the transparent colour never shows
  EXPECT_EQ(mono.Pixel(2, 0), clBlack);
}

// A bitmap file of the header's fields, its colour table and bits.
struct BitmapFileSpec {
  // The defaults describe a valid picture, so a test changes just the fields it is about. A
  // negative height means rows stored from the top down.
  int width = 4, height = 2, bits = 8;
  // A sizeImage of 0 makes BitmapFile write the real length of the pixels; another value lets the
  // header claim more than the file holds.
  DWORD compression = BI_RGB, colorsUsed = 4, sizeImage = 0;
  // The explicit length is needed because the string contains zero bytes, at which a plain literal
  // would end.
  std::string colors = std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0\xFF\xFF\xFF\0", 16);
  std::string pixels = std::string(8, '\1');
};

// Writes file header, info header, colour table and bits in that order. The stream stays the
// caller's; returning its address just lets the call be nested in LoadFromStream.
TMemoryStream* BitmapFile(const BitmapFileSpec& f, TMemoryStream& s) {
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = f.width;
  ih.biHeight = f.height;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(f.bits);
  ih.biCompression = f.compression;
  ih.biSizeImage = f.sizeImage ? f.sizeImage : static_cast<DWORD>(f.pixels.size());
  ih.biClrUsed = f.colorsUsed;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  // The bits follow both headers and the table: 14 + 40 + 16 = 70 with the default colours.
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof ih + f.colors.size());
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + f.pixels.size());
  s.WriteBuffer(&fh, sizeof fh);
  s.WriteBuffer(&ih, sizeof ih);
  s.WriteBuffer(f.colors.data(), static_cast<Integer>(f.colors.size()));
  s.WriteBuffer(f.pixels.data(), static_cast<Integer>(f.pixels.size()));
  // Rewinds, since loading starts at the current position.
  s.SetPosition(0);
  return &s;
}

TEST(Bitmaps, FilesTheSystemCannotDrawAreRefusedAndTheOldPictureStays) {
  const std::string rle8("\x04\x01\x00\x00\x02\x02\x02\x03\x00\x01", 10);
  const struct {
    const char* name;
    // Spoils a default description, so that the refusal can be traced to the named property. For
    // instance, 257 colours exceed the 256 that 8 bits can number.
    std::function<void(BitmapFileSpec&)> change;
  } cases[] = {
      {"no depth", [](BitmapFileSpec& f) { f.bits = 0; }},
      {"a depth of 7", [](BitmapFileSpec& f) { f.bits = 7; }},
      {"more colours than the depth has", [](BitmapFileSpec& f) { f.colorsUsed = 257; }},
      {"colours counted by 0xFFFFFFFF", [](BitmapFileSpec& f) { f.colorsUsed = 0xFFFFFFFF; }},
      {"an unknown compression", [](BitmapFileSpec& f) { f.compression = 9; }},
      {"JPEG inside", [](BitmapFileSpec& f) { f.compression = BI_JPEG, f.bits = 0, f.colorsUsed = 0; }},
      {"bit fields of 24 bits",
       [](BitmapFileSpec& f) {
         // Twelve bytes leave room for the three channel masks that follow the header with this
         // compression.
         f.compression = BI_BITFIELDS, f.bits = 24, f.colorsUsed = 0, f.colors = std::string(12, '\0');
       }},
      {"runs of a top-down picture",
       [&](BitmapFileSpec& f) { f.compression = BI_RLE8, f.height = -2, f.pixels = rle8; }},
      {"runs of 8 bits in a 4-bit picture",
       [&](BitmapFileSpec& f) { f.compression = BI_RLE8, f.bits = 4, f.pixels = rle8; }},
      {"runs beyond the file",
       [&](BitmapFileSpec& f) { f.compression = BI_RLE8, f.pixels = rle8, f.sizeImage = 100000; }},
      // A few bytes of runs would ask for a picture of 4 GB or 64 MB.
      {"runs of 32768 x 32768",
       [&](BitmapFileSpec& f) { f.compression = BI_RLE8, f.width = f.height = 0x8000, f.pixels = rle8; }},
      {"runs of 4000 x 4000",
       [&](BitmapFileSpec& f) { f.compression = BI_RLE8, f.width = f.height = 4000, f.pixels = rle8; }},
  };
  for (const auto& c : cases) {
    BitmapFileSpec f;
    c.change(f);
    TMemoryStream s;
    TBitmap b(3, 1);
    // A recognisable old picture. Loading must refuse the file before giving this one up, so size
    // and pixel are checked after the exception.
    b.SetPixel(1, 0, clRed);
    EXPECT_THROW(b.LoadFromStream(BitmapFile(f, s)), EInvalidGraphic) << c.name;
    // Stops the test if the size has changed, before a pixel of the old picture is read.
    ASSERT_EQ(b.Width(), 3) << c.name;
    EXPECT_EQ(b.Height(), 1) << c.name;
    EXPECT_EQ(b.Pixel(1, 0), clRed) << c.name;
  }
  // Runs that the file holds, up to 2048 x 2048, are drawn.
  for (int side : {4, 2048}) {
    BitmapFileSpec f;
    // The same few runs serve both sizes. At four bytes a pixel the larger needs 16 MB, a quarter
    // of the refused 4000 x 4000.
    f.compression = BI_RLE8, f.width = f.height = side, f.pixels = rle8;
    TMemoryStream s;
    TBitmap b;
    b.LoadFromStream(BitmapFile(f, s));
    ASSERT_EQ(b.Width(), side);
    EXPECT_EQ(b.Height(), side);
    // Rows of runs are stored from the bottom up, so the first lands in row side - 1, which is y =
    // 3 for a side of 4.
    EXPECT_EQ(b.Pixel(3, side - 1), clLime) << side;  // the first run, colour 1, at the bottom
    EXPECT_EQ(b.Pixel(1, side - 2), clBlue) << side;  // the second row: colours 2 and 3
    EXPECT_EQ(b.Pixel(2, side - 2), clWhite) << side;
  }
}

TEST(Bitmaps, ABitmapTooLargeToMakeIsLeftEmpty) {
  TBitmap b(2, 2);
  // The request is for 2 to the power of 30 pixels. Unlike a refused load, a failed resize does
  // not keep the old picture.
  EXPECT_THROW(b.SetSize(0x8000, 0x8000), EOutOfMemory);
  EXPECT_TRUE(b.Empty());
  // It takes a size again, as any empty bitmap does.
  b.SetSize(3, 2);
  EXPECT_EQ(b.Pixel(2, 1), clWhite);
}

}  // namespace

TEST(Canvas, UnlockAllReleasesEveryLockOfTheThread) {
  TBitmap b(4, 4);
  TCanvas* c = b.Canvas();
  c->Lock();
  c->Lock();
  // The lock is re-entrant: the owning thread may take it again, and each success counts, which
  // makes three.
  EXPECT_TRUE(c->TryLock());
  EXPECT_EQ(c->LockCount(), 3);
  c->UnlockAll();
  EXPECT_EQ(c->LockCount(), 0);
  // Another thread can take it now.
  bool taken = false;
  // The attempt needs a second thread, because this one would succeed even while still holding the
  // lock. The other thread releases what it took, and the result is read after join.
  std::thread other([&] {
    taken = c->TryLock();
    if (taken) c->Unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
  c->UnlockAll();  // nothing held: nothing happens
  EXPECT_EQ(c->LockCount(), 0);
}
