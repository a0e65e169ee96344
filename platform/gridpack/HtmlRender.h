// The GDI renderer of the small HTML (HtmlText.h): lays styled runs out in lines, with
// word wrap when asked, draws them on any device context (screen, bitmap, printer,
// metafile) and answers which anchor lies under a point. Used by the HTML label and by
// the sheet's cells; what it does against fonts that draw otherwise than they measure is
// shared with the look layer's label.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/gridpack/HtmlText.h"
#include "platform/vcl/Graphics.h"

enum THtmlHAlign { haLeft, haRight, haCenter };
enum THtmlVAlign { vaTop, vaCenter, vaBottom };

// One piece of text placed in the layout, in layout coordinates (0, 0 = top left).
struct THtmlFragment {
  TRect Rect{};
  int Baseline = 0;
  int Line = 0;
  AnsiString Text;
  THtmlStyle Style;
  AnsiString Anchor;
};

class THtmlLayout {
 public:
  // Lays Html out for the device DC with BaseFont (its height counts at the font's own
  // pixels per inch and is scaled to the device). MaxWidth > 0 with WordWrap breaks lines
  // at blanks to fit; a single word wider than that stays whole.
  void Build(HDC DC, const AnsiString& Html, TFont* BaseFont, int MaxWidth, bool WordWrap);
  // The same for plain text: no tags read, line breaks (CR LF, LF) kept.
  void BuildPlain(HDC DC, const AnsiString& Text, TFont* BaseFont, int MaxWidth, bool WordWrap);

  // Draws into Rect, aligned; the text is clipped to Rect. Anchors without their own
  // colour are drawn in AnchorColor and underlined. Disabled, every piece is drawn in the
  // grey of disabled text and anchors are not underlined: nothing looks clickable. Background
  // stays untouched.
  void Draw(HDC DC, const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, TColor AnchorColor = clBlue,
            bool Enabled = true) const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int LineCount() const { return static_cast<int>(lineWidths_.size()); }
  const std::vector<THtmlFragment>& Fragments() const { return fragments_; }
  // The anchor under (X, Y), relative to a Rect drawn with the same alignment; empty when
  // there is none.
  AnsiString AnchorAt(const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, int X, int Y) const;

 private:
  void Lay(HDC DC, const std::vector<THtmlRun>& Runs, TFont* BaseFont, int MaxWidth, bool WordWrap);
  TPoint Offset(const TRect& Rect, THtmlHAlign HAlign, THtmlVAlign VAlign, int Line) const;

  std::vector<THtmlFragment> fragments_;
  std::vector<int> lineWidths_;
  int width_ = 0, height_ = 0;
  TFont baseFont_;
  int deviceDpi_ = 96;
};

// Some fonts do not draw as they measure: Wine's bitmap sizes of Tahoma draw their letters
// narrower than every measuring call reports, and Wine's Tahoma Bold carries the regular
// outlines with bold widths. Text placed by its measured width is therefore drawn with the
// advances it was measured with, and a bold that draws exactly like its regular face is
// measured and drawn as that regular face struck again, a pixel further right. On fonts that
// agree with themselves both change nothing.
struct TDrawnFace {
  HFONT Font = nullptr;
  int Strikes = 0;  // how many times more the text is struck; its width grows by as much
};
// Font itself, or for a bold that draws like its regular face (found once per face, height
// and slant by drawing an "H" both ways) that regular face, kept for the life of the process.
TDrawnFace DrawnFace(HFONT Font);
// The extent of Text in the DC's font and the advance of each character as it is measured.
SIZE MeasureAdvances(HDC DC, const std::wstring& Text, std::vector<INT>& Advances);

// A GDI font for Style over Base, scaled to a device of Dpi pixels per inch; the caller
// deletes it.
HFONT CreateHtmlFont(TFont* Base, const THtmlStyle& Style, int Dpi);
// Draws Html (or plain Text when it holds no known tag) into Rect on Canvas.
void DrawHtmlCell(TCanvas* Canvas, const TRect& Rect, const AnsiString& Text, THtmlHAlign HAlign,
                  THtmlVAlign VAlign, bool WordWrap);
