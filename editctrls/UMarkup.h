// The mini-markup of the edit controls: short texts with codes introduced by a slash
// (bold, italic, underline, strike-out, font, size and colour, lines, pen moves, inline
// images, literal blocks). Parser and layout are portable and work over a text-measuring
// interface; UMarkupWin puts GDI behind it.
#pragma once

#include <cstdint>

#include "platform/rtl/System.h"

struct TMarkupFont {
  AnsiString Name;
  int Size = 8;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int32_t Color = 0;
};

// What the layout needs of a canvas. Rectangles are left, top, right, bottom.
class IMarkupSurface {
 public:
  virtual ~IMarkupSurface() = default;
  virtual TMarkupFont Font() = 0;
  virtual void SetFont(const TMarkupFont& Font) = 0;
  // Width and height of a run in the current font: on one line, or broken into lines of
  // at most MaxWidth when WordBreak.
  virtual void MeasureRun(const AnsiString& Text, bool WordBreak, int MaxWidth, int& Width, int& Height) = 0;
  virtual void DrawRun(const AnsiString& Text, int Left, int Top, int Right, int Bottom) = 0;
  // A colour name or number; false when it is neither.
  virtual bool ReadColor(const AnsiString& Text, int32_t& Color) = 0;
  virtual void DrawLine(int X1, int X2, int Y, int32_t Color) = 0;
  // An image by parameter (index or resource name); false when there is none.
  virtual bool ImageSize(const AnsiString& Image, int& Width, int& Height) = 0;
  // Effect: -1 plain, 1 shaded, 3 inverted, 5 highlight; Percent >= 0 fades (BlendGlyph).
  virtual void DrawImage(const AnsiString& Image, int X, int Y, int Effect, int Percent) = 0;
};

struct TMarkupPoint {
  int X = 0, Y = 0;
};

// Draws (Draw true) or measures the markup Text in the rectangle; Extent := (Left + widest
// line, total height). WordBreak measures runs broken at Right. Measuring draws nothing.
void LayoutMarkup(IMarkupSurface& Surface, const AnsiString& Text, int Left, int Top, int Right, int Bottom,
                  bool WordBreak, bool Draw, TMarkupPoint& Extent);

// Text that draws as exactly Text, whatever slashes it holds.
AnsiString MarkupEscape(const AnsiString& Text);

// Fuzz entry: lays the data out as markup on a surface that measures by character count.
void FuzzMarkup(const uint8_t* Data, size_t Size);
