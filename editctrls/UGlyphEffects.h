// Pixel effects on glyphs held as 24-bit rows (blue, green, red bytes per pixel), the
// portable half of RecolorGlyph and BlendGlyph.
#pragma once

#include <cstddef>
#include <cstdint>

struct TGlyphPixels {
  int Width = 0, Height = 0;
  int Stride = 0;  // bytes per row
  uint8_t* Bits = nullptr;
  uint8_t* Row(int y) const { return Bits + static_cast<ptrdiff_t>(y) * Stride; }
};

// Colours here are 0x00BBGGRR as the class library's; Key 0xFFFFFF means "the top-left
// pixel of the source". Source and Dest have the same size and may be the same buffer.
// Effects: 0 grey, 1 shaded, 2 copy, 3 inverted, 4 posterised, 5 highlight dither,
// 6 blurred; others copy.
void RecolorPixels(const TGlyphPixels& Source, const TGlyphPixels& Dest, int Effect, uint32_t Key);
// Dest := Source blended towards Color by Percent (clamped to 0..100); with a background
// (same size as Dest), pixels where the background shows the key (Color, or the
// background's top-left pixel when Color is 0xFFFFFF) take the source pixel, the others
// the blend of background and source.
void BlendPixels(const TGlyphPixels& Source, const TGlyphPixels* Background, const TGlyphPixels& Dest,
                 uint32_t Color, int Percent);
