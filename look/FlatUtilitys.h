// Drawing routines shared by the Flat controls: a 3-D frame, the parent's background under a
// control, colour derivation, the placement of glyph and caption, the greyed glyph of a
// disabled button, and the 24-bit effect bitmap through which that glyph is made.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "look/FlatPixels.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace FlatUtilitys {
// When a Flat control lets its parent's background show through.
enum TTransparentMode { tmAlways, tmNotFocused, tmNone };
}  // namespace FlatUtilitys

// Lines in TopColor along the left and top edge, in BottomColor along the right and bottom
// edge, Width times, each one pixel further in.
void DrawFrame3D(TCanvas* Canvas, TRect Rect, TColor TopColor, int Width, TColor BottomColor);
// The parent's background and drawing as they lie under Control, painted onto Canvas.
void DrawParentImage(TControl* Control, TCanvas* Canvas);
// Every "<br>" (any letter case) becomes a line break.
AnsiString BreakTagsToLines(const AnsiString& Caption);
// The glyph's and the text's places in Client, as speed buttons lay them out; the caption
// is measured word-wrapped in the canvas's font.
void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const AnsiString& Caption,
                      TNumGlyphs NumGlyphs, TBitmap* Glyph, int Margin, int Spacing, TButtonLayout Layout,
                      TPoint& GlyphPos, TRect& TextBounds);
// A grey, lighter copy of Bitmap; the caller frees it.
TBitmap* CreateDisabledGlyph(TBitmap* Bitmap);
// Current when Step is 0; otherwise Base with its luminosity (0..240) raised by 10 and then by
// Step up to at most 100, or with Darker lowered by Step down to 0.
TColor AdvancedColor(TColor Base, TColor Current, int Step, bool Darker);

// Colour routines: system colours are resolved first.
void ColorToBytes(TColor Color, uint8_t& Red, uint8_t& Green, uint8_t& Blue);
TColor BytesToColor(uint8_t Red, uint8_t Green, uint8_t Blue);
uint8_t ByteRange(int Value);
int IntRange(int Value, int Min, int Max);

// A 24-bit top-down DIB section with its memory device context and canvas, the pixel format
// and colour table of the bitmap it came from (given back on saving), and the effects.
class TfcBitmap : public TGraphic {
 public:
  TfcBitmap();
  ~TfcBitmap() override;
  TfcBitmap(const TfcBitmap&) = delete;
  TfcBitmap& operator=(const TfcBitmap&) = delete;
  AnsiString ClassName() const override { return "TfcBitmap"; }

  // ---- The graphic's face
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return width_ == 0 || height_ == 0; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // A new white image of the new size when both are above 0, else empty; equal sizes do nothing.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  // Windows bitmap files (any depth in, 24 bits out).
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void Assign(TPersistent* Source) override;
  // The clipboard is not used by this system.
  void LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE) {}
  void SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&) {}

  // ---- Layout of the bits
  int RowSize() const { return rowSize_; }
  int Padding() const { return padding_; }
  int ImageSize() const { return rowSize_ * height_; }
  uint8_t* Bits() const { return bits_; }
  uint8_t* Rows(int Y) const { return rows_.at(static_cast<size_t>(Y)); }
  flatpixels::TPixels24 Pixels() const { return flatpixels::TPixels24(bits_, width_, height_); }
  TCanvas* Canvas() { return &canvas_; }
  HDC DC() const { return dc_; }
  TColor Pixel(int X, int Y) const;

  // The pixel format of the bitmap loaded last (pf24bit by default), given back on saving;
  // for a bitmap of custom format the format of its real depth.
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat v) { pixelFormat_ = v; }
  bool SourceHadColorTable() const { return hasColorTable_; }
  bool SourceDeeperThanDisplay() const { return deeperThanDisplay_; }
  // clNone: nothing transparent.
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor v) { transparentColor_ = v; }
  // The random source of Sponge.
  void SetRandomSeed(uint32_t Seed) { random_.seed(Seed); }

  // ---- Operations, in the order of the effect table
  virtual void ReleasePalette(HDC DC);
  virtual void SelectPalette(HDC DC);
  virtual void Clear();
  virtual void Setup();
  virtual void MakePalette();
  virtual void Release() { Clear(); }
  virtual void DropSaved();
  virtual void SetSize(int AWidth, int AHeight);
  virtual void LoadFromBitmap(TBitmap* Bitmap);
  virtual void LoadFromGraphic(TGraphic* Graphic);
  virtual void LoadFromPersistent(TPersistent* Source);
  // Raw 24-bit bits of width x height, rows of RowSize bytes, top-down.
  virtual void LoadFromBits(const uint8_t* ABits, int AWidth, int AHeight, int ARowSize);
  virtual void SaveToBitmap(TBitmap* Bitmap);
  virtual void Resize(int AWidth, int AHeight);
  virtual void StretchTo(int AWidth, int AHeight);
  virtual void SaveCopy();
  virtual void SmoothStretchDraw(TCanvas* ACanvas, const TRect& Rect);
  virtual void StretchDraw(TCanvas* ACanvas, const TRect& Rect);
  virtual void TileDraw(TCanvas* ACanvas, const TRect& Rect);
  virtual void TransparentDraw(TCanvas* ACanvas, const TRect& Rect);
  virtual void RestoreCopy();
  virtual void Blur(int Amount);
  virtual void Contrast(int Amount);
  virtual void Emboss();
  virtual void Flip(bool Horizontal);
  virtual void GaussianBlur(int Amount);
  virtual void Grayscale();
  virtual void Invert();
  virtual void Lightness(int Amount);
  virtual void Mask(TColor MaskColor);
  virtual void ReplaceColor(TColor OldColor, TColor NewColor);
  virtual void ColorTint(int Red, int Green, int Blue);
  virtual void ColorAdjust(int Red, int Green, int Blue);
  // Centre -1, -1: the middle of the image.
  virtual void Rotate(double Angle, TPoint Center = TPoint{-1, -1});
  virtual void Saturation(int Amount);
  virtual void Sharpen(int Amount);
  virtual void Sponge(int Amount);
  virtual void Wave(int XDiv, int YDiv, int Ratio, bool Wrap);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  // A new white section of the size; the caller has cleared.
  void MakeSection(int AWidth, int AHeight);
  int width_ = 0, height_ = 0, rowSize_ = 0, padding_ = 0;
  uint8_t* bits_ = nullptr;
  std::vector<uint8_t*> rows_;
  HBITMAP section_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  TCanvas canvas_;
  TPixelFormat pixelFormat_ = pf24bit;
  TColor transparentColor_ = clNone;
  RGBQUAD colorTable_[256]{};
  bool hasColorTable_ = false, deeperThanDisplay_ = false;
  HPALETTE palette_ = nullptr, oldPalette_ = nullptr;
  struct Saved {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
  };
  std::unique_ptr<Saved> saved_;
  std::mt19937 random_{0x5EED};
};
