// The mini-markup on a canvas and the glyph effects on bitmaps.
#pragma once

#include "editctrls/UMarkup.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

// The 24-bit bitmap every image of DrawMarkupText is loaded into (made by Initialize).
extern TBitmap* MarkupImageBitmap;

// Draws (Draw true) or measures mini-markup with DrawText Format flags; Extent := (Rect's
// left + widest line, total height). Images: an index into Images when the parameter starts
// with a digit, else a bitmap resource of the executable. The canvas font is left as the
// codes set it.
void DrawMarkupText(TCanvas* Canvas, const AnsiString& Text, const TRect& Rect, TPoint& Extent,
                    TCustomImageList* Images, UINT Format, bool Draw);
// Dest := Effect (0..6) of Source in 24 bits; KeyColor 0xFFFFFF: Source's top-left pixel.
void RecolorGlyph(TBitmap* Source, TBitmap* Dest, int Effect, TColor KeyColor);
// Dest := Source blended by Percent towards Color, or towards Background where it does
// not show the key.
void BlendGlyph(TBitmap* Source, TBitmap* Background, TBitmap* Dest, TColor Color, int Percent);
void DrawBitmapAt(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Rect, bool Transparent, bool Stretch);
// Masked draw; TransparentColor 0xFFFFFF: the bitmap's bottom-left pixel.
void DrawTransparentBitmap(HDC DC, TBitmap* Bitmap, const TRect& Rect, TColor TransparentColor, bool Stretch);

namespace umarkup {
void Initialize();
void Finalize();
}  // namespace umarkup
