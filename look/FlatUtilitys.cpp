/*
 * Drawing helpers for flat controls, and a bitmap class that keeps its picture in a 24-bit DIB
 * section. GDI draws into the section through a memory DC, while the effects change the same bytes
 * through a pixel view, so GdiFlush has to come before direct access to them. Loading goes through
 * Clear and then MakeSection, which ends in Setup for the row pointers and the DC. The source's
 * pixel format and colour table are only remembered, for saving back to a bitmap and for palette
 * displays.
 */
#include "look/FlatUtilitys.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/HSLUtils.h"
#include "platform/rtl/SysUtils.h"

// ---- Frame, parent image, colours ----------------------------------------------------------------

void DrawFrame3D(TCanvas* canvas, TRect r, TColor topColor, int width, TColor bottomColor) {
  canvas->Pen()->SetWidth(1);
  // Right and bottom lie just outside a rectangle, so both move in by one to keep the lines within
  // it.
  --r.right;
  --r.bottom;
  for (int i = 0; i < width; ++i) {
    canvas->Pen()->SetColor(topColor);
    canvas->Polyline({Point(r.left, r.bottom), Point(r.left, r.top), Point(r.right, r.top)});
    canvas->Pen()->SetColor(bottomColor);
    canvas->Polyline({Point(r.right, r.top), Point(r.right, r.bottom), Point(r.left, r.bottom)});
    // Each further line is drawn one pixel inside the last, so width is the thickness of the
    // frame.
    InflateRect(&r, -1, -1);
  }
}

void DrawParentImage(TControl* control, TCanvas* canvas) {
  TWinControl* parent = control->Parent();
  if (!parent) return;
  HDC dc = canvas->Handle();
  // The saved state covers the viewport origin and the clip region changed below. Exceptions end
  // in the catch block, so RestoreDC still runs after a failed paint.
  const int saved = SaveDC(dc);
  try {
    POINT org;
    GetViewportOrgEx(dc, &org);
    // Moves the origin so that the parent paints the part behind the control: for a control at
    // Left 30, the parent's column 30 falls on the control's column 0.
    SetViewportOrgEx(dc, org.x - control->Left(), org.y - control->Top(), nullptr);
    TRect client = parent->ClientRect();
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  } catch (...) {
    // A background that cannot be painted leaves what is there.
  }
  RestoreDC(dc, saved);
}

void ColorToBytes(TColor color, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // ColorToRGB turns system colour constants into real colours first; their raw bytes would not be
  // red, green and blue.
  COLORREF c = ColorToRGB(color);
  red = GetRValue(c);
  green = GetGValue(c);
  blue = GetBValue(c);
}

TColor BytesToColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<TColor>(RGB(red, green, blue));
}

uint8_t ByteRange(int value) { return flatpixels::ClampByte(value); }

// min must not be greater than max, as std::clamp requires.
int IntRange(int value, int min, int max) { return std::clamp(value, min, max); }

// Only the lightness of base changes; current is returned just for step 0. Lightness is raised by
// 10 before the step: from 50, a step of 30 gives 30 when darker and 90 when lighter.
TColor AdvancedColor(TColor base, TColor current, int step, bool darker) {
  if (step == 0) return current;
  int h, s, l;
  RGBtoHSLRange(static_cast<int32_t>(ColorToRGB(base)), h, s, l);
  l += 10;
  if (darker)
    l = std::max(l - step, 0);
  else
    l = std::min(l + step, 100);
  return static_cast<TColor>(HSLRangeToRGB(h, s, IntRange(l, 0, HSLRange)));
}

AnsiString BreakTagsToLines(const AnsiString& caption) {
  AnsiString out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size();) {
    // The length test keeps a "<" near the end from being matched past the text. The comparison
    // ignores case, and other forms such as "<br/>" stay as text.
    if (caption[i] == '<' && i + 4 <= caption.size() && SameText(caption.substr(i, 4), "<br>")) {
      out += "\r\n";
      i += 4;
    } else {
      out += caption[i++];
    }
  }
  return out;
}

// ---- Layout ---------------------------------------------------------------------------------------

void CalcButtonLayout(TCanvas* canvas, const TRect& client, const TPoint& offset, const AnsiString& caption,
                      TNumGlyphs numGlyphs, TBitmap* glyph, int margin, int spacing, TButtonLayout layout,
                      TPoint& glyphPos, TRect& textBounds) {
  // Places glyph and text as one group along the layout's main axis and centres each by itself on
  // the other axis. Positions are worked out from 0, 0; the client corner and offset are added at
  // the end.
  const int w = RectWidth(client), h = RectHeight(client);
  const bool across = layout == blGlyphLeft || layout == blGlyphRight;
  TPoint glyphSize{0, 0}, textSize{0, 0};
  // The bitmap holds numGlyphs images side by side, so one image is that fraction of its width. A
  // count of 0 is treated as 1.
  if (glyph && !glyph->Empty()) glyphSize = Point(glyph->Width() / std::max(1, numGlyphs), glyph->Height());
  const AnsiString text = BreakTagsToLines(caption);
  if (!text.empty()) {
    // DT_CALCRECT draws nothing but sets the rectangle to the size needed, with words wrapped at
    // the client width.
    TRect r = Rect(0, 0, w, 0);
    canvas->DrawText(text, r, DT_CALCRECT | DT_WORDBREAK);
    textSize = Point(RectWidth(r), RectHeight(r));
  }
  TPoint textPos{0, 0};
  glyphPos = Point(0, 0);
  if (across) {
    glyphPos.y = (h - glyphSize.y + 1) / 2;
    textPos.y = (h - textSize.y + 1) / 2;
  } else {
    glyphPos.x = (w - glyphSize.x + 1) / 2;
    textPos.x = (w - textSize.x + 1) / 2;
  }
  // With only one of the two present there is no gap to keep. This also clears a spacing of -1, so
  // a lone part is centred by the margin formula below and not set at a third.
  if (textSize.x == 0 || glyphSize.x == 0) spacing = 0;
  const int clientLen = across ? w : h;
  const int glyphLen = across ? glyphSize.x : glyphSize.y;
  const int textLen = across ? textSize.x : textSize.y;
  // -1 asks for an automatic value. For a length of 100, a glyph of 16 and a text of 40, both
  // automatic give (100 - 56) / 3 = 14 each, while a fixed spacing of 4 gives a margin of (100 -
  // 60 + 1) / 2 = 20.
  if (margin == -1) {
    if (spacing == -1) {
      margin = (clientLen - (glyphLen + textLen)) / 3;
      spacing = margin;
    } else {
      margin = (clientLen - (glyphLen + spacing + textLen) + 1) / 2;
    }
  } else if (spacing == -1) {
    // Sets the text in the middle of the room left after the glyph: with margin 8 in the example
    // above, (100 - 8 - 16 - 40) / 2 = 18.
    spacing = (clientLen - margin - glyphLen - textLen) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyphPos.x = margin;
      textPos.x = glyphPos.x + glyphSize.x + spacing;
      break;
    // Right and bottom layouts measure the margin from the far edge and put the text before the
    // glyph.
    case blGlyphRight:
      glyphPos.x = w - margin - glyphSize.x;
      textPos.x = glyphPos.x - spacing - textSize.x;
      break;
    case blGlyphTop:
      glyphPos.y = margin;
      textPos.y = glyphPos.y + glyphSize.y + spacing;
      break;
    case blGlyphBottom:
      glyphPos.y = h - margin - glyphSize.y;
      textPos.y = glyphPos.y - spacing - textSize.y;
      break;
  }
  glyphPos.x += client.left + offset.x;
  glyphPos.y += client.top + offset.y;
  textBounds =
      Bounds(textPos.x + client.left + offset.x, textPos.y + client.top + offset.y, textSize.x, textSize.y);
}

// Works on a copy, so the given bitmap is not changed. The caller owns the result; until release()
// the unique_ptr frees it if saving throws. Lightness 90 lifts black to 89 and leaves white at
// 255.
TBitmap* CreateDisabledGlyph(TBitmap* bitmap) {
  TfcBitmap effects;
  effects.LoadFromBitmap(bitmap);
  effects.Grayscale();
  effects.Lightness(90);
  auto result = std::make_unique<TBitmap>(bitmap->Width(), bitmap->Height());
  effects.SaveToBitmap(result.get());
  return result.release();
}

// ---- TfcBitmap ------------------------------------------------------------------------------------

namespace {

// System colours are resolved first, so comparisons with pixels use the colour really shown.
flatpixels::TBGR Bgr(TColor c) { return flatpixels::FromColor(static_cast<int32_t>(ColorToRGB(c))); }

bool PaletteDisplay(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) <= 8; }

// Formats not named here, pfDevice and pfCustom among them, count as 32 bits.
int BitsOf(TPixelFormat f) {
  switch (f) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 15;
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    default:
      return 32;
  }
}

int DisplayBits() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits;
}

}  // namespace

TfcBitmap::TfcBitmap() = default;

// Clear leaves the palette alone, so it is deleted here.
TfcBitmap::~TfcBitmap() {
  Clear();
  if (palette_) DeleteObject(palette_);
}

// Positions outside the picture answer clNone instead of reading beyond the bits.
TColor TfcBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
  GdiFlush();
  return static_cast<TColor>(flatpixels::ToColor(Pixels().Get(x, y)));
}

// Undoes SelectPalette and does nothing if that selected none. The old palette goes back into the
// DC before ours is deleted, since a selected palette must not be deleted. The next SelectPalette
// builds a new one.
void TfcBitmap::ReleasePalette(HDC dc) {
  if (!oldPalette_) return;
  ::SelectPalette(dc, oldPalette_, TRUE);
  oldPalette_ = nullptr;
  if (palette_) DeleteObject(palette_);
  palette_ = nullptr;
}

void TfcBitmap::SelectPalette(HDC dc) {
  if (!PaletteDisplay(dc)) return;
  if (!palette_) MakePalette();
  if (!palette_) return;
  oldPalette_ = ::SelectPalette(dc, palette_, FALSE);
  RealizePalette(dc);
}

// Order matters: the canvas lets go of the DC, the old bitmap is selected back, and only then are
// the DC and section deleted, because a bitmap still selected into a DC cannot be deleted. Format,
// colour table, transparent colour and saved copy are kept. A second call in a row is harmless.
void TfcBitmap::Clear() {
  if (dc_) {
    canvas_.SetHandle(nullptr);
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (section_) DeleteObject(section_);
  dc_ = nullptr;
  oldBitmap_ = nullptr;
  section_ = nullptr;
  bits_ = nullptr;
  rows_.clear();
  width_ = height_ = rowSize_ = padding_ = 0;
}

// The row pointers lead into the section's bits and are valid only until the next Clear.
void TfcBitmap::Setup() {
  rowSize_ = flatpixels::RowSize(width_);
  padding_ = flatpixels::RowPadding(width_);
  rows_.resize(static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) rows_[static_cast<size_t>(y)] = bits_ + static_cast<size_t>(y) * rowSize_;
  dc_ = CreateCompatibleDC(nullptr);
  oldBitmap_ = SelectObject(dc_, section_);
  canvas_.SetHandle(dc_);
  Changed();
}

void TfcBitmap::MakePalette() {
  if (palette_) DeleteObject(palette_);
  palette_ = nullptr;
  if (hasColorTable_) {
    // LOGPALETTE already contains one entry, so 255 more make room for 256.
    std::vector<uint8_t> mem(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
      lp->palPalEntry[i] =
          PALETTEENTRY{colorTable_[i].rgbRed, colorTable_[i].rgbGreen, colorTable_[i].rgbBlue, 0};
    palette_ = CreatePalette(lp);
  } else {
    HDC screen = GetDC(nullptr);
    palette_ = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
  }
}

void TfcBitmap::DropSaved() { saved_.reset(); }

// Takes over section_ without freeing an earlier one, so Clear must have run before. If the
// section cannot be made, the exception leaves the object in the empty state Clear produced. A new
// picture starts out white.
void TfcBitmap::MakeSection(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  section_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section_)
    throw EOutOfMemory("Bitmap " + IntToStr(w) + "x" + IntToStr(h) + " kann nicht angelegt werden");
  bits_ = static_cast<uint8_t*>(bits);
  width_ = w;
  height_ = h;
  flatpixels::Fill(Pixels(), flatpixels::TBGR{255, 255, 255});
  Setup();
}

// Discards the picture even when the size stays the same; Resize skips that case. A size of 0 or
// less on either side leaves an empty bitmap of 0 x 0. Changed runs on both paths, through Setup
// on the first.
void TfcBitmap::SetSize(int w, int h) {
  Clear();
  if (w > 0 && h > 0)
    MakeSection(w, h);
  else
    Changed();
}

void TfcBitmap::SetWidth(int v) {
  if (v == width_) return;
  SetSize(v, height_);
}

void TfcBitmap::SetHeight(int v) {
  if (v == height_) return;
  SetSize(width_, v);
}

void TfcBitmap::Resize(int w, int h) {
  if (w != width_ || h != height_) SetSize(w, h);
}

void TfcBitmap::LoadFromBitmap(TBitmap* bitmap) {
  Clear();
  if (!bitmap || bitmap->Empty()) {
    Changed();
    return;
  }
  MakeSection(bitmap->Width(), bitmap->Height());
  // Drawing still queued by GDI must reach the source bitmap before its scan lines are read.
  GdiFlush();
  const TPixelFormat format = bitmap->PixelFormat();
  for (int y = 0; y < height_; ++y) {
    const auto* src = static_cast<const uint8_t*>(bitmap->ScanLine(y));
    uint8_t* dst = rows_[static_cast<size_t>(y)];
    if (format == pf24bit) {
      // Copies just the pixel bytes, without the padding at the row end.
      std::memcpy(dst, src, static_cast<size_t>(width_) * 3);
    } else if (format == pfDevice || format == pf32bit) {
      // 0x00RRGGBB values: blue, green, red and an unused byte in memory.
      for (int x = 0; x < width_; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    } else {
      // Palette and 15 or 16-bit formats are read pixel by pixel, which is slower but leaves the
      // conversion to the bitmap.
      for (int x = 0; x < width_; ++x) Pixels().Put(x, y, Bgr(bitmap->Pixel(x, y)));
    }
  }
  pixelFormat_ = format;
  const std::vector<RGBQUAD>& table = bitmap->ColorTable();
  hasColorTable_ = !table.empty();
  // Cleared first, so entries beyond a short table are black and not left over from an earlier
  // picture.
  std::memset(colorTable_, 0, sizeof(colorTable_));
  std::copy_n(table.begin(), std::min<size_t>(table.size(), 256), colorTable_);
  deeperThanDisplay_ = BitsOf(pixelFormat_) > DisplayBits();
  Changed();
}

void TfcBitmap::LoadFromGraphic(TGraphic* graphic) {
  if (!graphic || graphic->Empty()) {
    SetSize(0, 0);
    return;
  }
  TBitmap drawn(graphic->Width(), graphic->Height());
  graphic->Draw(drawn.Canvas(), Rect(0, 0, graphic->Width(), graphic->Height()));
  LoadFromBitmap(&drawn);
}

void TfcBitmap::LoadFromPersistent(TPersistent* source) {
  TBitmap bitmap;
  // The qualified call runs the base class's Assign and not an override in TBitmap.
  bitmap.TPersistent::Assign(source);
  LoadFromBitmap(&bitmap);
}

// The source must not be this bitmap's own bits, because SetSize frees them before the copy. A
// null source leaves a white picture of the given size. Source rows shorter than the picture leave
// the rest of each row white.
void TfcBitmap::LoadFromBits(const uint8_t* source, int w, int h, int sourceRowSize) {
  SetSize(w, h);
  if (Empty() || !source) return;
  const int bytes = std::min(sourceRowSize, width_ * 3);
  for (int y = 0; y < height_; ++y)
    std::memcpy(rows_[static_cast<size_t>(y)], source + static_cast<size_t>(y) * sourceRowSize,
                static_cast<size_t>(bytes));
  Changed();
}

void TfcBitmap::SaveToBitmap(TBitmap* bitmap) {
  // The remembered format is set first, since the target's colour table is looked at next. Its
  // size then decides how many of the 256 kept entries are passed on.
  bitmap->SetPixelFormat(pixelFormat_ == pfCustom ? pf24bit : pixelFormat_);
  if (hasColorTable_ && !bitmap->ColorTable().empty())
    bitmap->SetColorTable(std::vector<RGBQUAD>(colorTable_, colorTable_ + bitmap->ColorTable().size()));
  bitmap->SetSize(width_, height_);
  if (Empty()) return;
  GdiFlush();
  BitBlt(bitmap->Canvas()->Handle(), 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
}

void TfcBitmap::StretchTo(int w, int h) {
  if (w == width_ && h == height_) return;
  // The copy has to be taken before SetSize, which frees the old bits.
  flatpixels::TPixelBuffer old(Pixels());
  SetSize(w, h);
  if (!Empty() && !old.View.Empty()) {
    flatpixels::StretchNearest(old.View, Pixels());
    Changed();
  }
}

// Replaces an earlier copy. An empty bitmap is recorded with size 0 and no bits, so RestoreCopy
// makes the bitmap empty again.
void TfcBitmap::SaveCopy() {
  saved_ = std::make_unique<Saved>();
  saved_->width = width_;
  saved_->height = height_;
  if (!Empty()) {
    GdiFlush();
    saved_->bits.assign(bits_, bits_ + ImageSize());
  }
}

// Brings back size and pixels only; format, colour table and transparent colour stay as they are
// now.
void TfcBitmap::RestoreCopy() {
  if (!saved_) return;
  LoadFromBits(saved_->bits.empty() ? nullptr : saved_->bits.data(), saved_->width, saved_->height,
               flatpixels::RowSize(saved_->width));
}

void TfcBitmap::Draw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  if (transparentColor_ != clNone) {
    TransparentDraw(canvas, r);
    return;
  }
  HDC dc = canvas->Handle();
  // Has an effect only on displays of 8 bits or fewer and is paired with ReleasePalette below.
  SelectPalette(dc);
  GdiFlush();
  if (RectWidth(r) == width_ && RectHeight(r) == height_) {
    BitBlt(dc, r.left, r.top, width_, height_, dc_, 0, 0, SRCCOPY);
  } else {
    // COLORONCOLOR drops surplus rows and columns without mixing colours. The mode belongs to the
    // caller's DC, so it is put back.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.left, r.top, RectWidth(r), RectHeight(r), dc_, 0, 0, width_, height_, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
  }
  ReleasePalette(dc);
}

// The scaled copy has exactly the target size, so the final Draw needs no second stretch.
void TfcBitmap::SmoothStretchDraw(TCanvas* canvas, const TRect& r) {
  if (Empty() || RectWidth(r) <= 0 || RectHeight(r) <= 0) return;
  GdiFlush();
  TfcBitmap scaled;
  scaled.SetSize(RectWidth(r), RectHeight(r));
  flatpixels::StretchBilinear(Pixels(), scaled.Pixels());
  scaled.SetTransparentColor(transparentColor_);
  scaled.Draw(canvas, r);
}

void TfcBitmap::StretchDraw(TCanvas* canvas, const TRect& r) {
  if (Empty() || RectWidth(r) <= 0 || RectHeight(r) <= 0) return;
  if (transparentColor_ == clNone) {
    Draw(canvas, r);
    return;
  }
  // Stretched first, so that the transparent colour is left out pixel by pixel.
  TfcBitmap copy;
  GdiFlush();
  copy.LoadFromBits(bits_, width_, height_, rowSize_);
  copy.StretchTo(RectWidth(r), RectHeight(r));
  copy.SetTransparentColor(transparentColor_);
  copy.TransparentDraw(canvas, r);
}

void TfcBitmap::TileDraw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  HDC dc = canvas->Handle();
  const int saved = SaveDC(dc);
  // Tiles are drawn whole and cut by the clip region: in a width of 100, tiles 40 wide start at 0,
  // 40 and 80, and the last loses 20 pixels.
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  for (int y = r.top; y < r.bottom; y += height_)
    for (int x = r.left; x < r.right; x += width_) Draw(canvas, Bounds(x, y, width_, height_));
  RestoreDC(dc, saved);
}

void TfcBitmap::TransparentDraw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  TBitmap bitmap;
  SaveToBitmap(&bitmap);
  // Without a transparent colour, transparency is switched off and the picture is drawn in full.
  bitmap.SetTransparentColor(transparentColor_ == clNone ? clDefault : transparentColor_);
  bitmap.SetTransparent(transparentColor_ != clNone);
  bitmap.DrawOn(canvas->Handle(), r);
}

void TfcBitmap::LoadFromStream(TStream* stream) {
  // Read before Clear, so a stream that fails to read leaves the present picture in place.
  TBitmapFile file = ReadBitmapFile(stream);
  Clear();
  MakeSection(file.Width(), file.Height());
  // GDI converts the file's depth to the section's 24 bits while drawing; the flush then makes the
  // bits ready for direct reading.
  StretchDIBits(dc_, 0, 0, width_, height_, 0, 0, width_, height_, file.Data.data() + file.BitsOffset,
                file.Info(), DIB_RGB_COLORS, SRCCOPY);
  GdiFlush();
  const int bits = file.BitCount();
  pixelFormat_ = bits == 1    ? pf1bit
                 : bits == 4  ? pf4bit
                 : bits == 8  ? pf8bit
                 : bits == 16 ? pf16bit
                 : bits == 32 ? pf32bit
                              : pf24bit;
  hasColorTable_ = bits <= 8;
  std::memset(colorTable_, 0, sizeof(colorTable_));
  // The colour table follows the info header directly, and the copy is capped at the 256 entries
  // that colorTable_ holds.
  if (hasColorTable_)
    std::memcpy(colorTable_, file.Data.data() + file.Info()->bmiHeader.biSize,
                std::min<size_t>(static_cast<size_t>(file.ColorCount()), 256) * sizeof(RGBQUAD));
  deeperThanDisplay_ = bits > DisplayBits();
  Changed();
}

// Writes 24 bits per pixel whatever format is remembered, so a picture loaded with a palette is
// not saved with one.
void TfcBitmap::SaveToStream(TStream* stream) {
  GdiFlush();
  WriteBitmapFile24(stream, width_, height_, [this](int y) { return rows_[static_cast<size_t>(y)]; });
}

void TfcBitmap::Assign(TPersistent* source) {
  // Needed for more than speed: LoadFromBits would free the bits it is about to copy.
  if (source == this) return;
  if (!source) {
    SetSize(0, 0);
    return;
  }
  if (auto* fc = dynamic_cast<TfcBitmap*>(source)) {
    GdiFlush();
    LoadFromBits(fc->bits_, fc->width_, fc->height_, fc->rowSize_);
    // LoadFromBits carries only size and pixels, so the remaining attributes are copied one by
    // one. The source's saved copy is not taken along.
    pixelFormat_ = fc->pixelFormat_;
    transparentColor_ = fc->transparentColor_;
    hasColorTable_ = fc->hasColorTable_;
    deeperThanDisplay_ = fc->deeperThanDisplay_;
    std::memcpy(colorTable_, fc->colorTable_, sizeof(colorTable_));
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    LoadFromBitmap(bitmap);
    return;
  }
  LoadFromPersistent(source);
}

void TfcBitmap::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    SaveToBitmap(bitmap);
    return;
  }
  TPersistent::AssignTo(dest);
}

// ---- Effects -------------------------------------------------------------------------------------

// Each effect works on the bits after GDI has finished drawing into them.
#define FC_EFFECT(call) \
  do {                  \
    GdiFlush();         \
    call;               \
    Changed();          \
  } while (false)

// The effects change the bits in place; size and row pointers stay valid. On an empty bitmap the
// pixel routines do nothing, but Changed still runs.
void TfcBitmap::Blur(int amount) { FC_EFFECT(flatpixels::Blur(Pixels(), amount)); }
void TfcBitmap::Contrast(int amount) { FC_EFFECT(flatpixels::Contrast(Pixels(), amount)); }
void TfcBitmap::Emboss() { FC_EFFECT(flatpixels::Emboss(Pixels())); }
void TfcBitmap::Flip(bool horizontal) { FC_EFFECT(flatpixels::Flip(Pixels(), horizontal)); }
void TfcBitmap::GaussianBlur(int amount) { FC_EFFECT(flatpixels::GaussianBlur(Pixels(), amount)); }
void TfcBitmap::Grayscale() { FC_EFFECT(flatpixels::Grayscale(Pixels())); }
void TfcBitmap::Invert() { FC_EFFECT(flatpixels::Invert(Pixels())); }
void TfcBitmap::Lightness(int amount) { FC_EFFECT(flatpixels::Lightness(Pixels(), amount)); }
// Only exact matches count, so a colour that is off by 1 in a channel becomes white.
void TfcBitmap::Mask(TColor maskColor) { FC_EFFECT(flatpixels::Mask(Pixels(), Bgr(maskColor))); }
void TfcBitmap::ReplaceColor(TColor oldColor, TColor newColor) {
  FC_EFFECT(flatpixels::ReplaceColor(Pixels(), Bgr(oldColor), Bgr(newColor)));
}
void TfcBitmap::ColorTint(int red, int green, int blue) {
  FC_EFFECT(flatpixels::ColorTint(Pixels(), red, green, blue));
}
void TfcBitmap::ColorAdjust(int red, int green, int blue) {
  // Without a transparent colour the black passed below is just a filler that the pixel routine
  // ignores.
  const bool spare = transparentColor_ != clNone;
  FC_EFFECT(flatpixels::ColorAdjust(Pixels(), red, green, blue, spare,
                                    spare ? Bgr(transparentColor_) : flatpixels::TBGR{}));
}
void TfcBitmap::Rotate(double angle, TPoint center) {
  // Required here, because the background is read from pixel (0, 0) below.
  if (Empty()) return;
  // A centre of (-1, -1) means the middle of the picture: 2.0 for a width of 5, and 1.5, between
  // two pixels, for 4. If just one coordinate is -1, both are taken literally.
  const double cx = center.x == -1 && center.y == -1 ? (width_ - 1) / 2.0 : center.x;
  const double cy = center.x == -1 && center.y == -1 ? (height_ - 1) / 2.0 : center.y;
  GdiFlush();
  // The top left pixel is read before the rotation starts and fills the corners that become
  // uncovered.
  FC_EFFECT(flatpixels::Rotate(Pixels(), angle, cx, cy, Pixels().Get(0, 0)));
}
void TfcBitmap::Saturation(int amount) { FC_EFFECT(flatpixels::Saturation(Pixels(), amount)); }
void TfcBitmap::Sharpen(int amount) { FC_EFFECT(flatpixels::Sharpen(Pixels(), amount)); }
// The generator is a member and carries on between calls, so repeating the effect scatters the
// pixels differently.
void TfcBitmap::Sponge(int amount) { FC_EFFECT(flatpixels::Sponge(Pixels(), amount, random_)); }
void TfcBitmap::Wave(int xDiv, int yDiv, int ratio, bool wrap) {
  FC_EFFECT(flatpixels::Wave(Pixels(), xDiv, yDiv, ratio, wrap));
}

#undef FC_EFFECT
