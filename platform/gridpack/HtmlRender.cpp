/*
 * Turns styled runs into positioned fragments and draws them with GDI. Both Build methods reduce
 * their input to runs for Lay, which measures words, breaks lines and stores fragments relative to
 * the layout's own corner. Draw and AnchorAt then add the same Offset, so alignment can change
 * without a new layout. Measuring and drawing choose fonts through the same cache and face
 * substitution, which keeps the drawn text inside its measured rectangles.
 */
#include "platform/gridpack/HtmlRender.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/rtl/SysUtils.h"

namespace {

// The pixels of an "H" in the font, drawn black on white.
std::vector<bool> GlyphInk(const LOGFONTW& lf, int size) {
  // Draws into a memory bitmap of size by size pixels and reads the pixels back; the result is
  // empty when the bitmap cannot be made.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  // A negative height makes the rows run from the top down.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<bool> ink;
  if (bitmap) {
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, size / 4, 0, L"H", 1);
    // GDI may batch its drawing, so it is flushed before the bits are read directly.
    GdiFlush();
    const auto* pixel = static_cast<const uint32_t*>(bits);
    // The lowest byte of each pixel decides: below 128 is ink, so the grey edges of smoothed
    // glyphs fall to one side or the other.
    for (int i = 0; i < size * size; ++i) ink.push_back((pixel[i] & 0xFF) < 128);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  return ink;
}

// Whether the bold of lf draws the very glyphs of its regular face; known per face, height
// and slant. The caller holds the lock.
bool BoldLooksRegular(LOGFONTW lf) {
  // Underline, strike-out and rotation are not part of the key, so they must not influence the
  // drawing.
  lf.lfUnderline = lf.lfStrikeOut = FALSE;
  lf.lfEscapement = lf.lfOrientation = 0;
  using Key = std::tuple<std::wstring, LONG, BYTE>;
  static std::map<Key, bool> known;
  const Key key{std::wstring(lf.lfFaceName), lf.lfHeight, lf.lfItalic};
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  // Twice the height leaves room around the glyph: a height of -13 gives 26 pixels, and a height
  // of 0 gives the minimum of 8.
  const int size = std::clamp<int>(std::abs(lf.lfHeight) * 2, 8, 400);
  const std::vector<bool> boldInk = GlyphInk(lf, size);
  lf.lfWeight = FW_NORMAL;
  const std::vector<bool> regularInk = GlyphInk(lf, size);
  // Two empty results would compare equal, so a failed drawing counts as different and the bold is
  // kept.
  const bool same = !boldInk.empty() && boldInk == regularInk;
  known.emplace(key, same);
  return same;
}

}  // namespace

TDrawnFace DrawnFace(HFONT Font) {
  LOGFONTW lf{};
  // Fonts lighter than bold, and handles that cannot be read, come back as they are without taking
  // the lock.
  if (!GetObjectW(Font, sizeof(lf), &lf) || lf.lfWeight < FW_BOLD) return {Font, 0};
  static std::mutex lock;
  // Guards both static maps, the one in BoldLooksRegular and the one of regular faces below.
  const std::lock_guard<std::mutex> hold(lock);
  if (!BoldLooksRegular(lf)) return {Font, 0};
  // Made once and kept, as a process draws in a few faces: the regular face by every field of
  // the bold one.
  lf.lfWeight = FW_NORMAL;
  const size_t name = std::wcslen(lf.lfFaceName);
  // The key is made of the raw structure, so leftovers behind the end of the name would make equal
  // fonts look different.
  std::fill(lf.lfFaceName + name, lf.lfFaceName + LF_FACESIZE, L'\0');
  static std::map<std::wstring, HFONT> regular;
  std::wstring key(reinterpret_cast<const wchar_t*>(&lf), sizeof(lf) / sizeof(wchar_t));
  HFONT& face = regular[key];
  // A font that could not be made leaves a null entry, which is tried again on the next call;
  // until then the bold itself is used with no extra strike. Otherwise a height of -26 gives 2
  // strikes and one of -12 still gives 1.
  if (!face) face = CreateFontIndirectW(&lf);
  // As the system emboldens a face without a bold style: a pixel, more for tall text.
  return {face ? face : Font, face ? std::max<int>(1, std::abs(lf.lfHeight) / 13) : 0};
}

SIZE MeasureAdvances(HDC DC, const std::wstring& Text, std::vector<INT>& Advances) {
  const int n = static_cast<int>(Text.size());
  Advances.assign(Text.size(), 0);
  SIZE size{};
  // Without a fit counter the width limit of 0 is ignored and all characters are measured. The
  // loop below runs backwards because each step needs the previous end still unchanged: ends 7,
  // 12, 20 become advances 7, 5, 8.
  if (n == 0 || !GetTextExtentExPointW(DC, Text.c_str(), n, 0, nullptr, Advances.data(), &size)) return size;
  // The call gives where each character ends; drawing wants how far each one advances.
  for (int i = n - 1; i > 0; --i) Advances[i] -= Advances[i - 1];
  return size;
}

HFONT CreateHtmlFont(TFont* Base, const THtmlStyle& Style, int Dpi) {
  LOGFONTW lf{};
  int basePpi = Base->PixelsPerInch() > 0 ? Base->PixelsPerInch() : 96;
  // A negative height asks for the character height without internal leading: 12 points at 96 dpi
  // give -16. Without a size in the style the base height is scaled and keeps its sign, so -11 at
  // 96 becomes -69 on a 600 dpi device.
  if (Style.Size > 0)
    lf.lfHeight = -MulDiv(Style.Size, Dpi, 72);
  else
    lf.lfHeight = MulDiv(Base->Height(), Dpi, basePpi);
  TFontStyles st = Base->Style();
  lf.lfWeight = (st.Contains(fsBold) || Style.Bold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (st.Contains(fsItalic) || Style.Italic) ? 1 : 0;
  lf.lfUnderline = (st.Contains(fsUnderline) || Style.Underline) ? 1 : 0;
  lf.lfStrikeOut = (st.Contains(fsStrikeOut) || Style.StrikeOut) ? 1 : 0;
  lf.lfCharSet = Base->Charset();
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  WideString face = AnsiToWide(Style.Face.empty() ? Base->Name() : Style.Face);
  // Longer names are cut to leave the last element as the terminator, which the zeroed structure
  // already holds.
  size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = static_cast<wchar_t>(face[i]);
  return CreateFontIndirectW(&lf);
}

namespace {

std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// The fonts of one layout pass, by style, with the faces they are measured and drawn with.
class FontCache {
 public:
  FontCache(TFont* base, int dpi) : base_(base), dpi_(dpi) {}
  ~FontCache() {
    // Only the fonts made here are deleted. Face.Font may be the shared regular face of DrawnFace,
    // which outlives the cache. None of them may still be selected into a device context at this
    // point.
    for (const Entry& e : fonts_) DeleteObject(e.Own);
  }
  // Selects the face of s into dc.
  TDrawnFace Select(HDC dc, const THtmlStyle& s) {
    const TDrawnFace face = Get(s);
    SelectObject(dc, face.Font);
    return face;
  }
  // The size of text in s as it is drawn.
  SIZE Extent(HDC dc, const THtmlStyle& s, const AnsiString& text) {
    const TDrawnFace face = Select(dc, s);
    const std::wstring w = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
    // Each extra strike moves one pixel right and so widens the text by one; empty text stays at
    // zero.
    if (size.cx > 0) size.cx += face.Strikes;
    return size;
  }
  TEXTMETRICW Metrics(HDC dc, const THtmlStyle& s) {
    Select(dc, s);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return tm;
  }

 private:
  struct Entry {
    THtmlStyle Style;
    HFONT Own;
    TDrawnFace Face;
  };
  TDrawnFace Get(const THtmlStyle& s) {
    for (const Entry& e : fonts_)
      if (e.Style == s) return e.Face;
    HFONT f = CreateHtmlFont(base_, s, dpi_);
    fonts_.push_back({s, f, DrawnFace(f)});
    return fonts_.back().Face;
  }

  TFont* base_;
  int dpi_;
  std::vector<Entry> fonts_;
};

}  // namespace

void THtmlLayout::Build(HDC DC, const AnsiString& Html, TFont* BaseFont, int MaxWidth, bool WordWrap) {
  Lay(DC, ParseHtml(Html), BaseFont, MaxWidth, WordWrap);
}

void THtmlLayout::BuildPlain(HDC DC, const AnsiString& Text, TFont* BaseFont, int MaxWidth, bool WordWrap) {
  std::vector<THtmlRun> runs;
  THtmlRun current;
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one break, so its LF is skipped here; a lone CR or LF breaks as well.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      if (!current.Text.empty()) runs.push_back(current);
      current = THtmlRun();
      THtmlRun br;
      br.Break = true;
      runs.push_back(br);
      continue;
    }
    current.Text += c;
  }
  if (!current.Text.empty()) runs.push_back(current);
  Lay(DC, runs, BaseFont, MaxWidth, WordWrap);
}

void THtmlLayout::Lay(HDC DC, const std::vector<THtmlRun>& Runs, TFont* BaseFont, int MaxWidth,
                      bool WordWrap) {
  fragments_.clear();
  lineWidths_.clear();
  width_ = height_ = 0;
  // Copied so that Draw can make the same fonts later, whatever happens to the caller's font.
  baseFont_.Assign(*BaseFont);
  deviceDpi_ = GetDeviceCaps(DC, LOGPIXELSY);
  if (deviceDpi_ <= 0) deviceDpi_ = 96;
  FontCache fonts(&baseFont_, deviceDpi_);
  HGDIOBJ oldFont = GetCurrentObject(DC, OBJ_FONT);

  struct Piece {
    THtmlFragment frag;
    int ascent, descent;
  };
  std::vector<Piece> line;
  int x = 0, lineTop = 0, lineNo = 0;
  // Metrics of the base font give empty lines their height.
  const TEXTMETRICW baseTm = fonts.Metrics(DC, THtmlStyle());

  auto finishLine = [&]() {
    // Blanks at the end of a wrapped line take no room.
    while (!line.empty() && Trim(line.back().frag.Text).empty() && line.size() > 1) line.pop_back();
    if (!line.empty()) {
      Piece& last = line.back();
      AnsiString& t = last.frag.Text;
      // Only a piece that is the whole line can still be all blanks here; it is left as it is.
      // Otherwise trailing blanks are cut and the piece measured again, so that right and centre
      // alignment work from the visible text.
      size_t keep = t.find_last_not_of(' ');
      if (keep != AnsiString::npos && keep + 1 < t.size()) {
        t.resize(keep + 1);
        last.frag.Rect.right = last.frag.Rect.left + fonts.Extent(DC, last.frag.Style, t).cx;
      }
    }
    int ascent = baseTm.tmAscent, descent = baseTm.tmDescent;
    if (!line.empty()) {
      // The tallest ascent sets a common baseline. With ascents 12 and 20 the baseline lies 20
      // below the line's top, and the smaller piece starts 8 below it.
      ascent = descent = 0;
      for (const Piece& p : line) {
        ascent = std::max(ascent, p.ascent);
        descent = std::max(descent, p.descent);
      }
    }
    int lineWidth = line.empty() ? 0 : line.back().frag.Rect.right;
    for (Piece& p : line) {
      p.frag.Baseline = lineTop + ascent;
      p.frag.Rect.top = p.frag.Baseline - p.ascent;
      p.frag.Rect.bottom = p.frag.Baseline + p.descent;
      p.frag.Line = lineNo;
      fragments_.push_back(p.frag);
    }
    lineWidths_.push_back(lineWidth);
    width_ = std::max(width_, lineWidth);
    lineTop += ascent + descent;
    ++lineNo;
    line.clear();
    x = 0;
  };

  for (const THtmlRun& run : Runs) {
    if (run.Break) {
      finishLine();
      continue;
    }
    const TEXTMETRICW tm = fonts.Metrics(DC, run.Style);
    // Words with the blanks that follow them, so that a line breaks after a blank.
    size_t pos = 0;
    while (pos < run.Text.size()) {
      size_t end = pos;
      // "one two " is taken as "one " and "two "; a blank at the start of a run forms a piece of
      // its own. Without wrapping the whole run is one piece.
      if (WordWrap && MaxWidth > 0) {
        while (end < run.Text.size() && run.Text[end] != ' ') ++end;
        while (end < run.Text.size() && run.Text[end] == ' ') ++end;
      } else {
        end = run.Text.size();
      }
      AnsiString word = run.Text.substr(pos, end - pos);
      pos = end;
      const SIZE sz = fonts.Extent(DC, run.Style, word);
      AnsiString trimmed = word.substr(0, word.find_last_not_of(' ') + 1);
      const SIZE szTrim = fonts.Extent(DC, run.Style, trimmed);
      // Blanks behind the word do not count for the fit: with MaxWidth 100 and x at 60, a word of
      // 38 plus a blank of 4 stays, and the next word wraps. The test on x keeps an overlong word
      // on an empty line instead of breaking forever.
      if (WordWrap && MaxWidth > 0 && x > 0 && x + szTrim.cx > MaxWidth) {
        finishLine();
        if (Trim(word).empty()) continue;  // no blanks at the start of a line
      }
      // Joins the word to the previous piece of the same style and anchor.
      if (!line.empty() && line.back().frag.Style == run.Style && line.back().frag.Anchor == run.Anchor) {
        Piece& last = line.back();
        last.frag.Text += word;
        // Measured as one text, since the sum of separate words would count the extra strikes once
        // per word.
        last.frag.Rect.right = last.frag.Rect.left + fonts.Extent(DC, last.frag.Style, last.frag.Text).cx;
        x = last.frag.Rect.right;
        continue;
      }
      Piece p;
      p.frag.Text = word;
      p.frag.Style = run.Style;
      p.frag.Anchor = run.Anchor;
      p.frag.Rect.left = x;
      p.frag.Rect.right = x + sz.cx;
      p.ascent = tm.tmAscent;
      p.descent = tm.tmDescent;
      line.push_back(p);
      x += sz.cx;
    }
  }
  // Empty input still yields one line of the base font's height. A break at the very end adds no
  // further line, because its line is already finished.
  if (!line.empty() || lineWidths_.empty()) finishLine();
  height_ = lineTop;
  // Takes the cache's font out of the device context before the cache deletes it.
  SelectObject(DC, oldFont);
}

TPoint THtmlLayout::Offset(const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, int Line) const {
  // Each line is aligned by its own width, while the vertical shift uses the height of the whole
  // text. Centred in a width of 100, a line of 40 starts 30 from the left; text taller than Rect
  // starts above it when centred.
  int lineWidth = Line >= 0 && Line < LineCount() ? lineWidths_[static_cast<size_t>(Line)] : 0;
  int x = Rect.left;
  if (HAlign == haRight) x = Rect.right - lineWidth;
  if (HAlign == haCenter) x = Rect.left + (RectWidth(Rect) - lineWidth) / 2;
  int y = Rect.top;
  if (VAlign == vaBottom) y = Rect.bottom - height_;
  if (VAlign == vaCenter) y = Rect.top + (RectHeight(Rect) - height_) / 2;
  return Point(x, y);
}

void THtmlLayout::Draw(HDC DC, const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, TColor AnchorColor,
                       bool Enabled) const {
  TFont base;
  base.Assign(baseFont_);
  FontCache fonts(&base, deviceDpi_);
  int saved = SaveDC(DC);
  IntersectClipRect(DC, Rect.left, Rect.top, Rect.right, Rect.bottom);
  SetBkMode(DC, TRANSPARENT);
  SetTextAlign(DC, TA_LEFT | TA_BASELINE);
  std::vector<INT> advances;
  for (const THtmlFragment& f : fragments_) {
    THtmlStyle style = f.Style;
    TColor color = baseFont_.Color();
    // Later choices override earlier ones: base colour, anchor colour, the run's own colour, then
    // grey when disabled. The underline is added to a copy of the style and so selects a font of
    // its own.
    if (!f.Anchor.empty() && Enabled) {
      style.Underline = true;
      color = AnchorColor;
    }
    if (style.Color != kHtmlNoColor) color = style.Color;
    if (!Enabled) color = clGrayText;
    const TDrawnFace face = fonts.Select(DC, style);
    SetTextColor(DC, ColorToRGB(color));
    TPoint o = Offset(Rect, HAlign, VAlign, f.Line);
    // Each glyph where the layout measured it.
    const std::wstring w = Wide(f.Text);
    MeasureAdvances(DC, w, advances);
    // One normal pass plus one per extra strike, each a pixel further right; the layout has
    // already widened the text for them.
    for (int strike = 0; strike <= face.Strikes; ++strike)
      ExtTextOutW(DC, o.x + f.Rect.left + strike, o.y + f.Baseline, 0, nullptr, w.c_str(),
                  static_cast<UINT>(w.size()), advances.data());
  }
  // Brings back clipping, text settings and the font, and must come before the font cache is
  // destroyed.
  RestoreDC(DC, saved);
}

AnsiString THtmlLayout::AnchorAt(const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, int X,
                                 int Y) const {
  for (const THtmlFragment& f : fragments_) {
    if (f.Anchor.empty()) continue;
    TPoint o = Offset(Rect, HAlign, VAlign, f.Line);
    TRect r = f.Rect;
    // Blanks joined to an anchor's text are part of its rectangle. The right and bottom edges lie
    // outside it.
    OffsetRect(&r, o.x, o.y);
    POINT p{X, Y};
    if (PtInRect(&r, p)) return f.Anchor;
  }
  return AnsiString();
}

void DrawHtmlCell(TCanvas* Canvas, const TRect& Rect, const AnsiString& Text, THtmlHAlign HAlign,
                  THtmlVAlign VAlign, bool WordWrap) {
  HDC dc = Canvas->Handle();
  THtmlLayout layout;
  // Entities alone do not make a text HTML, so "&amp;" without a known tag is shown as typed.
  if (IsHtmlText(Text))
    layout.Build(dc, Text, Canvas->Font(), RectWidth(Rect), WordWrap);
  else
    layout.BuildPlain(dc, Text, Canvas->Font(), RectWidth(Rect), WordWrap);
  layout.Draw(dc, Rect, HAlign, VAlign);
}
