#include "platform/gridpack/HtmlRender.h"

#include <algorithm>
#include <map>

#include "platform/rtl/SysUtils.h"

HFONT CreateHtmlFont(TFont* Base, const THtmlStyle& Style, int Dpi) {
  LOGFONTW lf{};
  int basePpi = Base->PixelsPerInch() > 0 ? Base->PixelsPerInch() : 96;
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
  size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = static_cast<wchar_t>(face[i]);
  return CreateFontIndirectW(&lf);
}

namespace {

std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// The fonts of one layout pass, by style.
class FontCache {
 public:
  FontCache(TFont* base, int dpi) : base_(base), dpi_(dpi) {}
  ~FontCache() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
  }
  HFONT Get(const THtmlStyle& s) {
    for (auto& [key, font] : fonts_)
      if (key == s) return font;
    HFONT f = CreateHtmlFont(base_, s, dpi_);
    fonts_.emplace_back(s, f);
    return f;
  }

 private:
  TFont* base_;
  int dpi_;
  std::vector<std::pair<THtmlStyle, HFONT>> fonts_;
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
  SelectObject(DC, fonts.Get(THtmlStyle()));
  TEXTMETRICW baseTm{};
  GetTextMetricsW(DC, &baseTm);

  auto finishLine = [&]() {
    // Blanks at the end of a wrapped line take no room.
    while (!line.empty() && Trim(line.back().frag.Text).empty() && line.size() > 1) line.pop_back();
    if (!line.empty()) {
      Piece& last = line.back();
      AnsiString& t = last.frag.Text;
      size_t keep = t.find_last_not_of(' ');
      if (keep != AnsiString::npos && keep + 1 < t.size()) {
        t.resize(keep + 1);
        SelectObject(DC, fonts.Get(last.frag.Style));
        std::wstring w = Wide(t);
        SIZE sz{};
        GetTextExtentPoint32W(DC, w.c_str(), static_cast<int>(w.size()), &sz);
        last.frag.Rect.right = last.frag.Rect.left + sz.cx;
      }
    }
    int ascent = baseTm.tmAscent, descent = baseTm.tmDescent;
    if (!line.empty()) {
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
    SelectObject(DC, fonts.Get(run.Style));
    TEXTMETRICW tm{};
    GetTextMetricsW(DC, &tm);
    // Words with the blanks that follow them, so that a line breaks after a blank.
    size_t pos = 0;
    while (pos < run.Text.size()) {
      size_t end = pos;
      if (WordWrap && MaxWidth > 0) {
        while (end < run.Text.size() && run.Text[end] != ' ') ++end;
        while (end < run.Text.size() && run.Text[end] == ' ') ++end;
      } else {
        end = run.Text.size();
      }
      AnsiString word = run.Text.substr(pos, end - pos);
      pos = end;
      std::wstring w = Wide(word);
      SIZE sz{};
      GetTextExtentPoint32W(DC, w.c_str(), static_cast<int>(w.size()), &sz);
      AnsiString trimmed = word.substr(0, word.find_last_not_of(' ') + 1);
      std::wstring wt = Wide(trimmed);
      SIZE szTrim{};
      GetTextExtentPoint32W(DC, wt.c_str(), static_cast<int>(wt.size()), &szTrim);
      if (WordWrap && MaxWidth > 0 && x > 0 && x + szTrim.cx > MaxWidth) {
        finishLine();
        if (Trim(word).empty()) continue;  // no blanks at the start of a line
      }
      // Joins the word to the previous piece of the same style and anchor.
      if (!line.empty() && line.back().frag.Style == run.Style && line.back().frag.Anchor == run.Anchor) {
        Piece& last = line.back();
        last.frag.Text += word;
        std::wstring all = Wide(last.frag.Text);
        SIZE total{};
        GetTextExtentPoint32W(DC, all.c_str(), static_cast<int>(all.size()), &total);
        last.frag.Rect.right = last.frag.Rect.left + total.cx;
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
  if (!line.empty() || lineWidths_.empty()) finishLine();
  height_ = lineTop;
  SelectObject(DC, oldFont);
}

TPoint THtmlLayout::Offset(const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, int Line) const {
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
  for (const THtmlFragment& f : fragments_) {
    THtmlStyle style = f.Style;
    TColor color = baseFont_.Color();
    if (!f.Anchor.empty() && Enabled) {
      style.Underline = true;
      color = AnchorColor;
    }
    if (style.Color != kHtmlNoColor) color = style.Color;
    if (!Enabled) color = clGrayText;
    SelectObject(DC, fonts.Get(style));
    SetTextColor(DC, ColorToRGB(color));
    TPoint o = Offset(Rect, HAlign, VAlign, f.Line);
    std::wstring w = Wide(f.Text);
    TextOutW(DC, o.x + f.Rect.left, o.y + f.Baseline, w.c_str(), static_cast<int>(w.size()));
  }
  RestoreDC(DC, saved);
}

AnsiString THtmlLayout::AnchorAt(const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, int X,
                                 int Y) const {
  for (const THtmlFragment& f : fragments_) {
    if (f.Anchor.empty()) continue;
    TPoint o = Offset(Rect, HAlign, VAlign, f.Line);
    TRect r = f.Rect;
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
  if (IsHtmlText(Text))
    layout.Build(dc, Text, Canvas->Font(), RectWidth(Rect), WordWrap);
  else
    layout.BuildPlain(dc, Text, Canvas->Font(), RectWidth(Rect), WordWrap);
  layout.Draw(dc, Rect, HAlign, VAlign);
}
