/*
 * Puts a canvas behind the markup layout and runs glyph effects on bitmaps. DrawMarkupText wraps
 * the canvas in a CanvasSurface for one layout; the font lives in the canvas itself, so codes
 * change it directly. Images go through the shared MarkupImageBitmap, loaded afresh for each size
 * query and each draw, which needs umarkup::Initialize to have run. The glyph functions copy their
 * input to 24 bits and hand raw rows to RecolorPixels and BlendPixels.
 */
#include "editctrls/UMarkupWin.h"

#include <memory>

#include "editctrls/UGlyphEffects.h"

TBitmap* MarkupImageBitmap = nullptr;

namespace {

// A borrowed view: it owns nothing and holds only while the bitmap lives and keeps its size and
// format. An empty bitmap gives null Bits.
TGlyphPixels PixelsOf(TBitmap* b) {
  TGlyphPixels p;
  p.Width = b->Width();
  p.Height = b->Height();
  p.Stride = b->RowBytes();
  p.Bits = b->Empty() ? nullptr : static_cast<uint8_t*>(b->ScanLine(0));
  return p;
}

// A 24-bit copy of the bitmap (the bitmap itself when it already is one).
std::unique_ptr<TBitmap> In24Bits(TBitmap* b) {
  // Callers rely on this being separate from b: they may reformat and resize the destination,
  // which can be the same bitmap, and still read the old pixels here.
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(b);
  copy->SetPixelFormat(pf24bit);
  return copy;
}

class CanvasSurface : public IMarkupSurface {
 public:
  CanvasSurface(TCanvas* c, TCustomImageList* images, UINT format)
      : c_(c), images_(images), format_(format) {}

  TMarkupFont Font() override {
    TFont* f = c_->Font();
    TMarkupFont m;
    m.Name = f->Name();
    m.Size = f->Size();
    m.Bold = f->Style().Contains(fsBold);
    m.Italic = f->Style().Contains(fsItalic);
    m.Underline = f->Style().Contains(fsUnderline);
    m.StrikeOut = f->Style().Contains(fsStrikeOut);
    m.Color = f->Color();
    return m;
  }
  void SetFont(const TMarkupFont& m) override {
    TFont* f = c_->Font();
    if (f->Name() != m.Name) f->SetName(m.Name);
    if (f->Size() != m.Size) f->SetSize(m.Size);
    TFontStyles s;
    if (m.Bold) s.Include(fsBold);
    if (m.Italic) s.Include(fsItalic);
    if (m.Underline) s.Include(fsUnderline);
    if (m.StrikeOut) s.Include(fsStrikeOut);
    if (!(f->Style() == s)) f->SetStyle(s);
    if (f->Color() != m.Color) f->SetColor(m.Color);
  }
  void MeasureRun(const AnsiString& text, bool wordBreak, int maxWidth, int& w, int& h) override {
    TRect r = Rect(0, 0, wordBreak ? maxWidth : 0, 0);
    UINT flags = DT_CALCRECT | DT_NOPREFIX | (wordBreak ? DT_WORDBREAK : DT_SINGLELINE);
    // Prefix handling must match DrawRun: when the caller's format leaves ampersands as prefixes,
    // the measured width must treat them so too.
    if (!(format_ & DT_NOPREFIX)) flags &= ~DT_NOPREFIX;
    c_->DrawText(text, r, flags);
    w = RectWidth(r);
    h = RectHeight(r);
  }
  void DrawRun(const AnsiString& text, int l, int t, int r, int b) override {
    TRect rc = Rect(l, t, r, b);
    c_->DrawText(text, rc, format_ & ~DT_CALCRECT);
  }
  bool ReadColor(const AnsiString& text, int32_t& color) override {
    try {
      color = StringToColor(Trim(text));
      return true;
    } catch (const Exception&) {
      return false;
    }
  }
  void DrawLine(int x1, int x2, int y, int32_t color) override {
    c_->Pen()->SetColor(color);
    c_->Pen()->SetStyle(psSolid);
    c_->MoveTo(x1, y);
    c_->LineTo(x2, y);
  }
  bool ImageSize(const AnsiString& image, int& w, int& h) override {
    if (!Load(image)) return false;
    w = MarkupImageBitmap->Width();
    h = MarkupImageBitmap->Height();
    return true;
  }
  void DrawImage(const AnsiString& image, int x, int y, int effect, int percent) override {
    if (!Load(image)) return;
    TBitmap* b = MarkupImageBitmap;
    // A fade wins over an effect. It blends towards the image's own top-left pixel. Both write
    // into the shared bitmap, which is why the image is loaded anew for each draw.
    if (percent >= 0) {
      BlendGlyph(b, nullptr, b, b->Pixel(0, 0), percent);
    } else if (effect >= 0) {
      RecolorGlyph(b, b, effect, 0xFFFFFF);
    }
    DrawBitmapAt(c_, b, Bounds(x, y, b->Width(), b->Height()), true, false);
  }

 private:
  // Loads the image into the shared bitmap on the canvas's brush colour.
  bool Load(const AnsiString& image) {
    if (!MarkupImageBitmap) return false;
    TBitmap* b = MarkupImageBitmap;
    // A leading digit picks the image list, so 3x fails as an index and is not tried as a
    // resource. Without an image list even digits name a resource.
    if (images_ && !image.empty() && image[0] >= '0' && image[0] <= '9') {
      int32_t index = -1;
      if (!TryStrToInt(image, index) || index < 0 || index >= images_->Count()) return false;
      b->SetSize(images_->Width(), images_->Height());
      // The fill wipes what the previous image left in the shared bitmap, which would otherwise
      // show through transparent parts.
      b->Canvas()->Brush()->SetColor(c_->Brush()->Color());
      b->Canvas()->FillRect(Rect(0, 0, b->Width(), b->Height()));
      images_->Draw(b->Canvas(), 0, 0, index);
      return true;
    }
    if (image.empty()) return false;
    try {
      TBitmap loaded;
      loaded.LoadFromResourceName(GetModuleHandleW(nullptr), image);
      b->SetSize(loaded.Width(), loaded.Height());
      b->Canvas()->Brush()->SetColor(c_->Brush()->Color());
      b->Canvas()->FillRect(Rect(0, 0, b->Width(), b->Height()));
      b->Canvas()->Draw(0, 0, &loaded);
      return true;
    } catch (const EResNotFound&) {
      return false;
    }
  }

  TCanvas* c_;
  TCustomImageList* images_;
  UINT format_;
};

}  // namespace

void DrawMarkupText(TCanvas* canvas, const AnsiString& text, const TRect& rect, TPoint& extent,
                    TCustomImageList* images, UINT format, bool draw) {
  CanvasSurface surface(canvas, images, format);
  // Else the text would be drawn on boxes of the background colour.
  if (draw) SetBkMode(canvas->Handle(), TRANSPARENT);
  TMarkupPoint p;
  LayoutMarkup(surface, text, rect.left, rect.top, rect.right, rect.bottom, (format & DT_WORDBREAK) != 0,
               draw, p);
  extent = Point(p.X, p.Y);
}

void RecolorGlyph(TBitmap* source, TBitmap* dest, int effect, TColor keyColor) {
  if (!source || !dest) return;
  std::unique_ptr<TBitmap> src = In24Bits(source);
  if (dest != source) dest->SetSize(source->Width(), source->Height());
  dest->SetPixelFormat(pf24bit);
  if (src->Empty()) return;
  // 0xFFFFFF goes on as it is, as the sign for the top-left pixel; other colours, system colours
  // among them, become plain RGB first.
  const uint32_t key = keyColor == 0xFFFFFF ? 0xFFFFFFu : static_cast<uint32_t>(ColorToRGB(keyColor));
  RecolorPixels(PixelsOf(src.get()), PixelsOf(dest), effect, key);
}

void BlendGlyph(TBitmap* source, TBitmap* background, TBitmap* dest, TColor color, int percent) {
  if (!source || !dest) return;
  std::unique_ptr<TBitmap> src = In24Bits(source);
  std::unique_ptr<TBitmap> bg = background ? In24Bits(background) : nullptr;
  int w = source->Width(), h = source->Height();
  // The result covers only what both have: a 16x16 source over a 10x20 background gives 10x16.
  if (bg) w = std::min(w, bg->Width()), h = std::min(h, bg->Height());
  dest->SetPixelFormat(pf24bit);
  dest->SetSize(w, h);
  if (dest->Empty()) return;
  const TGlyphPixels bgp = bg ? PixelsOf(bg.get()) : TGlyphPixels{};
  const uint32_t c = color == 0xFFFFFF ? 0xFFFFFFu : static_cast<uint32_t>(ColorToRGB(color));
  BlendPixels(PixelsOf(src.get()), bg ? &bgp : nullptr, PixelsOf(dest), c, percent);
}

// Leaves the bitmap's transparent setting changed, and without stretch only the top-left corner of
// rect counts.
void DrawBitmapAt(TCanvas* canvas, TBitmap* bitmap, const TRect& rect, bool transparent, bool stretch) {
  if (!bitmap || bitmap->Empty()) return;
  bitmap->SetTransparent(transparent);
  if (stretch)
    canvas->StretchDraw(rect, bitmap);
  else
    canvas->Draw(rect.left, rect.top, bitmap);
}

void DrawTransparentBitmap(HDC dc, TBitmap* bitmap, const TRect& rect, TColor transparentColor,
                           bool stretch) {
  if (!bitmap || bitmap->Empty()) return;
  // The transparency settings go to a copy, so the caller's bitmap keeps its own.
  TBitmap copy;
  copy.Assign(bitmap);
  copy.SetTransparent(true);
  copy.SetTransparentColor(transparentColor == 0xFFFFFF ? bitmap->Pixel(0, bitmap->Height() - 1)
                                                        : transparentColor);
  copy.DrawOn(dc, stretch ? rect : Bounds(rect.left, rect.top, bitmap->Width(), bitmap->Height()));
}

namespace umarkup {
// Repeated calls keep the first bitmap. After Finalize the pointer is null, images count as
// absent, and Initialize may run again.
void Initialize() {
  if (!MarkupImageBitmap) {
    MarkupImageBitmap = new TBitmap();
    MarkupImageBitmap->SetPixelFormat(pf24bit);
  }
}
void Finalize() {
  delete MarkupImageBitmap;
  MarkupImageBitmap = nullptr;
}
}  // namespace umarkup
