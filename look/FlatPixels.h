// Pixel arithmetic of the effect bitmap over plain 24-bit buffers: top-down rows of blue,
// green, red bytes, each row padded to a multiple of four bytes. Portable, so that the
// arithmetic also runs natively under the sanitizers. Every routine keeps the size and reads
// only inside the buffer (neighbours outside are taken from the nearest edge pixel).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace flatpixels {

// Bytes of one row: 3 x width rounded up to a multiple of 4.
inline int RowSize(int width) { return (width * 3 + 3) & ~3; }
// Bytes added to each row: width mod 4.
inline int RowPadding(int width) { return width % 4; }

struct TBGR {
  uint8_t b = 0, g = 0, r = 0;
  bool operator==(const TBGR&) const = default;
};
// Colours as the class library keeps them: 0x00BBGGRR.
inline TBGR FromColor(int32_t c) {
  return TBGR{uint8_t((c >> 16) & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t(c & 0xFF)};
}
inline int32_t ToColor(TBGR p) { return int32_t(p.r) | (int32_t(p.g) << 8) | (int32_t(p.b) << 16); }

// A view on bits owned elsewhere (the effect bitmap's DIB section, or a vector in tests).
class TPixels24 {
 public:
  TPixels24() = default;
  TPixels24(uint8_t* bits, int width, int height)
      : bits_(bits), width_(width), height_(height), rowSize_(flatpixels::RowSize(width)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowSize() const { return rowSize_; }
  int ImageSize() const { return rowSize_ * height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0 || !bits_; }
  uint8_t* Bits() const { return bits_; }
  uint8_t* Row(int y) const { return bits_ + static_cast<size_t>(y) * rowSize_; }
  TBGR Get(int x, int y) const {
    const uint8_t* p = Row(y) + x * 3;
    return TBGR{p[0], p[1], p[2]};
  }
  void Put(int x, int y, TBGR c) const {
    uint8_t* p = Row(y) + x * 3;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }
  // The nearest pixel inside the buffer.
  TBGR Clamped(int x, int y) const;

 private:
  uint8_t* bits_ = nullptr;
  int width_ = 0, height_ = 0, rowSize_ = 0;
};

// Owned bits with a view on them: copies and temporary buffers.
struct TPixelBuffer {
  std::vector<uint8_t> Bits;
  TPixels24 View;
  TPixelBuffer() = default;
  TPixelBuffer(int width, int height, TBGR fill = {255, 255, 255});
  explicit TPixelBuffer(const TPixels24& source);  // a copy
  TPixelBuffer(const TPixelBuffer&) = delete;
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;
};

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void Fill(const TPixels24& p, TBGR c);
// Each channel becomes (blue div 3) + (green div 3) + (red div 3).
void Grayscale(const TPixels24& p);
// amount > 0: v + amount x (255 - v) div 256; else v - v x |amount| div 256.
void Lightness(const TPixels24& p, int amount);
void Invert(const TPixels24& p);
// Each pixel the mean of the four pixels at distance amount diagonally.
void Blur(const TPixels24& p, int amount);
// Blur with the distances amount, amount - 1, ..., 1.
void GaussianBlur(const TPixels24& p, int amount);
// v + (v - 128) x amount div 128: values move away from (amount > 0) or towards 128.
void Contrast(const TPixels24& p, int amount);
// The mean of a pixel and the inverse of its lower-right neighbour.
void Emboss(const TPixels24& p);
void Flip(const TPixels24& p, bool horizontal);
// Pixels of colour become black, all others white.
void Mask(const TPixels24& p, TBGR colour);
void ReplaceColor(const TPixels24& p, TBGR from, TBGR to);
void ColorTint(const TPixels24& p, int red, int green, int blue);
// Adds red - 192, green - 192, blue - 192; pixels of the transparent colour stay as they are.
void ColorAdjust(const TPixels24& p, int red, int green, int blue, bool spare, TBGR transparent);
// Rotates by angle degrees (counter-clockwise on the screen) around (cx, cy); uncovered
// pixels take background.
void Rotate(const TPixels24& p, double angle, double cx, double cy, TBGR background);
// Each channel moves away from the pixel's grey value: grey + (v - grey) x (255 + amount) div 255.
void Saturation(const TPixels24& p, int amount);
// (16 v - the eight neighbours at distance amount) div 8 per channel.
void Sharpen(const TPixels24& p, int amount);
// Each pixel takes a pixel up to amount away in both directions, chosen by random.
void Sponge(const TPixels24& p, int amount, std::mt19937& random);
// Rows shift across by ratio x sin(2 pi y / yDiv), columns down by ratio x sin(2 pi x / xDiv);
// a divisor of 0 shifts nothing on that axis. Wrap takes pixels from the other side,
// otherwise from the nearest edge.
void Wave(const TPixels24& p, int xDiv, int yDiv, int ratio, bool wrap);
// dest filled from source, nearest pixel.
void StretchNearest(const TPixels24& source, const TPixels24& dest);
// dest filled from source with bilinear filtering in 15-bit fixed point.
void StretchBilinear(const TPixels24& source, const TPixels24& dest);

}  // namespace flatpixels
