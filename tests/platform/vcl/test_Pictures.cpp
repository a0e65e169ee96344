/*
 * Follows picture data from a GDI handle through streams, files and copies to the painted form. A
 * 16 x 16 icon built in memory is the common sample, and a helper draws a graphic on white and
 * probes three pixels, so the same look can be expected after a load, a copy or a file round trip.
 * Damaged icon bytes must raise and leave the target empty. The later tests put an image control
 * on a borderless blue form and check where the picture lands, what shows through it, and that
 * changing the bitmap makes the form repaint.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "platform/rtl/FileNames.h"
#include "platform/vcl/Pictures.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// A 16 x 16 icon: a red square of 8 x 8 in the middle with a green dot, the rest transparent.
HICON MakeIcon() {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 16;
  // The negative height makes the rows run from top to bottom, so px[y * 16 + x] below addresses
  // the pixel at (x, y) without flipping.
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<uint32_t*>(bits);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The square covers 4 to 11 on both axes, the same area that is blacked out in the mask
      // below; the two must agree.
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
      // Pixels are 0xAARRGGBB: opaque green for the dot at (5, 5), opaque red for the rest of the
      // square, and 0 outside, where alpha is zero too.
      px[y * 16 + x] = !inside ? 0 : (x == 5 && y == 5 ? 0xFF00FF00 : 0xFFFF0000);
    }
  // Created without bits, the one-bit mask has undefined content until both PatBlt calls have
  // filled it.
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  // In an icon's mask a white bit keeps the background and a black bit lets the colour bitmap in.
  // So all 16 x 16 start as transparent and the 8 x 8 square from (4, 4) is then made opaque; the
  // other order would wipe the square out.
  PatBlt(dc, 0, 0, 16, 16, WHITENESS);
  PatBlt(dc, 4, 4, 8, 8, BLACKNESS);
  // The mask has to leave the device context before it is used for the icon and deleted, since GDI
  // does not delete a selected bitmap.
  SelectObject(dc, old);
  DeleteDC(dc);
  // TRUE asks for an icon and not a cursor, which also makes the two hot spot zeros meaningless.
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they still belong to this function. The returned
  // icon belongs to the caller; the tests hand it to SetHandle and do not destroy it themselves.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

// The graphic drawn in its size on white.
std::unique_ptr<TBitmap> DrawnOnWhite(TGraphic* g) {
  auto b = std::make_unique<TBitmap>(g->Width(), g->Height());
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, g->Width(), g->Height()));
  g->Draw(b->Canvas(), Rect(0, 0, g->Width(), g->Height()));
  // GDI may batch drawing calls; flushing completes them before a caller looks at the pixels.
  GdiFlush();
  return b;
}

// Probes one point per part of the sample: (0, 0) lies outside the square and must stay white, (8,
// 8) is plain red, (5, 5) is the green dot. A lost mask, swapped colour channels or a flipped
// image would each miss at least one. The text in what names the stage that failed.
void ExpectIconLook(TGraphic* g, const char* what) {
  auto b = DrawnOnWhite(g);
  EXPECT_EQ(b->Pixel(0, 0), clWhite) << what << ": the mask leaves the corner";
  EXPECT_EQ(b->Pixel(8, 8), clRed) << what;
  EXPECT_EQ(b->Pixel(5, 5), clLime) << what;
}

// GetTempPathA returns a path ending in a backslash, so the name is appended directly. The process
// id keeps test runs in parallel apart: process 1234 with ".ico" gets glas_pic_1234.ico. The dot
// must be part of ext.
AnsiString TempName(const char* ext) {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  return AnsiString(path) + "glas_pic_" + IntToStr(static_cast<int>(GetCurrentProcessId())) + ext;
}

}  // namespace

TEST(IconTest, AHandleIsSavedAsAnIconFileAndLoadsBackTheSame) {
  TIcon icon;
  int changes = 0;
  icon.OnChange = [&](TObject*) { ++changes; };
  icon.SetHandle(MakeIcon());
  // One SetHandle gives exactly one notification, not one each for the handle and the size.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(icon.Width(), 16);
  EXPECT_EQ(icon.Height(), 16);
  ExpectIconLook(&icon, "from the handle");

  TMemoryStream file;
  icon.SaveToStream(&file);
  const auto* bytes = static_cast<const uint8_t*>(file.Memory());
  // The icon file header takes 6 bytes and its single directory entry 16, so anything beyond 22 is
  // image data. ASSERT stops here because the comparison below reads from the buffer.
  ASSERT_GT(file.Size(), 22);
  // Three little-endian words: reserved 0, type 1 for an icon, one image.
  EXPECT_EQ(std::memcmp(bytes, "\0\0\1\0\1\0", 6), 0) << "an icon file of one image";
  // Writing left the position at the end; without the rewind the load would find no bytes.
  file.SetPosition(0);
  TIcon loaded;
  loaded.LoadFromStream(&file);
  EXPECT_EQ(loaded.Width(), 16);
  ExpectIconLook(&loaded, "loaded");

  TIcon copy;
  copy.Assign(&loaded);
  EXPECT_NE(copy.Handle(), loaded.Handle()) << "a copy of its own";
  ExpectIconLook(&copy, "assigned");
  // Saved again as it was loaded.
  TMemoryStream again;
  copy.SaveToStream(&again);
  // The sizes have to match first, as memcmp then reads that many bytes from both buffers.
  ASSERT_EQ(again.Size(), file.Size());
  EXPECT_EQ(std::memcmp(again.Memory(), file.Memory(), static_cast<size_t>(file.Size())), 0);

  // An icon cannot be resized, so a new width raises, while setting the 16 it already has is
  // accepted.
  EXPECT_THROW(copy.SetWidth(32), EInvalidGraphic);
  EXPECT_NO_THROW(copy.SetHeight(16));
  // ReleaseHandle passes ownership to the caller: the TIcon is empty afterwards and the test must
  // destroy the handle itself.
  HICON h = copy.ReleaseHandle();
  EXPECT_TRUE(copy.Empty());
  DestroyIcon(h);
}

TEST(IconTest, BytesThatAreNoIconAndMissingResourcesRaise) {
  TIcon good;
  good.SetHandle(MakeIcon());
  TMemoryStream valid;
  good.SaveToStream(&valid);
  // The length is given explicitly because the file holds zero bytes, at which a plain C string
  // would end.
  const AnsiString whole(static_cast<const char*>(valid.Memory()), static_cast<size_t>(valid.Size()));
  // Offsets used by the changes: type at 2, image count at 4, image data from 22. The image starts
  // with a BITMAPINFOHEADER, so its width is at 22 + 4 = 26 and its height at 22 + 8 = 30. The
  // width bytes read 0x40000010, that is 2^30 + 16 columns; at 4 bytes a pixel a row takes 2^32 +
  // 64 bytes, which cut to 32 bits looks like the 64 of an honest 16 columns.
  const struct {
    const char* name;
    std::function<AnsiString(AnsiString)> change;
  } cases[] = {
      {"empty", [](AnsiString) { return AnsiString(); }},
      {"a cursor file", [](AnsiString s) { return s.replace(2, 1, "\2"); }},
      {"no images", [](AnsiString s) { return s.replace(4, 1, AnsiString("\0", 1)); }},
      {"cut short", [](AnsiString s) { return s.substr(0, s.size() / 2); }},
      {"an image that is no image", [](AnsiString s) { return s.replace(22, 40, AnsiString(40, 'x')); }},
      // The image's header asks for more than its bytes hold: a width whose rows overflow 32
      // bits in the system's own count, rows, or a colour table.
      {"an image of 2^30 columns",
       [](AnsiString s) { return s.replace(26, 4, AnsiString("\x10\0\0\x40", 4)); }},
      {"an image taller than its bytes",
       [](AnsiString s) { return s.replace(30, 4, AnsiString("\0\x40\x30\0", 4)); }},
      {"an image of 8 bits with 256 colours more",
       [](AnsiString s) {
         // The bit count at 22 + 14 = 36 becomes 8 and the number of colours at 22 + 32 = 54
         // becomes 256. Such a table needs 256 x 4 = 1024 bytes ahead of the pixels.
         return s.replace(36, 2, AnsiString("\x08\0", 2)).replace(54, 4, AnsiString("\0\x01\0\0", 4));
       }},
  };
  for (const auto& c : cases) {
    // The change works on a copy, so one row's damage does not carry over to the next.
    const AnsiString bytes = c.change(whole);
    TMemoryStream in;
    if (!bytes.empty()) in.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    in.SetPosition(0);
    TIcon icon;
    EXPECT_THROW(icon.LoadFromStream(&in), EInvalidGraphic) << c.name;
    // A failed load must not leave a half-read icon behind.
    EXPECT_TRUE(icon.Empty()) << c.name;
  }
  TIcon missing;
  // A missing resource raises its own class, EResNotFound, as distinct from bytes that were found
  // but are no icon.
  EXPECT_THROW(missing.LoadFromResourceName(GetModuleHandleW(nullptr), "KEIN_SYMBOL"), EResNotFound);
}

TEST(PictureTest, HoldsOneKindAtATimeLoadsByExtensionAndTellsOfChanges) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 0);
  // Merely asking an empty picture for its Icon creates one, which already counts as a change; the
  // handle is the second.
  picture.Icon()->SetHandle(MakeIcon());
  EXPECT_GE(changes, 2) << "the new icon and its image";
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);

  // Files of both kinds by their extension.
  const AnsiString ico = TempName(".ico"), bmp = TempName(".BMP"), other = TempName(".gif");
  picture.SaveToFile(ico);
  TBitmap bitmap(3, 2);
  bitmap.SaveToFile(bmp);
  TPicture loaded;
  loaded.LoadFromFile(ico);
  ExpectIconLook(loaded.Graphic(), "the icon file");
  // The extension is written in capitals here, so the choice of the graphic's class has to ignore
  // case.
  loaded.LoadFromFile(bmp);
  ASSERT_NE(dynamic_cast<TBitmap*>(loaded.Graphic()), nullptr);
  EXPECT_EQ(loaded.Width(), 3);
  EXPECT_EQ(loaded.Height(), 2);
  // A try block replaces EXPECT_THROW because the message is checked too. No .gif file was ever
  // written, so the error has to come from the extension and not from opening the file.
  try {
    loaded.LoadFromFile(other);
    ADD_FAILURE() << "no error for .gif";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(AnsiString(e.what()), "Unbekannte Bilddateierweiterung (.gif)");
  }
  EXPECT_EQ(loaded.Width(), 3) << "the picture is kept";
  DeleteFileA(ico.c_str());
  DeleteFileA(bmp.c_str());

  // Asking for the other kind replaces the graphic; assigning copies.
  changes = 0;
  // The picture held an icon until now; asking for Bitmap drops it and puts an empty bitmap in its
  // place, which then gets its size.
  picture.Bitmap()->SetSize(5, 4);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(picture.Width(), 5);
  TPicture copy;
  copy.Assign(&picture);
  EXPECT_NE(copy.Graphic(), picture.Graphic());
  EXPECT_EQ(copy.Height(), 4);
  // Assigning nullptr is allowed and empties the picture.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Graphic(), nullptr);
}

// Gives the tests a form with one image on it. The form owns the image, so deleting the form in
// TearDown frees both, along with components a test adds to the form.
class ImageTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    // Without a border the client area starts at the form's corner, so positions of controls can
    // be used directly as pixel positions in the painted form. The blue set below is what must
    // show through transparent parts.
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(20, 20, 120, 100);
    form_->SetColor(clBlue);
    image_ = new TImage(form_);
    image_->SetParent(form_);
  }
  void TearDown() override { delete form_; }
  TForm* form_;
  TImage* image_;
};

TEST_F(ImageTest, AutoSizeAndWhereThePictureGoes) {
  EXPECT_EQ(image_->Width(), 105);
  image_->SetBounds(0, 0, 40, 20);
  image_->Picture()->Bitmap()->SetSize(10, 5);
  // The 10 x 5 bitmap sits in a 40 x 20 image. Centred, left is (40 - 10) / 2 = 15 and top (20 -
  // 5) / 2 = 7, the half dropped. Stretched in proportion, both axes allow a factor of 4, so the
  // result equals the plain stretch.
  const struct {
    bool center, stretch, proportional;
    TRect expected;
  } cases[] = {
      {false, false, false, Rect(0, 0, 10, 5)}, {true, false, false, Rect(15, 7, 25, 12)},
      {false, true, false, Rect(0, 0, 40, 20)}, {false, true, true, Rect(0, 0, 40, 20)},
      {true, false, true, Rect(15, 7, 25, 12)},  // proportional alone never enlarges
  };
  for (const auto& c : cases) {
    image_->SetCenter(c.center);
    image_->SetStretch(c.stretch);
    image_->SetProportional(c.proportional);
    const TRect r = image_->DestRect();
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.center << c.stretch << c.proportional << " " << r.left << ","
                                            << r.top << "," << r.right << "," << r.bottom;
  }
  // A too large picture, proportional: the whole width, the height in proportion, centred.
  image_->Picture()->Bitmap()->SetSize(80, 20);
  image_->SetStretch(false);
  image_->SetCenter(true);
  // Proportional is still on from the last row above. For 80 x 20 in 40 x 20 the width sets the
  // factor 1/2, giving 40 x 10, and centring puts the top at (20 - 10) / 2 = 5.
  const TRect fit = image_->DestRect();
  const TRect expected = Rect(0, 5, 40, 15);
  EXPECT_TRUE(EqualRect(&fit, &expected));

  image_->SetAutoSize(true);
  EXPECT_EQ(image_->Width(), 80) << "takes the picture's size at once";
  image_->Picture()->Icon()->SetHandle(MakeIcon());
  EXPECT_EQ(image_->Width(), 16) << "and follows it";
  EXPECT_EQ(image_->Height(), 16);
}

TEST_F(ImageTest, PaintsIconsWithTheirMaskAndTransparentBitmapsWithoutTheKeyColour) {
  image_->SetBounds(0, 0, 16, 16);
  image_->Picture()->Icon()->SetHandle(MakeIcon());
  auto* second = new TImage(form_);
  second->SetParent(form_);
  second->SetBounds(40, 0, 4, 4);
  TBitmap* b = second->Picture()->Bitmap();
  b->SetSize(4, 4);
  // The whole bitmap, its bottom left pixel included, turns fuchsia, which makes fuchsia the key
  // colour. The yellow pixel differs from it and must survive.
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, 4, 4));
  b->SetPixel(1, 1, clYellow);
  second->SetTransparent(true);
  form_->Show();
  vcltest::Pump();
  auto shot = vcltest::PaintToBitmap(form_);
  EXPECT_EQ(shot->Pixel(0, 0), clBlue) << "the icon's mask";
  EXPECT_EQ(shot->Pixel(8, 8), clRed);
  // The second image starts at x = 40, so (40, 3) on the form is its pixel (0, 3), and (41, 1) is
  // the yellow (1, 1).
  EXPECT_EQ(shot->Pixel(40, 3), clBlue) << "the key colour (bottom left) left out";
  EXPECT_EQ(shot->Pixel(41, 1), clYellow);
  // The bitmap is unchanged; only the switch decides whether its fuchsia is painted.
  second->SetTransparent(false);
  vcltest::Pump();
  shot = vcltest::PaintToBitmap(form_);
  EXPECT_EQ(shot->Pixel(40, 3), clFuchsia);
}

// Every change of the bitmap, drawing on its canvas included, reaches the picture's OnChange,
// and the image showing it repaints.
TEST_F(ImageTest, DrawingOnTheBitmapRepaintsTheImage) {
  image_->SetBounds(10, 10, 20, 20);
  TBitmap* b = image_->Picture()->Bitmap();
  b->SetSize(20, 20);
  form_->Show();
  vcltest::Pump();
  const struct {
    const char* name;
    std::function<void(TBitmap*)> draw;
    TColor expected;
  } cases[] = {
      {"FillRect on the canvas",
       [](TBitmap* bmp) {
         bmp->Canvas()->Brush()->SetColor(clLime);
         bmp->Canvas()->FillRect(Rect(0, 0, 20, 20));
       },
       clLime},
      {"a line on the canvas",
       [](TBitmap* bmp) {
         bmp->Canvas()->Pen()->SetColor(clRed);
         bmp->Canvas()->MoveTo(0, 5);
         bmp->Canvas()->LineTo(20, 5);
       },
       clRed},
      {"a pixel", [](TBitmap* bmp) { bmp->SetPixel(5, 5, clYellow); }, clYellow},
  };
  // A second picture, shown by no control, counts notifications. That leaves the OnChange of the
  // image's own picture untouched while the repaint is checked.
  TPicture watched;
  watched.Bitmap()->SetSize(20, 20);
  int changes = 0;
  watched.OnChange = [&](TObject*) { ++changes; };
  for (const auto& c : cases) {
    changes = 0;
    c.draw(watched.Bitmap());
    EXPECT_GE(changes, 1) << c.name;
    // Clears whatever is still waiting to be painted, so that an update region found below can
    // only come from this row's drawing.
    ValidateRect(form_->Handle(), nullptr);
    c.draw(b);
    TRect dirty{};
    // Must be asked before Pump, which paints the form and thereby empties the update region.
    EXPECT_TRUE(GetUpdateRect(form_->Handle(), &dirty, FALSE)) << c.name;
    const TRect bounds = image_->BoundsRect();
    TRect both{};
    EXPECT_TRUE(IntersectRect(&both, &dirty, &bounds)) << c.name;
    vcltest::Pump();
    // The image starts at (10, 10), so (15, 15) on the form is bitmap pixel (5, 5), which the fill
    // covers, the line at y = 5 crosses and SetPixel sets.
    EXPECT_EQ(vcltest::PaintToBitmap(form_)->Pixel(15, 15), c.expected) << c.name;
  }
}

TEST_F(ImageTest, PublishedProperties) {
  TComponent* made = CreateComponent("TImage", form_);
  ASSERT_NE(dynamic_cast<TImage*>(made), nullptr);
  // One flag is written as a boolean and the next as text, so both ways into a boolean property
  // are used.
  SetPropValue(made, "Stretch", true);
  SetPropValue(made, "Transparent", "True");
  EXPECT_TRUE(static_cast<TImage*>(made)->Stretch());
  EXPECT_TRUE(static_cast<TImage*>(made)->Transparent());
  EXPECT_EQ(GetObjectProp(made, "Picture"), static_cast<TImage*>(made)->Picture());
  EXPECT_TRUE(InheritsFrom(made, "TGraphicControl"));
  for (const char* name : {"AutoSize", "Center", "Proportional", "Align"})
    EXPECT_TRUE(IsPublishedProp(made, name)) << name;
  TIcon icon;
  EXPECT_TRUE(InheritsFrom(&icon, "TGraphic"));
}
